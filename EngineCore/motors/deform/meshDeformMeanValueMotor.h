#pragma once
// Deforms a region with a cage of 16 points around the bounding box of its
// rest points. Every rest point is bound once (at reset) to the rest cage by
// mean-value coordinates; each frame it follows as the same weighted sum of
// the keyed cage points. Writes local displacements.
//
// Cage order, once around the box without repeating a point: 0-4 the top edge
// right to left (0 = (max.x, max.y), 4 = (min.x, max.y)), 5-7 the left edge
// downward, 8-12 the bottom edge left to right (8 = (min.x, min.y),
// 12 = (max.x, min.y)), 13-15 the right edge upward.
//
// Tracks "Point<i>X" / "Point<i>Y" (i = 0..15, no separator) drive the cage
// through onInterpolatorUpdated; no setters. Installed as
// "meshDeformCageMotor", saved as "meshDeformMeanValueMotor"; saved with the
// base members only.

#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <glm/vec2.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class meshDeformMeanValueMotor : public meshDeformMotor {
public:
    static constexpr int kCagePoints = 16;

    meshDeformMeanValueMotor();

    void onInterpolatorUpdated(basicInterpolator* interp, const std::string& name) override;
    void run() override;
    void reset() override;
    // Samples the cage at the frame, then keys every cage point there.
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // Each cage point with tracks takes their values at the frame; a point
    // without tracks keeps its place.
    const std::vector<glm::vec2>& sampleCagePoints(float frame);
    const std::vector<glm::vec2>& getRestCagePoints() const { return restCage; }
    const std::vector<glm::vec2>& getCagePoints() const { return cage; }
    // (X track, Y track) of a cage point, each null when absent.
    std::pair<basicInterpolator*, basicInterpolator*> getPointInterpolators(int index) const;
    const std::vector<std::vector<float>>& getWeights() const { return weights; }

    static std::string makePointPropertyName(int index, bool isX);

private:
    std::vector<glm::vec2> restCage;
    std::vector<glm::vec2> cage;
    // one entry per region point, one weight per cage point
    std::vector<std::vector<float>> weights;
    std::unordered_map<std::string, int> cagePointByName;
};
