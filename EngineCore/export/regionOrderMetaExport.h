#pragma once
// The region-order file ("_character_data_meta.mdata"): what the runtime
// character file leaves out for game engines that redraw regions in a new
// order mid-clip. For every region its range in the triangle index list, and
// for every clip its draw-order switches:
//   {"meshes": {<region name>: {"id", "startIndex", "endIndex"}},
//    "regionOrders": {<clip name>: [{"switch_time", "switch_order": [<region
//    tag id>, ...]}]}}
// compact JSON, all numbers integers. Regions and clip names come from the
// runtime JSON just written; the switches from the open document, which is
// what was baked (the saved character document may be older).

#include "EngineCore/motors/deform/meshLayerMotor.h"

#include <map>
#include <string>
#include <vector>

using clipLayerSwitches = std::map<std::string, std::vector<meshLayerMotorManager::switchPtr>>;

// Writes the file at metaPath (replaced as a whole) with the open document's
// switches. False, with the reason printed and nothing written, when the
// runtime JSON cannot be read or lacks "mesh" with "regions" or "animation",
// a member has the wrong kind, or the file cannot be written.
bool exportRegionOrderMeta(const std::string& jsonPath, const std::string& metaPath);

// The same with the switches given per clip name; a clip the map lacks has
// none ([]).
bool writeRegionOrderMeta(const std::string& jsonPath, const std::string& metaPath,
                          const clipLayerSwitches& switches);

// The open document's switches of each clip: the live layer manager's for the
// clip it belongs to, the document text's "LayerMotorManager.<clip>" member
// for the others. A clip with neither has none; a member that cannot be read
// is skipped with a printed warning.
clipLayerSwitches getDocumentLayerSwitches(const std::vector<std::string>& clipNames);
