#pragma once
// The character as an FBX scene for 3D packages and game engines: one
// textured, skinned mesh, a skeleton of joint nodes, a bind pose, and one
// animation stack per clip whose linear keys turn and move the joints frame by
// frame.

#include "EngineCore/export/meshBoneExportPacket.h"

#include <cstdint>
#include <string>
#include <vector>

class meshRenderBoneComposition;

// indices: indexCount entries into the points; restPoints: three floats per
// point; uvs: two floats per point. Points are scaled in x and y; each region's
// depth step sets z. False, with a printed reason, when the input does not
// hold together or the file cannot be written.
bool exportFbxScene(const std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                    int32_t indexCount, int32_t pointCount, const uint32_t* indices, const float* restPoints,
                    float depthStep, float scale, const float* uvs, bool flipWinding,
                    const std::string& textureFilePath, const std::string& fbxFilePath, bool ascii);

namespace fbxExportMath {
// Degrees of the direction from a to b, rounded to a float as the keys store it.
double directionDegrees(float dx, float dy);
// The keyed angle: (0, 360] and no jump of 180 or more from the previous key.
double unwrapKeyAngle(double theta, bool hasPrevious, double previous);
// Frame f in the scene's time mode (30 frames a second), in FBX ticks.
int64_t frameToTicks(int32_t frame);
} // namespace fbxExportMath
