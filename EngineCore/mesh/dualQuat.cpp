#include "EngineCore/mesh/dualQuat.h"

#include <cmath>

glm::mat4 dualQuat::toMatrix(const dualQuat& dq)
{
    const float x = dq.real.x, y = dq.real.y, z = dq.real.z, w = dq.real.w;
    const float len2 = x * x + y * y + z * z + w * w;
    glm::mat4 m(0.f);
    m[0] = glm::vec4(w * w + x * x - y * y - z * z, 2.f * x * y + 2.f * w * z, 2.f * x * z - 2.f * w * y, 0.f);
    m[1] = glm::vec4(2.f * x * y - 2.f * w * z, w * w - x * x + y * y - z * z, 2.f * y * z + 2.f * w * x, 0.f);
    m[2] = glm::vec4(2.f * x * z + 2.f * w * y, 2.f * y * z - 2.f * w * x, w * w - x * x - y * y + z * z, 0.f);
    m[3] = glm::vec4(translation(dq), len2);
    return m / len2;
}
