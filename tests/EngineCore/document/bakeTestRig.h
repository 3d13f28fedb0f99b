/*
 * Builds the character the bake tests and the benchmark bake. character's constructor makes the
 * bones from a rigShape, then regions skinned to them, then the composition's bone and region
 * maps, then the motors. That order is needed: regions read the bones' world points, and motors
 * are set up on regions and the bones map. keyTrack sets one key on a named spline track of a
 * motor, and rippleMotor is a stateless deform motor driven by a single track. The character owns
 * the bone tree, the vertex arrays the regions point into, the motor managers and the four caches
 * that bake fills.
 */
#pragma once
// A character with every kind of motor the bake drives, for the bake tests
// and the bake benchmark: a root bone with chains of bones fanning out from
// its end, regions of gridded points skinned to the chains, FK motors keyed
// to swing, a bend-physics motor on the last chain, ripple/flap/blink
// deform motors
// and one soft body, a sprite swap, an opacity motor per region and one
// turning sphere warp.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace baketest {

// The defaults give 3 chains of 3 bones and 4 regions of 6 x 3 = 18 points.
struct rigShape {
    int chains = 3;
    int bonesPerChain = 3;
    int regions = 4;
    int columns = 6;  // points a region: columns x rows
    int rows = 3;
    int fkMotors = 4;       // on the first bones of the non-physics chains, in turn
    int deformMotors = 3;   // the last one a soft body (when at least 2)
    bool warp = true;
    bool physics = true;  // a bend-physics motor on the last chain
};

// The reference character of the bake benchmark: 61 bones, 20 bone motors
// (one bend physics), 10 deform motors on regions of 1,000 points, a warp.
inline rigShape referenceShape()
{
    rigShape shape;
    shape.chains = 6;
    shape.bonesPerChain = 10;
    shape.regions = 10;
    shape.columns = 50;
    shape.rows = 20;
    // Across the 5 chains that are not the physics chain, the 19 FK motors cover bones 0..3 of
    // chains 0..3 and bones 0..2 of chain 4.
    shape.fkMotors = 19;
    shape.deformMotors = 10;
    shape.warp = true;
    shape.physics = true;
    return shape;
}

// Throws when the track is missing or is not a bezierPathSplineInterpolator, since the
// dynamic_cast then gives null. The frame table is rebuilt after every key.
inline void keyTrack(interpolatorManager* motor, const std::string& name, float frame, float value)
{
    auto* track = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
    if (!track)
        throw std::runtime_error("no track " + name);
    track->setKeyValue(frame, value);
    track->rebuildFrameTable();
}

// A deform motor whose frame depends on its "amount" track alone (no state
// carried between frames): every point moves by amount times a wave over its
// rest position.
class rippleMotor : public meshDeformMotor {
public:
    rippleMotor()
    {
        setTypeName("bakeRippleMotor");
        // The setter copies the "amount" track's value into amount, so the track installMotors
        // gives this motor must use that name.
        addSetter("amount", [this](basicInterpolator* track) { amount = track->getValue(); });
    }
    void run() override
    {
        if (!region)
            return;
        std::vector<glm::vec2>& out = region->getLocalDisplacements();
        // Stops at the shorter of the point count and the displacement list, so a short list is
        // never overrun.
        const int32_t count = std::min(region->getNumPts(), static_cast<int32_t>(out.size()));
        for (int32_t i = 0; i < count; ++i) {
            const glm::vec2 p = region->getRestPt(i);
            // Adds to what earlier steps left in the displacement list. With amount 0 no point
            // moves.
            out[static_cast<size_t>(i)] += amount * glm::vec2(std::sin(p.y + amount), std::cos(p.x - amount));
        }
    }
    float amount = 0.f;
};

struct character {
    // rest holds x, y, 1 for each point, uvs holds two floats a point, and indices holds six per
    // grid cell. The regions are built on pointers into these vectors, which are not resized after
    // buildRegions.
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    // The tree is owned here: the destructor deletes root's children, then root.
    meshBone* root = nullptr;
    std::vector<std::vector<meshBone*>> chains;
    meshRenderBoneComposition composition;

