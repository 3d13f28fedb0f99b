// The runtime player on one core, on the rig game runtimes are compared on:
// 60 bones in 6 chains of 10, 30 regions (29 of 130 points, one of 1,230),
// 5,000 points with 4 influences
// each (weights 0.4, 0.3, 0.2 and 0.1 among 6 neighbouring bones of the
// region's chain), and one looping clip of frames 0 to 60 that turns every
// bone, keyed every 5 frames and baked (linearly between keys) at every
// frame. The benchmark writes that character as runtime JSON and loads it
// through the player.
//
// update: VellixManager::update at 1/60 s steps (sampling the bone cache,
// transforms, skinning every region). cached: the same with pre-posed frames
// (makePointCache step 1). crossFaded: auto-blending between two such clips,
// both posed each update and skinned in one pass per region;
// crossFadedTwoPasses: the same poses skinned one clip at a time and blended.
// Figures are per update.

#include "EngineCore/export/VellixManager.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshSkinning.h"
#include "bench/benchChainRig.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

using benchrig::kChainLength;
using benchrig::kChains;
using benchrig::kPoints;
using benchrig::kRegions;
// Frames 0..60 give 61 baked frames, with keys at 0, 5, ..., 60, which is 13 keys.
constexpr int kLastFrame = 60;
constexpr int kKeyStep = 5;

std::string num(float v)
{
    // Fixed four decimals: 1.5 becomes "1.5000" and -180 becomes "-180.0000".
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(v));
    return text;
}

