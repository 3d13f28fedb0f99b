/*
 * Draws lightning bolts between the point pairs in segments. lightningStreakRender builds each
 * bolt by recursively inserting a randomly placed, sideways-pushed point between neighbours in a
 * std::list. draw regenerates every bolt on every call, copies its points into scratch arrays and
 * builds two triangle strips from them: a narrow core at coreAlpha and a wider one at the pulse
 * value. The pulse steps once per drawn frame.
 */
#include "EngineCore/RenderEntities2ndGen/renderLightningEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"

#include <algorithm>
#include <iterator>

lightningStreakRender::lightningStreakRender(int maxDepthIn, float displacementIn)
    : displacement(displacementIn), maxDepth(maxDepthIn)
{
}

void lightningStreakRender::generate(const glm::vec2& start, const glm::vec2& end)
{
    // Each call discards the previous bolt, so points holds only the latest segment's bolt.
    points.clear();
    points.push_back(start);
    points.push_back(end);
    subdivide(points.begin(), 1);
}

// Each call inserts one point between a and its successor, then recurses into both halves, giving
// 2^maxDepth + 1 points in total. List insertion keeps a and b valid during the recursion.
void lightningStreakRender::subdivide(std::list<glm::vec2>::iterator a, int depth)
{
    if (depth > maxDepth)
        return;
    const auto b = std::next(a);
    const glm::vec2 d = *b - *a;
    const int r1 = nextRandom();
    const int r2 = nextRandom();
    glm::vec2 offset = perpendicularVec2(d) * displacement;
    // Picks which side of the segment the new point is pushed to.
    if (r1 % 100 > 50)
        offset = -offset;
    // 0.3 .. 0.699 of the way along
    const float t = static_cast<float>((r2 % 400) - 200) / 1000.f + 0.5f;
    const auto m = points.insert(b, *a + t * d + offset);
    subdivide(a, depth + 1);
    subdivide(m, depth + 1);
}

// Points are copied in list order, and the bolt is cut short if it exceeds capacity.
int lightningStreakRender::copyPoints(float* xs, float* ys, int capacity) const
{
    int count = 0;
    for (const glm::vec2& p : points) {
        if (count >= capacity)
            break;
        xs[count] = p.x;
        ys[count] = p.y;
        ++count;
    }
    return count;
}

renderLightningEntity::renderLightningEntity(shaderProgram* shaderIn, textureObject* textureIn)
    : renderBasicEntity(nullptr),
      shader(shaderIn),
      texture(textureIn),
      pulse(std::make_unique<singleBounceValue>(0.f, 1.f, 0.2f))
{
    typeName = "Lightning";
    std::fill(innerHalfWidths, innerHalfWidths + maxBoltPoints, 4.0f);
    // Every point starts with a core half-width of 4 and an outer half-width of 4.8.
    std::fill(outerHalfWidths, outerHalfWidths + maxBoltPoints, 4.8f);
}

renderLightningEntity::~renderLightningEntity() = default;

void renderLightningEntity::draw()
{
    if (segments.empty())
        return;
    const stripUVRect rect = stripUVRectOf(texture);
    float* positions = getStripPositionBuffer();
    float* uvs = getStripUVBuffer();
    // Depth 5 yields 33 points, far below maxBoltPoints.
    lightningStreakRender bolt(5, 0.2f);
    for (const auto& segment : segments) {
        bolt.generate(segment.first, segment.second);
        const int n = bolt.copyPoints(scratchX, scratchY, maxBoltPoints);
        int count = 0;
        buildStrip(scratchX, scratchY, n, innerHalfWidths, positions, uvs, 0.1f, rect, count, false, false, false);
        float* colours = fillStripColours(count, coreAlpha, coreAlpha, coreAlpha, coreAlpha);
        drawColourVertices(shader, matrix, texture, GL_TRIANGLE_STRIP, positions, uvs, colours, count);
        const float glow = pulse->getValue();
        // The glow colours use the core strip's count and are filled before the outer strip is
        // built into the same buffers.
        colours = fillStripColours(count, glow, glow, glow, glow);
        buildStrip(scratchX, scratchY, n, outerHalfWidths, positions, uvs, 0.1f, rect, count, false, false, false);
        drawColourVertices(shader, matrix, texture, GL_TRIANGLE_STRIP, positions, uvs, colours, count);
    }
    // The pulse steps after all segments, so every bolt in a frame shares one glow value, and it
    // does not step when there are no segments.
    pulse->step();
}
