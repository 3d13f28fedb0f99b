#pragma once
// A band whose top edge is a sum of travelling sine waves, filled down to a
// baseline below it.

#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec2.hpp>

#include <vector>

class shaderProgram;
class textureObject;

// One travelling sine wave, full height within 1 unit of its centre and
// falling off linearly over half the front's width (never below 0.2 of it).
class renderWaveObject {
public:
    renderWaveObject(float amplitudeIn, float waveNumberIn, float angularFrequencyIn, float phaseIn, float centreXIn);
    virtual ~renderWaveObject() = default;

    float getHeight(float x, float time, float frontWidth) const;

    float amplitude;
    float waveNumber;
    float angularFrequency;
    float phase;
    float centreX;
};

class renderWaveFrontEntity : public renderBasicEntity {
public:
    // Shader and texture are not owned; pointCount points along the front.
    renderWaveFrontEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn, int pointCount);

    // Places the points from the waves and advances the time by 1.
    void update(renderManager* managerIn) override;
    void draw() override;
    int getBodyType() override { return 7; }

    void addWave(const renderWaveObject& wave) { waves.push_back(wave); }

    float frontWidth = 20.f;
    shaderProgram* shader;
    textureObject* texture;
    float xOffset = 0.f;
    float yOffset = 0.f;
    float alpha = 1.f;
    std::vector<glm::vec2> points;
    std::vector<float> xValues;
    std::vector<float> yValues;
    std::vector<float> widths;
    // the baseline lies this far from yOffset
    float baselineOffset = -100.f;
    float time = 0.f;
    std::vector<renderWaveObject> waves;
};