template <class T>
std::string list(const T* values, size_t count)
{
    // Every value goes through num, integers included, so {1, 2} becomes "[1.0000,2.0000]".
    std::string out = "[";
    for (size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + num(static_cast<float>(values[i]));
    return out + "]";
}

struct rig {
    benchrig::chainRig bones;
    // This binds to bones.chains, which works only because bones is declared, and so constructed,
    // before this member.
    const std::vector<meshBone*>(&chains)[kChains] = bones.chains;
    std::vector<meshBone*> depthFirst;

    rig() : depthFirst(bones.root->getAllChildren())
    {
        // Each bone's tag id is its position in depthFirst, and the skeleton's "children" arrays
        // refer to bones by these ids.
        for (size_t i = 0; i < depthFirst.size(); ++i)
            depthFirst[i]->setTagId(static_cast<int32_t>(i));
    }

    // Every bone turns about its rest start, on top of its parent's motion.
    std::string clipJson(const std::string& name, float phase) const
    {
        std::string bones, meshes, swaps, opacities;
        for (int f = 0; f <= kLastFrame; ++f) {
            std::vector<glm::mat3> motion(depthFirst.size());
            std::string frame;
            for (size_t i = 0; i < depthFirst.size(); ++i) {
                const meshBone* bone = depthFirst[i];
                auto angleAt = [&](int key) {
                    return 0.4f * std::sin(6.2831853f * static_cast<float>(key) / kLastFrame + phase +
                                           0.3f * static_cast<float>(i));
                };
                // Key is the frame rounded down to a multiple of 5, and u is the fraction toward
                // the next key. For f = 7, key is 5 and u is 0.4, so angle = 0.6·angleAt(5) +
                // 0.4·angleAt(10). At f = 60 both ends are key 60.
                const int key = f / kKeyStep * kKeyStep;
                const float u = static_cast<float>(f - key) / kKeyStep;
                const float angle = angleAt(key) * (1.f - u) + angleAt(std::min(key + kKeyStep, kLastFrame)) * u;
                const glm::vec2 s(bone->getWorldRestStartPt());
                const glm::vec2 e(bone->getWorldRestEndPt());
                glm::mat3 turn(1.f);
                turn[0] = glm::vec3(std::cos(angle), std::sin(angle), 0.f);
                turn[1] = glm::vec3(-std::sin(angle), std::cos(angle), 0.f);
                glm::mat3 to(1.f), back(1.f);
                to[2] = glm::vec3(s, 1.f);
                back[2] = glm::vec3(-s, 1.f);
                glm::mat3 parent(1.f);
                if (bone->getParent()) {
                    // This relies on each parent coming before its child in depthFirst, so the
                    // parent's motion for this frame is already in motion[p].
                    const size_t p = std::find(depthFirst.begin(), depthFirst.end(), bone->getParent()) - depthFirst.begin();
                    parent = motion[p];
                }
                // The bone turns about its rest start: move the start to the origin, rotate, move
                // it back. The parent's accumulated motion is then applied on top, so the turns
                // compound down each chain.
                motion[i] = parent * to * turn * back;
                const glm::vec3 ps = motion[i] * glm::vec3(s, 1.f);
                const glm::vec3 pe = motion[i] * glm::vec3(e, 1.f);
                frame += (i ? ",\"" : "\"") + bone->getName() + "\":{\"start_pt\":[" + num(ps.x) + "," + num(ps.y) +
                         "],\"end_pt\":[" + num(pe.x) + "," + num(pe.y) + "]}";
            }
            std::string regionsMeshes, regionsSwaps, regionsOpacities;
            // Every region has the same flags on every frame: dual quaternions on, displacements
            // off, swaps disabled, opacity 100.
            for (int r = 0; r < kRegions; ++r) {
                const std::string key = (r ? ",\"r" : "\"r") + std::to_string(r) + "\":";
                regionsMeshes += key + "{\"use_dq\":true,\"use_local_displacements\":false,\"use_post_displacements\":false}";
                regionsSwaps += key + "{\"local_offset\":[0.0000,0.0000],\"global_offset\":[0.0000,0.0000],"
                                      "\"scale\":[-1.0000,-1.0000],\"enabled\":false}";
                regionsOpacities += key + "{\"opacity\":100.0000}";
            }
            const std::string frameKey = (f ? ",\"" : "\"") + std::to_string(f) + "\":";
            bones += frameKey + "{" + frame + "}";
            meshes += frameKey + "{" + regionsMeshes + "}";
            swaps += frameKey + "{" + regionsSwaps + "}";
            opacities += frameKey + "{" + regionsOpacities + "}";
        }
        // A clip maps each frame key "0".."60" to bone, mesh, UV-swap and opacity entries.
        return "\"" + name + "\":{\"bones\":{" + bones + "},\"meshes\":{" + meshes + "},\"uv_swaps\":{" + swaps +
               "},\"mesh_opacities\":{" + opacities + "}}";
    }

    std::string characterJson() const
    {
        // The fixed seed gives the same points and weights on every build.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> coord(-180.f, 180.f);
        std::vector<float> points, uvs;
        for (int i = 0; i < kPoints; ++i) {
            points.insert(points.end(), {coord(rng), coord(rng)});
            uvs.insert(uvs.end(), {0.5f, 0.5f});
        }
        std::vector<int> indices;
        std::string regions;
        const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (int r = 0; r < kRegions; ++r) {
            const int first = benchrig::regionFirst(r);
            const int last = benchrig::regionFirst(r + 1) - 1;
            const int firstIndex = static_cast<int>(indices.size());
            // Region points are joined as triangles (i, i+1, i+2), so a region of n points gives n
            // - 2 triangles.
            for (int i = first; i + 2 <= last; ++i)
                indices.insert(indices.end(), {i, i + 1, i + 2});
            const std::vector<meshBone*>& chain = chains[r % kChains];
            const int window = 6;
            // The region takes a window of 6 consecutive bones from chain r % kChains. The window
            // starts at 2·(r / kChains), clamped so it ends inside the chain. For example, with
            // kChains 6 and kChainLength 10, region 13 uses chain 1 from bone 4 on.
            const int start = std::min((r / kChains) * 2, kChainLength - window);
            std::vector<meshBone*> pool(chain.begin() + start, chain.begin() + start + window);
            const int n = last - first + 1;
            std::map<std::string, std::vector<float>> weights;
            for (meshBone* bone : pool)
                weights[bone->getName()].assign(n, 0.f);
            for (int i = 0; i < n; ++i) {
                // Each point reshuffles the six bones, and the first four get 0.4, 0.3, 0.2 and
                // 0.1. Every point's weights sum to 1 and the other two bones get 0.
                std::shuffle(pool.begin(), pool.end(), rng);
                for (int k = 0; k < 4; ++k)
                    weights[pool[k]->getName()][i] = share[k];
            }
            std::string weightText;
            // The map iterates in name order, so the weight lists come out in a fixed order.
            for (const auto& entry : weights)
                weightText += (weightText.empty() ? "\"" : ",\"") + entry.first + "\":" +
                              list(entry.second.data(), entry.second.size());
            regions += (r ? ",\"r" : "\"r") + std::to_string(r) + "\":{\"start_pt_index\":" + std::to_string(first) +
                       ",\"end_pt_index\":" + std::to_string(last) + ",\"start_index\":" + std::to_string(firstIndex) +
                       ",\"end_index\":" + std::to_string(static_cast<int>(indices.size()) - 1) + ",\"id\":" +
                       std::to_string(r) + ",\"weights\":{" + weightText + "}}";
        }
        std::string skeleton;
        for (size_t i = 0; i < depthFirst.size(); ++i) {
            const meshBone* bone = depthFirst[i];
            std::string children;
            for (const meshBone* child : bone->getChildren())
                children += (children.empty() ? "" : ",") + std::to_string(child->getTagId());
            skeleton += (i ? ",\"" : "\"") + bone->getName() + "\":{\"name\":\"" + bone->getName() +
                        "\",\"id\":" + std::to_string(bone->getTagId()) +
                        ",\"restParentMat\":" + list(glm::value_ptr(bone->getRestParentMat()), 16) +
                        ",\"localRestStartPt\":" + list(glm::value_ptr(bone->getLocalRestStartPt()), 2) +
                        ",\"localRestEndPt\":" + list(glm::value_ptr(bone->getLocalRestEndPt()), 2) +
                        ",\"children\":[" + children + "]}";
        }
        // Two clips are written: "sway" with phase 0 and "swing" with phase 1.5.
        return "{\"mesh\":{\"points\":" + list(points.data(), points.size()) + ",\"uvs\":" +
               list(uvs.data(), uvs.size()) + ",\"indices\":" + list(indices.data(), indices.size()) +
               ",\"regions\":{" + regions + "}},\"skeleton\":{" + skeleton + "},\"animation\":{" +
               clipJson("sway", 0.f) + "," + clipJson("swing", 1.5f) +
               "},\"uv_swap_items\":{},\"anchor_points_items\":{\"AnchorPoints\":[]}}";
    }
};

struct loadedPlayer {
    // holder is declared first, so it outlives character and player, which are built from it and
    // destroyed before it.
    VellixModule::JsonDataHolder holder;
    std::shared_ptr<VellixModule::Vellix> character;
    std::unique_ptr<VellixModule::VellixManager> player;

    loadedPlayer()
    {
        // The JSON text is generated once per process and shared by all four benchmarks.
        static const std::string text = rig().characterJson();
        VellixModule::LoadVellixJSONData(text, holder);
        character = std::make_shared<VellixModule::Vellix>(holder);
        player = std::make_unique<VellixModule::VellixManager>(character);
        // One animation is created for every clip name. "sway" then plays looping, which is the
        // state every benchmark starts from.
        for (const std::string& name : character->getAnimationNames())
            player->createAnimation(holder, name);
        player->setActiveAnimationName("sway");
        player->setShouldLoop(true);
        player->setIsPlaying(true);
    }
};

void runUpdates(benchmark::State& state, VellixModule::VellixManager& player)
{
    for (auto _ : state) {
        // A fixed 1/60 s step. ClobberMemory keeps the written render points from being treated as
        // unused.
        player.update(1.f / 60.f);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = kPoints;
}

void BM_RuntimePlayer_update(benchmark::State& state)
{
    loadedPlayer p;
    // Only this benchmark checks that the generated character loaded. The others assume the same
    // text loads.
    if (!p.character->isValid() || !p.player->getAnimation("sway")) {
        state.SkipWithError("the generated character did not load");
        return;
    }
    runUpdates(state, *p.player);
}
BENCHMARK(BM_RuntimePlayer_update);

void BM_RuntimePlayer_cached(benchmark::State& state)
{
    loadedPlayer p;
    // Step 1 poses every frame ahead, outside timing. The updates then read those pre-posed
    // points.
    p.player->makePointCache("sway", 1);
    p.player->setUseCachedPoints(true);
    runUpdates(state, *p.player);
}
BENCHMARK(BM_RuntimePlayer_cached);

void BM_RuntimePlayer_crossFaded(benchmark::State& state)
{
    loadedPlayer p;
    p.player->setAutoBlending(true);
    // A step this small keeps both clips in the fade for the whole run.
    p.player->autoBlendTo("swing", 1e-7f);
    runUpdates(state, *p.player);
}
BENCHMARK(BM_RuntimePlayer_crossFaded);

// The cross-fade as two separate poses and a blend of the two buffers (what
// the update did before it skinned both clips in one pass), through the
// player's public calls with the same half-frame steps: the baseline for
// crossFaded in the same run.
void BM_RuntimePlayer_crossFadedTwoPasses(benchmark::State& state)
{
    loadedPlayer p;
    // Three floats per point, the size of each posed buffer.
    const size_t floats = 3 * size_t(p.character->getNumPoints());
    std::vector<float> first(floats), second(floats);
    float time = 0.f;
    for (auto _ : state) {
        // Time advances half a frame per pass (0.5, 1, ..., 60) and then wraps to 0.
        time = time + 0.5f > kLastFrame ? 0.f : time + 0.5f;
        // Region flags are applied before each pose, so each clip is posed with its own flags.
        p.player->applyRegionFlags("sway");
        p.player->PoseVellix("sway", first.data(), time);
        p.player->applyRegionFlags("swing");
        p.player->PoseVellix("swing", second.data(), time);
        // Mixes the two posed buffers half and half into the character's render points.
        meshSkinning::blendPoints(p.character->getRenderPoints(), first.data(), second.data(), floats, 0.5f);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_RuntimePlayer_crossFadedTwoPasses);

} // namespace