    meshBonesMotorManager boneMotors;
    meshDeformMotorManager deformMotors;
    meshUVMotorManager uvMotors;
    meshWarpMotorManager warpMotors;
    meshOpacityMotorManager opacityMotors;
    forceFieldMotorManager forceFields;

    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;

    explicit character(const rigShape& shape)
    {
        buildBones(shape);
        // The bone transforms and world points are set up before buildRegions, which reads the
        // chains' world start and end points.
        root->computeRestParentTransforms();
        root->resetToWorldRestPts();
        root->computeParentTransforms();
        buildRegions(shape);
        composition.setRootBone(root);
        composition.initBonesMap();
        composition.initRegionsMap();
        installMotors(shape);
    }
    ~character()
    {
        root->deleteChildren();
        delete root;
    }
    character(const character&) = delete;
    character& operator=(const character&) = delete;

    meshRenderRegion* region(int r) const { return composition.getRegions()[static_cast<size_t>(r)].get(); }

    // A synchronous bake with an optional progress callback; its result is not checked.
    void bake(int32_t start, int32_t end, const bakeProgressCallback& progress = nullptr)
    {
        bakeAnimationCaches(start, end, &boneCache, &boneMotors, &displacementCache, &uvWarpCache, &opacityCache,
                            &deformMotors, &uvMotors, &warpMotors, &opacityMotors, &forceFields, root,
                            composition.getBonesMap(), composition.getRegionsMap(), true, progress);
    }

private:
    void buildBones(const rigShape& shape)
    {
        int tag = 1;
        // Root runs from (0, 0) to (0, 2), and every chain starts at its end, (0, 2).
        root = new meshBone("root", glm::vec4(0.f, 0.f, 0.f, 1.f), glm::vec4(0.f, 2.f, 0.f, 1.f), glm::mat4(1.f));
        root->setTagId(tag++);
        for (int c = 0; c < shape.chains; ++c) {
            // Chain c points at π(c + 0.5) / chains: with 3 chains that is 30°, 90° and 150°,
            // fanning over the upper half.
            const float angle = 3.1415927f * (static_cast<float>(c) + 0.5f) / static_cast<float>(shape.chains);
            const glm::vec2 dir(std::cos(angle), std::sin(angle));
            std::vector<meshBone*> chain;
            meshBone* parent = root;
            glm::vec2 at(0.f, 2.f);
            for (int b = 0; b < shape.bonesPerChain; ++b) {
                const glm::vec2 next = at + 2.f * dir;
                // Recomputed before each new bone reads its parent's rest world matrix, so the
                // bone added just before is included.
                root->computeRestParentTransforms();
                // Bones are named c<chain>b<bone>, e.g. c0b2. Tags count up from 1 for the root.
                auto* bone = new meshBone("c" + std::to_string(c) + "b" + std::to_string(b), glm::vec4(at, 0.f, 1.f),
                                          glm::vec4(next, 0.f, 1.f), parent->getRestWorldMat());
                bone->setTagId(tag++);
                parent->addChild(bone);
                chain.push_back(bone);
                parent = bone;
                at = next;
            }
            chains.push_back(chain);
        }
    }

