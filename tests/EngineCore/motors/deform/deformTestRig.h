#pragma once
// Small characters for the deform-motor tests: regions of a few points each
// over shared point, UV and index buffers, in one composition with a
// one-bone skeleton; and a motor kind that writes a known displacement.

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"

#include <glm/glm.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace deformtest {

// regionCount regions of pointsPerRegion points each; region r is named
// "region<r>", tagged 10 + r, and its points lie on a row at y = r with UVs
// spread over its own horizontal band of the texture.
struct character {
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    meshBone root{"root", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(1.f, 0.f, 0.f, 1.f), glm::mat4(1.f)};
    meshRenderBoneComposition composition;

    character(int regionCount, int pointsPerRegion)
    {
        const int total = regionCount * pointsPerRegion;
        rest.resize(3 * static_cast<size_t>(total));
        uvs.resize(2 * static_cast<size_t>(total));
        for (int r = 0; r < regionCount; ++r) {
            for (int i = 0; i < pointsPerRegion; ++i) {
                const int p = r * pointsPerRegion + i;
                rest[3 * p] = static_cast<float>(i);
                rest[3 * p + 1] = static_cast<float>(r);
                rest[3 * p + 2] = 0.f;
                uvs[2 * p] = 0.1f + 0.8f * static_cast<float>(i) / static_cast<float>(std::max(1, pointsPerRegion - 1));
                uvs[2 * p + 1] = (static_cast<float>(r) + 0.25f + 0.5f * static_cast<float>(i % 2)) /
                                 static_cast<float>(regionCount);
                indices.push_back(static_cast<uint32_t>(p));
            }
        }
        for (int r = 0; r < regionCount; ++r) {
            const int first = r * pointsPerRegion;
            const int last = first + pointsPerRegion - 1;
            auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), first, last, first, last);
            region->setName("region" + std::to_string(r));
            region->setTagId(10 + r);
            composition.addRegion(region);
        }
        composition.setRootBone(&root);
        composition.initBonesMap();
        composition.initRegionsMap();
    }

    meshRenderRegion* region(int r) const { return composition.getRegions()[static_cast<size_t>(r)].get(); }
    std::vector<meshRenderRegion*> regions() const
    {
        std::vector<meshRenderRegion*> out;
        for (const auto& region : composition.getRegions())
            out.push_back(region.get());
        return out;
    }
};

// A motor kind with one property, "amount": each run adds, to every point of
// its region, a displacement that depends on the amount, the point and the
// manager's time step, and counts its runs and resets. With post set it
// writes the post list.
class waveMotor : public meshDeformMotor {
public:
    static constexpr const char* kTypeName = "testWaveMotor";

    explicit waveMotor(bool post = false, bool simulation = false) : simulationKind(simulation)
    {
        usePostDisplacements = post;
        setTypeName(kTypeName);
        addSetter("amount", [this](basicInterpolator* interp) { amount = interp->getValue(); });
        ++alive;
    }
    ~waveMotor() override { --alive; }

    void run() override
    {
        ++runs;
        std::vector<glm::vec2>& list =
            usePostDisplacements ? region->getPostDisplacements() : region->getLocalDisplacements();
        for (size_t i = 0; i < list.size(); ++i) {
            const float phase = static_cast<float>(i) * 0.37f + amount;
            list[i] += glm::vec2(std::sin(phase) * amount, std::cos(phase) * 0.5f * amount);
        }
    }
    bool isSimulation() const override { return simulationKind; }
    void reset() override { ++resets; }
    void makeInterpolators(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override { setType(kTypeName); }

    float amount = 0.f;
    int runs = 0;
    int resets = 0;
    bool simulationKind;
    // Wave motors in existence.
    static inline int alive = 0;
};

// Adds the wave kind to the process-wide table (once per test program).
void registerWaveMotorType();

} // namespace deformtest
