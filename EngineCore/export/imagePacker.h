#pragma once
// Packs loose PNG images into one square atlas with a padding margin around
// each, and writes the atlas PNG with a layout JSON of where each image went:
// {"frames":[{"filename","frame":{"x","y","w","h"}}],"meta":{"size":{"w","h","padding"}}}.
// "x" and "y" are measured from the atlas's top-left corner and include the
// padding; "w" and "h" are the image's own pixel size.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct imagePackPlacement {
    int32_t x = 0;
    int32_t y = 0;
    // width and height without padding (as read back from a layout)
    int32_t w = 0;
    int32_t h = 0;
    // the part of the path after the last "/" or "\", extension kept
    std::string fileName;
    // empty for placements read from a layout file
    std::string path;
    int32_t index = -1;
};

// True when both files were written. False, writing neither, when an image
// cannot be read, a padded image is larger than the atlas or the images do not
// all fit into one atlas; the reason is printed.
bool packImagesToAtlas(const std::vector<std::string>& imagePaths, const std::string& atlasPath,
                       const std::string& layoutPath, int32_t padding, int32_t atlasSize);

// Copies the images into folder + imageSubfolder (both strings carry their own
// trailing separators), keeps the images an existing layout there lists, and
// packs them all into folder + atlasName with the layout at folder + layoutName.
bool addImagesToAtlasFolder(const std::vector<std::string>& imagePaths, const std::string& folder,
                            const std::string& imageSubfolder, const std::string& atlasName,
                            const std::string& layoutName, int32_t padding, int32_t atlasSize);

// Empty when the file does not exist or is not such a layout.
std::vector<imagePackPlacement> readAtlasLayoutFrames(const std::string& layoutPath);
bool readAtlasLayoutSize(const std::string& layoutPath, int32_t& width, int32_t& height, int32_t& padding);

// Pixel sizes, one pair per path; (0, 0) for a file that cannot be read.
std::vector<std::pair<int32_t, int32_t>> getImageFileSizes(const std::vector<std::string>& imagePaths);

// Draws every placed image at its placement on a transparent square and writes
// it as PNG. False, drawing nothing, when the placements do not cover every
// image or an image cannot be loaded.
bool drawAtlasImage(const std::vector<std::string>& imagePaths, const std::string& atlasPath, int32_t atlasSize,
                    const std::vector<imagePackPlacement>& placements);
