#pragma once
// Placing imported artwork on the rig: the rectangles of a layered image's
// layout become rig positions for the texture regions of the same names, and
// the frames of a packed atlas are matched to the texture regions by nearest
// centre (optionally renaming the regions after the frames' files).
//
// Layered-image layout: {"header": {"canvasWidth", "canvasHeight"}, "regions":
// [{"x", "y", "width", "height", "name"}]}. Atlas layout: {"meta": {"size":
// {"w", "h"}}, "frames": [{"filename", "frame": {"x", "y", "w", "h"}}]}. Both
// are in pixels with the origin at the top-left corner, y down.
//
// Every reader checks the whole file (member kinds, positive sizes) before it
// changes anything; a file it cannot use gives an empty result, false or no
// change, with the reason in errorText (when given) and on standard output.

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class meshBone;
class meshBoneComposition;
class meshDeformMotorManager;
class meshGrid;
class meshTriPackage;
class meshUVMotorManager;

struct namedRegionPosition {
    std::string name;
    float x = 0.f;
    float y = 0.f;
};

// A package made from a texture region and fixed to a new chain of bones. The
// package is not in the rig (the caller adds it); the bones are, in chain
// order from the parent's side. Both empty when it could not be made.
struct fixedBoneTriPackage {
    std::unique_ptr<meshTriPackage> package;
    std::vector<meshBone*> bones;
    fixedBoneTriPackage();
    fixedBoneTriPackage(fixedBoneTriPackage&&) noexcept;
    fixedBoneTriPackage& operator=(fixedBoneTriPackage&&) noexcept;
    ~fixedBoneTriPackage();
};

namespace meshBoneUtil {

// Rig positions of the layout's regions that the grid has a texture region
// for, in the reverse of the layout's order, centred on (0, 0). Names are
// matched with surrounding white space removed; the names without a texture
// region go to unmatched (emptied first). With the last layout region matched,
// the positions are scaled so the placed regions keep the canvas's aspect,
// times scale.
std::vector<namedRegionPosition> readLayoutJson(const std::string& layoutPath, meshGrid& grid,
                                                std::vector<std::string>& unmatched, float scale,
                                                std::string* errorText = nullptr);

// Per frame, in file order: the frame's file name without ".png" and the
// offset from the frame's centre to the nearest texture region's centroid, in
// units of the smaller atlas side. With rename, the nearest region takes the
// frame's name; a region already holding that name gets a fresh unused name,
// so no two regions ever share one.
std::vector<namedRegionPosition> readAtlasJson(const std::string& atlasLayoutPath, meshGrid& grid, bool rename,
                                               std::string* errorText = nullptr);

// One texture region with its own private grid per atlas frame, named by the
// frame's whole file name. Only into an empty grid. False, leaving the grid
// empty, when it has regions, the layout cannot be used, or a frame's region
// cannot be added (two frames of one name, a grid finer than a grid allows).
bool processPrivateGridRegionsFromFile(const std::string& atlasLayoutPath, meshGrid& grid, int resolution,
                                       std::string* errorText = nullptr);

// After a remesh of the texture: every rig package whose name the grid has a
// region for is rebuilt from that region, keeping the old package's box
// centre, box size and angle; it goes to the end of the draw order with a new
// tag id, and its deform and sprite-swap motors are dropped. Packages without
// a region stay as they were. Each bone keeps the packages it affected (by
// name) and is then weighted automatically over them again. The managers may
// be null. The caller has recorded an undo checkpoint.
void reassignRegionsToMesh(meshBoneComposition* rig, meshGrid& grid, meshDeformMotorManager* deformManager,
                           meshUVMotorManager* spriteSwapManager);

// A centred package of the region (named packageName, string id regionName,
// scaled and moved as given) with a chain of boneCount new bones under parent
// laid along it (horizontal or vertical, forward or backward), its fixed bone
// ids listing the new bones. Empty, with the reason printed, when the grid has
// no such region or no bone could be made.
fixedBoneTriPackage createFixedBoneTriPackage(const std::string& regionName, const std::string& packageName,
                                              meshGrid& grid, meshBone* parent, meshBoneComposition* rig,
                                              const glm::vec2& scale, const glm::vec2& translation, int boneCount,
                                              bool horizontal, bool forward);

} // namespace meshBoneUtil
