#pragma once
// Small runtime character files for the player tests, written the way the
// runtime JSON writer lays them out.
//
// The character: points (0, 0), (10, 0), (20, 0), (10, 5); one region "body"
// over all four; bone "root" (id 2) from (0, 0) to (10, 0) with child "arm"
// (id 5) from (10, 0) to (20, 0). Point 0 and 1 follow "root", point 2
// follows "arm", point 3 both at one half.

#include <glm/glm.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vellixtest {

inline std::string num(float v)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(v));
    return text;
}

inline std::string numbers(const std::vector<float>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + num(values[i]);
    return out + "]";
}

// The arm's end at frame f of the clip "wave": it turns 9 degrees a frame
// about its start (10, 0).
inline glm::vec2 waveArmEnd(int frame)
{
    const float a = glm::radians(9.f * static_cast<float>(frame));
    return glm::vec2(10.f + 10.f * std::cos(a), 10.f * std::sin(a));
}

struct clipFrame {
    glm::vec2 armEnd{20.f, 0.f};
    bool uvWarp = false;
    glm::vec2 localOffset{0.f}, globalOffset{0.f}, scale{1.f};
    float opacity = 100.f;
    std::vector<float> postDisplacements;  // x, y per region point; none when empty
};

// One clip member over frames [first, last].
inline std::string clipJson(const std::string& name, int first, int last,
                            const std::function<clipFrame(int)>& frameAt, bool withOpacities = true)
{
    std::string bones, meshes, swaps, opacities;
    for (int f = first; f <= last; ++f) {
        const clipFrame c = frameAt(f);
        const std::string key = "\"" + std::to_string(f) + "\":";
        const std::string sep = f == first ? "" : ",";
        bones += sep + key + "{\"root\":{\"start_pt\":[0.0000,0.0000],\"end_pt\":[10.0000,0.0000]},\"arm\":{"
                 "\"start_pt\":[10.0000,0.0000],\"end_pt\":" + numbers({c.armEnd.x, c.armEnd.y}) + "}}";
        meshes += sep + key + "{\"body\":{\"use_dq\":true,\"use_local_displacements\":false,"
                  "\"use_post_displacements\":" + (c.postDisplacements.empty() ? "false" : "true") +
                  (c.postDisplacements.empty() ? "" : ",\"post_displacements\":" + numbers(c.postDisplacements)) + "}}";
        swaps += sep + key + "{\"body\":{\"local_offset\":" + numbers({c.localOffset.x, c.localOffset.y}) +
                 ",\"global_offset\":" + numbers({c.globalOffset.x, c.globalOffset.y}) +
                 ",\"scale\":" + numbers({c.uvWarp ? c.scale.x : -1.f, c.uvWarp ? c.scale.y : -1.f}) +
                 ",\"enabled\":" + (c.uvWarp ? "true" : "false") + "}}";
        opacities += sep + key + "{\"body\":{\"opacity\":" + num(c.opacity) + "}}";
    }
    return "\"" + name + "\":{\"bones\":{" + bones + "},\"meshes\":{" + meshes + "},\"uv_swaps\":{" + swaps + "}" +
           (withOpacities ? ",\"mesh_opacities\":{" + opacities + "}" : "") + "}";
}

inline std::string characterJson(const std::string& clips, const std::string& extra = std::string())
{
    return std::string(R"({"mesh":{"points":[0.0000,0.0000,10.0000,0.0000,20.0000,0.0000,10.0000,5.0000],)"
                       R"("uvs":[0.0000,0.0000,0.5000,0.0000,1.0000,0.0000,0.5000,1.0000],"indices":[0,1,3,1,2,3],)"
                       R"("regions":{"body":{"start_pt_index":0,"end_pt_index":3,"start_index":0,"end_index":5,"id":1,)"
                       R"("weights":{"arm":[0.0000,0.0000,1.0000,0.5000],"root":[1.0000,1.0000,0.0000,0.5000]}}}},)"
                       R"("skeleton":{"root":{"name":"root","id":2,"restParentMat":[1.0000,0.0000,0.0000,0.0000,)"
                       R"(0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000],)"
                       R"("localRestStartPt":[0.0000,0.0000],"localRestEndPt":[10.0000,0.0000],"children":[5]},)"
                       R"("arm":{"name":"arm","id":5,"restParentMat":[1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,)"
                       R"(0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,10.0000,0.0000,0.0000,1.0000],)"
                       R"("localRestStartPt":[0.0000,0.0000],"localRestEndPt":[10.0000,0.0000],"children":[]}},)"
                       R"("animation":{)") +
           clips + "}" + extra + "}";
}

// "wave": frames 0 to 10, the arm turning, a UV warp whose local offset is
// (frame, 0) and opacity 10 * frame.
inline std::string waveClip(const std::string& name = "wave", int last = 10)
{
    return clipJson(name, 0, last, [](int f) {
        clipFrame c;
        c.armEnd = waveArmEnd(f);
        c.uvWarp = true;
        c.localOffset = glm::vec2(static_cast<float>(f), 0.f);
        c.opacity = 10.f * static_cast<float>(f);
        return c;
    });
}

} // namespace vellixtest
