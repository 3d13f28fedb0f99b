#pragma once
// Picks the grid triangles that lie over visible artwork, and blanks the image
// outside a set of triangles (how one region is remeshed on its own).

#include "EngineCore/mesh/meshGridTri.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

class meshGrid;

class meshTriangleSelectCriteria {
public:
    // Sets triangles active; never clears a flag.
    virtual void selectTriangles(meshGrid& grid) = 0;
    // Zeroes every pixel outside the triangles' boxes.
    virtual void clearPixelsOutsideTris(const std::vector<glm::vec2>& points, const std::vector<meshGridTri>& triangles) = 0;
    virtual ~meshTriangleSelectCriteria() = default;
};

class meshTriangleImageSelectCriteria : public meshTriangleSelectCriteria {
public:
    // Decodes the image; one whose smaller side is under 500 pixels is
    // enlarged (nearest neighbour) until that side is 500. An image that
    // cannot be decoded leaves no pixels: nothing is ever selected.
    explicit meshTriangleImageSelectCriteria(const std::string& imagePath);
    ~meshTriangleImageSelectCriteria() override;
    meshTriangleImageSelectCriteria(const meshTriangleImageSelectCriteria&) = delete;
    meshTriangleImageSelectCriteria& operator=(const meshTriangleImageSelectCriteria&) = delete;

    // A pixel counts when one channel is strictly above its threshold.
    void setThresholds(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Widens each triangle's pixel box by scaling its edges (see selectTriangles).
    void setPixelMargin(float margin);

    void selectTriangles(meshGrid& grid) override;
    void clearPixelsOutsideTris(const std::vector<glm::vec2>& points, const std::vector<meshGridTri>& triangles) override;

    bool hasImage() const { return pixels != nullptr; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    const unsigned char* getPixels() const { return pixels; }

private:
    unsigned char* pixels = nullptr; // RGBA8, top row first, malloc'd
    int32_t width = 0;
    int32_t height = 0;
    uint8_t thresholdR = 0;
    uint8_t thresholdG = 0;
    uint8_t thresholdB = 0;
    uint8_t thresholdA = 0;
    float pixelMargin = 0.f;
};
