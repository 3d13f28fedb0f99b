#pragma once
// Scales and translates a region about an origin in rest space while it stays
// bound to its bones: each transformed rest point is carried through the rest
// triangle that holds it (restTriangleBinder), so the region bends with its
// skeleton. Writes post displacements (after skinning).
//
// Properties "originX", "originY" (fractions of the rest bounds, 0.5 the
// centre), "scaleX", "scaleY" and "translateX", "translateY" (rest-point
// units). Saved with the base members only.

#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/restTriangleBinder.h"

#include <glm/vec2.hpp>

#include <utility>
#include <vector>

class meshDeformXformMotor : public meshDeformMotor {
public:
    meshDeformXformMotor();

    void run() override;
    // Captures the rest bounds and rest triangles.
    void reset() override;
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // Bounds of the region's rest points (a zero box without a region).
    std::pair<glm::vec2, glm::vec2> getRegionBounds() const;
    // min + (originX, originY track values at t) * (max - min), per axis.
    glm::vec2 getOriginAt(const std::pair<glm::vec2, glm::vec2>& bounds, float t) const;
    // Keys the origin tracks at the frame with the point's place in the
    // bounds; an axis of zero extent keys 0.5 (the centre).
    void setOriginKey(const glm::vec2& point, const std::pair<glm::vec2, glm::vec2>& bounds, float frame);
    // Skinned point i (without displacements) of the last run.
    glm::vec2 getSkinnedPt(int index) const;

    const std::vector<glm::vec2>& getTransformedPts() const { return transformedPts; }
    const restTriangleBinder& getBinder() const { return binder; }

private:
    void setOriginX(basicInterpolator* interp) { originX = interp->getValue(); }
    void setOriginY(basicInterpolator* interp) { originY = interp->getValue(); }
    void setScaleX(basicInterpolator* interp) { scaleX = interp->getValue(); }
    void setScaleY(basicInterpolator* interp) { scaleY = interp->getValue(); }
    void setTranslateX(basicInterpolator* interp) { translateX = interp->getValue(); }
    void setTranslateY(basicInterpolator* interp) { translateY = interp->getValue(); }

    float originX = 0.5f;
    float originY = 0.5f;
    float scaleX = 1.f;
    float scaleY = 1.f;
    float translateX = 0.f;
    float translateY = 0.f;
    glm::vec2 boundsMin{0.f, 0.f};
    glm::vec2 boundsMax{0.f, 0.f};
    std::vector<glm::vec2> transformedPts;
    restTriangleBinder binder;
    // 3 floats per region point
    std::vector<float> skinnedPts;
};