    // Region r lies along chain r % chains; each point is shared between the
    // two bones of the chain nearest to it along the chain.
    void buildRegions(const rigShape& shape)
    {
        const int perRegion = shape.columns * shape.rows;
        const size_t total = static_cast<size_t>(shape.regions) * static_cast<size_t>(perRegion);
        rest.resize(3 * total);
        uvs.resize(2 * total);
        for (int r = 0; r < shape.regions; ++r) {
            const auto& chain = chains[static_cast<size_t>(r % shape.chains)];
            const glm::vec2 from(chain.front()->getWorldStartPt());
            const glm::vec2 to(chain.back()->getWorldEndPt());
            const glm::vec2 along = to - from;
            // A unit perpendicular scaled by 0.6: since v - 0.5 runs from -0.5 to 0.5, each strip
            // is 0.6 wide.
            const glm::vec2 side = glm::normalize(glm::vec2(-along.y, along.x)) * 0.6f;
            const int first = r * perRegion;
            for (int y = 0; y < shape.rows; ++y) {
                for (int x = 0; x < shape.columns; ++x) {
                    const int p = first + y * shape.columns + x;
                    // max(1, ...) keeps one column or one row from dividing by zero.
                    const float u = static_cast<float>(x) / static_cast<float>(std::max(1, shape.columns - 1));
                    const float v = static_cast<float>(y) / static_cast<float>(std::max(1, shape.rows - 1));
                    // Region r is moved 0.01 r across, so regions sharing a chain, e.g. 0 and 3
                    // with 3 chains, do not lie on top of each other.
                    const glm::vec2 at = from + u * along + (v - 0.5f) * side + 0.01f * static_cast<float>(r) * side;
                    rest[3 * p] = at.x;
                    rest[3 * p + 1] = at.y;
                    rest[3 * p + 2] = 1.f;
                    uvs[2 * p] = u;
                    // The v coordinates stack the regions: region r takes the band r / regions to
                    // (r + 1) / regions.
                    uvs[2 * p + 1] = (static_cast<float>(r) + v) / static_cast<float>(shape.regions);
                }
            }
        }
        std::vector<std::pair<size_t, size_t>> indexRanges;
        for (int r = 0; r < shape.regions; ++r) {
            const size_t firstIndex = indices.size();
            const uint32_t first = static_cast<uint32_t>(r * perRegion);
            for (int y = 0; y + 1 < shape.rows; ++y) {
                for (int x = 0; x + 1 < shape.columns; ++x) {
                    const uint32_t a = first + static_cast<uint32_t>(y * shape.columns + x);
                    const uint32_t b = a + 1;
                    const uint32_t c = a + static_cast<uint32_t>(shape.columns);
                    const uint32_t d = c + 1;
                    // Two triangles for each grid cell: a, b, c and b, d, c.
                    indices.insert(indices.end(), {a, b, c, b, d, c});
                }
            }
            // The index range is inclusive: first to last index.
            indexRanges.emplace_back(firstIndex, indices.size() - 1);
        }
        for (int r = 0; r < shape.regions; ++r) {
            const int first = r * perRegion;
            // The point range is also inclusive: first to first + perRegion - 1.
            auto* region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), first, first + perRegion - 1,
                                                static_cast<int32_t>(indexRanges[static_cast<size_t>(r)].first),
                                                static_cast<int32_t>(indexRanges[static_cast<size_t>(r)].second));
            region->setName("region" + std::to_string(r));
            region->setTagId(100 + r);
            const auto& chain = chains[static_cast<size_t>(r % shape.chains)];
            for (meshBone* bone : chain)
                region->getWeights()[bone->getName()] = std::vector<float>(static_cast<size_t>(perRegion), 0.f);
            for (int p = 0; p < perRegion; ++p) {
                const float u = static_cast<float>(p % shape.columns) / static_cast<float>(std::max(1, shape.columns - 1));
                // along runs from 0 to chain.size() - 1. With 3 bones, u = 0.75 gives along 1.5,
                // so lo 1, hi 2, t 0.5: half on each bone. u = 1 gives lo = hi = 2 and t 0: the
                // two additions put 1 on the last bone. Each point's weights sum to 1.
                const float along = u * static_cast<float>(chain.size() - 1);
                const size_t lo = static_cast<size_t>(std::floor(along));
                const size_t hi = std::min(lo + 1, chain.size() - 1);
                const float t = along - static_cast<float>(lo);
                region->getWeights()[chain[lo]->getName()][static_cast<size_t>(p)] += 1.f - t;
                region->getWeights()[chain[hi]->getName()][static_cast<size_t>(p)] += t;
            }
            composition.addRegion(region);
        }
    }

    void installMotors(const rigShape& shape)
    {
        std::string error;
        // FK motors swing the first bones of every chain but the last.
        const int swingChains = std::max(1, shape.chains - 1);
        for (int m = 0; m < shape.fkMotors; ++m) {
            const auto& chain = chains[static_cast<size_t>(m % swingChains)];
            // m goes across the chains first and then down them: with 2 swing chains, m 0 and 1
            // take bone 0 of chains 0 and 1, and m 2 and 3 take bone 1.
            meshBone* bone = chain[static_cast<size_t>((m / swingChains) % static_cast<int>(chain.size()))];
            if (!meshBoneUtil::createBoneMotor(&boneMotors, "meshFKMotor", {bone}, error, 0.f))
                throw std::runtime_error("FK motor: " + error);
            // Each motor's angle key at frame 12 differs by 0.05; every motor is keyed to -0.3 at
            // frame 30.
            keyTrack(boneMotors.getMotors().back().get(), "angle", 12.f, 0.4f + 0.05f * static_cast<float>(m));
            keyTrack(boneMotors.getMotors().back().get(), "angle", 30.f, -0.3f);
        }
        // Requiring more than one chain keeps the physics chain apart from the FK chains.
        if (shape.physics && shape.chains > 1) {
            if (!meshBoneUtil::createBoneMotor(&boneMotors, "meshBendPhysicsMotor", chains.back(), error, 0.f))
                throw std::runtime_error("physics motor: " + error);
            keyTrack(boneMotors.getMotors().back().get(), "gravityFactor", 0.f, 1.f);
        }

        meshBoneMap& bonesMap = composition.getBonesMap();
        const char* kinds[] = {"ripple", "meshDeformFlapMotor", "meshDeformBlinkMotor"};
        for (int m = 0; m < shape.deformMotors && m < shape.regions; ++m) {
            // With 3 motors the kinds are ripple, flap and soft body. When deformMotors exceeds
            // regions, the loop ends before the soft-body index and no soft body is made.
            const bool softBody = shape.deformMotors >= 2 && m == shape.deformMotors - 1;
            const std::string kind = softBody ? "meshDeformPhysicsMotor" : kinds[m % 3];
            if (kind == "ripple") {
                auto motor = std::make_unique<rippleMotor>();
                motor->setupForRegion(region(m), &bonesMap);
                // The ripple motor gets its own track, keyed to 1.5 at frame 24.
                auto track = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.2f);
                track->setKeyValue(24.f, 1.5f);
                track->rebuildFrameTable();
                motor->setInterpolator("amount", std::move(track));
                motor->setName("ripple_" + std::to_string(m));
                deformMotors.addMotor(std::move(motor));
                continue;
            }
            if (!meshBoneUtil::installDeformMotor(&deformMotors, region(m), &bonesMap, kind, error, 0.f))
                throw std::runtime_error("deform motor " + kind);
        }

        uvMotors.setImage(3, {0.5f, 0.25f}, {0.75f, 0.75f});
        // A swap motor, when one is made, sits on the last region, which is switched to use UV
        // warp.
        if (meshUVSwapMotor* swap = uvMotors.addMotorForRegion(region(shape.regions - 1))) {
            region(shape.regions - 1)->setUseUvWarp(true);
            swap->setImageKey(5, 3);
        }
        for (int r = 0; r < shape.regions; ++r) {
            meshOpacityMotor* motor = opacityMotors.addMotorForRegion(region(r));
            // Region r's opacity is keyed to 20 + r at frame 20.
            keyTrack(motor, "opacity", 20.f, 20.f + static_cast<float>(r));
        }

        if (shape.warp) {
            if (!meshBoneUtil::installWarpMotor(&warpMotors, "meshSphereWarpMotor", error, 0.f))
                throw std::runtime_error("warp motor");
            meshWarpMotor* warp = warpMotors.getMotors().back().get();
            warp->setMeshTranslate({0.f, 4.f, 0.f});
            warp->setMeshScale(glm::vec3(10.f));
            // The sphere warp is placed and scaled, gets a RotateY key of 30 at frame 10, and acts
            // on region 0 only.
            keyTrack(warp, "RotateY", 10.f, 30.f);
            warp->addRegion(region(0));
        }
    }
};

} // namespace baketest
