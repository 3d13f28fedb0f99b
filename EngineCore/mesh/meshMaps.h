#pragma once
// The name maps through which skinning and the per-frame caches reach the bones
// and regions of a character. Ordered maps: their iteration order fixes the
// order of a cache frame's records and of the fast-skinning bone list.

#include <map>
#include <string>

class meshBone;
class meshRenderRegion;

using meshBoneMap = std::map<std::string, meshBone*>;
using meshRegionMap = std::map<std::string, meshRenderRegion*>;
