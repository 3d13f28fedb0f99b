#pragma once
// Bringing a layered Photoshop image into the tool: one PNG per layer, a layout
// JSON of the layers' rectangles on the canvas, a flattened PNG, and the blank
// picture of a project started without one.

#include <cstdint>
#include <string>
#include <vector>

struct psdLayerRegion {
    // pixel bounds on the canvas; origin top-left, y down
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
    // unique within one split: a repeated layer name gets "_1", "_2", ...
    std::string name;
    // the layer's PNG, named by safeLayerFileName (name), with "_1", "_2", ...
    // when another layer's name made the same file name; with no output folder
    // the bare file name
    std::string path;
};

struct psdSplitResult {
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    // the reverse of the file's layer order (top-most layer first)
    std::vector<psdLayerRegion> layers;
};

// Splits the layers into PNG files in outputFolder (a string that carries its
// own trailing separator; empty writes no files). Layers with empty bounds
// (group markers) are left out. An empty list means failure (the reason is
// printed). Layers are decoded and written on several threads, together
// holding no more decoded pixels than a fixed budget (a larger layer alone).
psdSplitResult splitPSDLayersToPNG(const std::string& psdPath, const std::string& outputFolder);

// {"header":{"canvasWidth","canvasHeight"},"regions":[{"width","height","x","y","name"}]}
bool writePSDRigLayoutJSON(const std::string& psdPath, const std::string& layoutPath);

// The file's flattened image as one PNG of the canvas size.
bool flattenPSDToPNG(const std::string& psdPath, const std::string& pngPath);

// A fully transparent RGBA PNG.
bool writeBlankPNG(const std::string& path, int32_t width, int32_t height);

// A layer name made safe as a file name: no path separators or control
// characters, no "..", no leading dot, never empty.
std::string safeLayerFileName(const std::string& layerName);
