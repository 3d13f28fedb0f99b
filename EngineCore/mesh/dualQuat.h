#pragma once
// Dual quaternion of two float quaternions: `real` is the rotation, `dual` is
// 0.5 * t * real with t the translation as a pure quaternion (x, y, z, 0).
// A default dualQuat is all zero (w included), which is the neutral element of
// the weighted sums used by skinning, not the identity transform.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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
    static void normalize(dualQuat& dq);
    static glm::vec3 rotatePoint(const dualQuat& dq, const glm::vec3& p);
    // Rotation then translation; assumes a normalised dual quaternion.
    static glm::vec3 transformPoint(const dualQuat& dq, const glm::vec3& p);
    // Rigid matrix of the transform, also for a dual quaternion that is not
    // normalised (every element is divided by the squared length of `real`).
    static glm::mat4 toMatrix(const dualQuat& dq);
};
