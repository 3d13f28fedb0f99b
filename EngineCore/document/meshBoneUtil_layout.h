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

#include <string>
#include <vector>

class meshGrid;

struct namedRegionPosition {
    std::string name;
    float x = 0.f;
    float y = 0.f;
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

} // namespace meshBoneUtil
