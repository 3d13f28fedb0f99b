#pragma once
// Dual quaternion of two float quaternions: `real` is the rotation, `dual` is
// 0.5 * t * real with t the translation as a pure quaternion (x, y, z, 0).
// A default dualQuat is all zero (w included), which is the neutral element of
// the weighted sums used by skinning, not the identity transform.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

struct dualQuat {
    glm::quat real{0.f, 0.f, 0.f, 0.f};  // glm::quat(w, x, y, z)
    glm::quat dual{0.f, 0.f, 0.f, 0.f};

    static dualQuat fromRotationTranslation(const glm::quat& q, const glm::vec3& t);
    // acc += realWeight * dq.real and dualWeight * dq.dual, component by component.
    static inline void addScaled(dualQuat& acc, const dualQuat& dq, float realWeight, float dualWeight)
    {
        acc.real.x += realWeight * dq.real.x;
        acc.real.y += realWeight * dq.real.y;
        acc.real.z += realWeight * dq.real.z;
        acc.real.w += realWeight * dq.real.w;
        acc.dual.x += dualWeight * dq.dual.x;
        acc.dual.y += dualWeight * dq.dual.y;
        acc.dual.z += dualWeight * dq.dual.z;
        acc.dual.w += dualWeight * dq.dual.w;
    }
    // Divides all eight components by the length of `real`. The caller makes
    // sure that length is not zero.
    static inline void normalize(dualQuat& dq)
    {
        const glm::quat& q = dq.real;
        const float inv = 1.f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        dq.real.x *= inv;
        dq.real.y *= inv;
        dq.real.z *= inv;
        dq.real.w *= inv;
        dq.dual.x *= inv;
        dq.dual.y *= inv;
        dq.dual.z *= inv;
        dq.dual.w *= inv;
    }
    // p + 2w (u x p) + 2 u x (u x p), with u the vector part of `real`.
    static inline glm::vec3 rotatePoint(const dualQuat& dq, const glm::vec3& p)
    {
        const glm::vec3 u(dq.real.x, dq.real.y, dq.real.z);
        const glm::vec3 uxp = glm::cross(u, p);
        return p + 2.f * dq.real.w * uxp + 2.f * glm::cross(u, uxp);
    }
    // 2 * (dual * conjugate(real)): the translation of a normalised dual quaternion.
    static inline glm::vec3 translation(const dualQuat& dq)
    {
        const glm::quat& r = dq.real;
        const glm::quat& d = dq.dual;
        return glm::vec3(2.f * (r.y * d.z - r.z * d.y + d.x * r.w - r.x * d.w),
                         2.f * (r.z * d.x - r.x * d.z + d.y * r.w - r.y * d.w),
                         2.f * (r.x * d.y - r.y * d.x + r.w * d.z - d.w * r.z));
    }
    // Rotation then translation; assumes a normalised dual quaternion.
    static inline glm::vec3 transformPoint(const dualQuat& dq, const glm::vec3& p)
    {
        return rotatePoint(dq, p) + translation(dq);
    }
    // Rigid matrix of the transform, also for a dual quaternion that is not
    // normalised (every element is divided by the squared length of `real`).
    static glm::mat4 toMatrix(const dualQuat& dq);
};
