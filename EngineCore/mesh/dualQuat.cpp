/*
 * Builds a dual quaternion from a rotation and a translation, and turns one back into a rigid 4x4
 * matrix.
 */
#include "EngineCore/mesh/dualQuat.h"

#include <cmath>

dualQuat dualQuat::fromRotationTranslation(const glm::quat& q, const glm::vec3& t)
{
    dualQuat r;
    r.real = q;
    // dual = 0.5 * (t, 0) * q, the quaternion product written out one component at a time.
    r.dual.x = 0.5f * (q.w * t.x + t.y * q.z - t.z * q.y);
    r.dual.y = 0.5f * (q.w * t.y + t.z * q.x - t.x * q.z);
    r.dual.z = 0.5f * (q.w * t.z + t.x * q.y - t.y * q.x);
    r.dual.w = -0.5f * (t.x * q.x + t.y * q.y + t.z * q.z);
    return r;
}

glm::mat4 dualQuat::toMatrix(const dualQuat& dq)
{
    const float x = dq.real.x, y = dq.real.y, z = dq.real.z, w = dq.real.w;
    const float len2 = x * x + y * y + z * z + w * w;
    glm::mat4 m(0.f);
    m[0] = glm::vec4(w * w + x * x - y * y - z * z, 2.f * x * y + 2.f * w * z, 2.f * x * z - 2.f * w * y, 0.f);
    m[1] = glm::vec4(2.f * x * y - 2.f * w * z, w * w - x * x + y * y - z * z, 2.f * y * z + 2.f * w * x, 0.f);
    m[2] = glm::vec4(2.f * x * z + 2.f * w * y, 2.f * y * z - 2.f * w * x, w * w - x * x - y * y + z * z, 0.f);
    // Both rotation and translation scale with len2 for a scaled input, so the division undoes
    // that, and the w entry becomes 1.
    m[3] = glm::vec4(translation(dq), len2);
    return m / len2;
}
