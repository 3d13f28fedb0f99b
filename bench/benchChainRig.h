#pragma once
// The skeleton the skinning and runtime player benchmarks share: 60 bones in
// 6 chains of 10 bones of length 18, fanning out 60 degrees apart from the
// end of a root bone (0, 0)-(10, 0), which is chain 0's first bone; and the
// split of the character's 5,000 points into 30 regions, 29 of 130 points and
// a last one of 1,230.

#include "EngineCore/mesh/meshBone.h"

#include <glm/glm.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace benchrig {

constexpr int kChains = 6;
constexpr int kChainLength = 10;
constexpr int kRegions = 30;
constexpr int kPoints = 5000;
constexpr int kSmallRegion = 130;

// Region r's points are [regionFirst(r), regionFirst(r + 1)).
constexpr int regionFirst(int r) { return r < kRegions ? r * kSmallRegion : kPoints; }

struct chainRig {
    meshBone* root = nullptr;
    std::vector<meshBone*> chains[kChains];

    chainRig()
    {
        auto pt = [](glm::vec2 p) { return glm::vec4(p.x, p.y, 0.f, 1.f); };
        root = new meshBone("root", pt({0.f, 0.f}), pt({10.f, 0.f}));
        root->computeRestParentTransforms();
        for (int c = 0; c < kChains; ++c) {
            meshBone* parent = root;
            const float a = 1.047f * c;
            const glm::vec2 dir(std::cos(a), std::sin(a));
            glm::vec2 start(10.f, 0.f);
            for (int k = (c == 0 ? 1 : 0); k < kChainLength; ++k) {
                const glm::vec2 end = start + 18.f * dir;
                auto* bone = new meshBone("c" + std::to_string(c) + "b" + std::to_string(k), pt(start), pt(end),
                                          parent->getRestWorldMat());
                parent->addChild(bone);
                root->computeRestParentTransforms();
                chains[c].push_back(bone);
                parent = bone;
                start = end;
            }
        }
        chains[0].insert(chains[0].begin(), root);
    }
    ~chainRig()
    {
        root->deleteChildren();
        delete root;
    }
    chainRig(const chainRig&) = delete;
    chainRig& operator=(const chainRig&) = delete;
};

} // namespace benchrig
