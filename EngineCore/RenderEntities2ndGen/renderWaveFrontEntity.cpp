/*
 * Computes a wavy band: each update samples the summed height of every renderWaveObject at evenly
 * spaced points across frontWidth and stores them as points and as separate x, y and width arrays,
 * and draw turns those arrays into a triangle strip that reaches down to a baseline. Time only
 * moves through update, one unit per call, so the waves travel one step per frame.
 */
#include "EngineCore/RenderEntities2ndGen/renderWaveFrontEntity.h"

#include "EngineCore/RenderEntities2ndGen/colourVertexDraw.h"
#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"

#include <algorithm>
#include <cmath>

renderWaveObject::renderWaveObject(float amplitudeIn, float waveNumberIn, float angularFrequencyIn, float phaseIn,
                                   float centreXIn)
    : amplitude(amplitudeIn),
      waveNumber(waveNumberIn),
      angularFrequency(angularFrequencyIn),
      phase(phaseIn),
      centreX(centreXIn)
{
}

float renderWaveObject::getHeight(float x, float time, float frontWidth) const
{
    const float d = std::fabs(x - centreX);
    float falloff = 1.f;
    // Points within 1 unit of centreX keep full height. Beyond that the factor falls linearly and
    // reaches 0.5 at a distance of frontWidth/4. Below 0.5 it snaps to 0.2: with frontWidth 20,
    // d=4 gives 0.6, but d=6 gives 0.4 and so becomes 0.2.
    if (d > 1.f) {
        falloff = 1.f + d / (-frontWidth / 2.f);
        if (falloff < 0.5f)
            falloff = 0.2f;
    }
    const float argument = angularFrequency * time + waveNumber * x + phase;
    return static_cast<float>(std::sin(static_cast<double>(argument)) * amplitude * falloff);
}

renderWaveFrontEntity::renderWaveFrontEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                                             int pointCount)
    : renderBasicEntity(bodyIn), shader(shaderIn), texture(textureIn)
{
    typeName = "WaveFront";
    renderLayer = 0;
    // A negative pointCount gives empty arrays, so update only advances time and draw passes 0
    // points.
    const size_t n = static_cast<size_t>(std::max(pointCount, 0));
    points.resize(n);
    xValues.resize(n);
    yValues.resize(n);
    widths.resize(n);
}

void renderWaveFrontEntity::update(renderManager* managerIn)
{
    const size_t n = points.size();
    if (n >= 2) {
        // Samples run from x=0 to x=frontWidth in the waves' own coordinates. With n=5 and width
        // 20 they fall at 0, 5, 10, 15 and 20, then land at -10 to 10 around xOffset.
        const float step = frontWidth / static_cast<float>(n - 1);
        for (size_t i = 0; i < n; ++i) {
            const float x = static_cast<float>(i) * step;
            float height = 0.f;
            for (const renderWaveObject& wave : waves)
                height += wave.getHeight(x, time, frontWidth);
            points[i] = glm::vec2(x - frontWidth / 2.f + xOffset, height + yOffset);
            xValues[i] = points[i].x;
            yValues[i] = points[i].y;
            widths[i] = 2.f;
        }
    }
    time += 1.f;
}

void renderWaveFrontEntity::draw()
{
    const int n = static_cast<int>(points.size());
    int count = 0;
    float* positions = getStripPositionBuffer();
    float* uvs = getStripUVBuffer();
    // vertical mode lifts side A 2 units straight up in y, and side B sits on the baseline
    // yOffset+baselineOffset. The buffers are the thread's shared strip buffers, overwritten by
    // the next build.
    buildStripToBaseline(xValues.data(), yValues.data(), n, widths.data(), positions, uvs, 0.1f,
                         yOffset + baselineOffset, stripUVRectOf(texture), count, true, false, false);
    float* colours = fillStripColours(count, alpha, alpha, alpha, alpha);
    drawColourVertices(shader, matrix, texture, GL_TRIANGLE_STRIP, positions, uvs, colours, count);
}
