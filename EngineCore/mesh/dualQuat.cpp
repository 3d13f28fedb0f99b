#include "EngineCore/mesh/dualQuat.h"

#include <cmath>

dualQuat dualQuat::fromRotationTranslation(const glm::quat& q, const glm::vec3& t)
{
    dualQuat r;
    r.real = q;
    r.dual.x = 0.5f * (q.w * t.x + t.y * q.z - t.z * q.y);
    r.dual.y = 0.5f * (q.w * t.y + t.z * q.x - t.x * q.z);
    r.dual.z = 0.5f * (q.w * t.z + t.x * q.y - t.y * q.x);
    r.dual.w = -0.5f * (t.x * q.x + t.y * q.y + t.z * q.z);
    return r;
}

void dualQuat::normalize(dualQuat& dq)
{
    const glm::quat& q = dq.real;
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    float inv = 1.f / len;
    dq.real.x *= inv;
    dq.real.y *= inv;
    dq.real.z *= inv;
    dq.real.w *= inv;
    dq.dual.x *= inv;
    dq.dual.y *= inv;
    dq.dual.z *= inv;
    dq.dual.w *= inv;
}

glm::vec3 dualQuat::rotatePoint(const dualQuat& dq, const glm::vec3& p)
{
    glm::vec3 u(dq.real.x, dq.real.y, dq.real.z);
    float w = dq.real.w;
    glm::vec3 uxp = glm::cross(u, p);
    return p + 2.f * w * uxp + 2.f * glm::cross(u, uxp);
}

// 2 * (dual * conjugate(real)), the translation of a normalised dual quaternion.
static inline glm::vec3 dqTranslation(const dualQuat& dq)
{
    const glm::quat& r = dq.real;
    const glm::quat& d = dq.dual;
    return glm::vec3(2.f * (r.y * d.z - r.z * d.y + d.x * r.w - r.x * d.w),
                     2.f * (r.z * d.x - r.x * d.z + d.y * r.w - r.y * d.w),
                     2.f * (r.x * d.y - r.y * d.x + r.w * d.z - d.w * r.z));
}

glm::vec3 dualQuat::transformPoint(const dualQuat& dq, const glm::vec3& p)
{
    return rotatePoint(dq, p) + dqTranslation(dq);
}

glm::mat4 dualQuat::toMatrix(const dualQuat& dq)
{
    const float x = dq.real.x, y = dq.real.y, z = dq.real.z, w = dq.real.w;
    const float len2 = x * x + y * y + z * z + w * w;
    glm::mat4 m(0.f);
    m[0] = glm::vec4(w * w + x * x - y * y - z * z, 2.f * x * y + 2.f * w * z, 2.f * x * z - 2.f * w * y, 0.f);
    m[1] = glm::vec4(2.f * x * y - 2.f * w * z, w * w - x * x + y * y - z * z, 2.f * y * z + 2.f * w * x, 0.f);
    m[2] = glm::vec4(2.f * x * z + 2.f * w * y, 2.f * y * z - 2.f * w * x, w * w - x * x - y * y + z * z, 0.f);
    m[3] = glm::vec4(dqTranslation(dq), len2);
    return m / len2;
}
