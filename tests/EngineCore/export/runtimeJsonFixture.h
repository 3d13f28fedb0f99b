#pragma once
// A small runtime character file, written by hand in the exporter's form
// (compact, four decimals): six points in two regions ("body" tag 1, "head"
// tag -1), two bones, the clips "walk" (frames -1 to 1), "idle" (frame 0 only)
// and "empty" (no frames), one swap item and one anchor point. The point
// 0.1235 is a coordinate the exporter rounded from 0.12345.

#include "tests/EngineCore/export/exportTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtimefixture {

inline const std::string& characterJson()
{
    static const std::string text =
        R"json({"mesh":{"points":[0.0000,0.0000,10.0000,0.0000,0.1235,-5.5000,0.0000,10.0000,10.0000,10.0000,5.0000,20.0000],"uvs":[0.0000,0.0000,1.0000,0.0000,0.5000,0.5000,0.0000,1.0000,1.0000,1.0000,0.5000,0.2500],"indices":[0,1,2,3,4,5],"regions":{"body":{"start_pt_index":0,"end_pt_index":2,"start_index":0,"end_index":2,"id":1,"weights":{"root":[1.0000,1.0000,1.0000]}},"head":{"start_pt_index":3,"end_pt_index":5,"start_index":3,"end_index":5,"id":-1,"weights":{"root":[0.2500,0.5000,0.0000],"neck":[0.7500,0.5000,1.0000]}}}},"skeleton":{"root":{"name":"root","id":0,"restParentMat":[1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000],"localRestStartPt":[0.0000,0.0000],"localRestEndPt":[0.0000,10.0000],"children":[1]},"neck":{"name":"neck","id":1,"restParentMat":[1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,10.0000,0.0000,1.0000],"localRestStartPt":[0.0000,10.0000],"localRestEndPt":[0.0000,20.0000],"children":[]}},"animation":{"walk":{"bones":{"-1":{"root":{"start_pt":[0.0000,0.0000],"end_pt":[0.0000,10.0000]},"neck":{"start_pt":[0.0000,10.0000],"end_pt":[0.0000,20.0000]}},"0":{"root":{"start_pt":[0.0000,0.0000],"end_pt":[1.0000,9.9500]},"neck":{"start_pt":[1.0000,9.9500],"end_pt":[2.0000,19.9000]}},"1":{"root":{"start_pt":[0.0000,0.0000],"end_pt":[2.0000,9.8000]},"neck":{"start_pt":[2.0000,9.8000],"end_pt":[4.0000,19.6000]}}},"meshes":{"-1":{"body":{"use_dq":true,"use_local_displacements":true,"use_post_displacements":false,"local_displacements":[0.1000,0.0000,0.2000,0.0000,0.3000,-0.0000]},"head":{"use_dq":false,"use_local_displacements":false,"use_post_displacements":false}},"0":{"body":{"use_dq":true,"use_local_displacements":true,"use_post_displacements":true,"local_displacements":[0.0000,0.0000,0.0000,0.0000,0.0000,0.0000],"post_displacements":[1.0000,1.0000,1.0000,1.0000,1.0000,1.0000]},"head":{"use_dq":false,"use_local_displacements":false,"use_post_displacements":false}},"1":{"body":{"use_dq":true,"use_local_displacements":false,"use_post_displacements":false},"head":{"use_dq":false,"use_local_displacements":false,"use_post_displacements":true,"post_displacements":[-2.5000,0.0000,0.0000,0.0000,0.0000,3.3333]}}},"uv_swaps":{"-1":{"body":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[-1.0000,-1.0000],"enabled":false},"head":{"local_offset":[0.1000,0.2000],"global_offset":[0.3000,0.4000],"scale":[1.0000,1.0000],"enabled":true}},"0":{"body":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[0.5000,0.0000],"enabled":false},"head":{"local_offset":[0.1000,0.2000],"global_offset":[0.3000,0.4000],"scale":[1.0000,1.0000],"enabled":true}},"1":{"body":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[0.0000,0.0000],"enabled":false},"head":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[0.5000,2.0000],"enabled":true}}},"mesh_opacities":{"-1":{"body":{"opacity":100.0000},"head":{"opacity":0.0000}},"0":{"body":{"opacity":50.5000},"head":{"opacity":12.3457}},"1":{"body":{"opacity":100.0000},"head":{"opacity":100.0000}}}},"idle":{"bones":{"0":{"root":{"start_pt":[0.0000,0.0000],"end_pt":[0.0000,10.0000]},"neck":{"start_pt":[0.0000,10.0000],"end_pt":[0.0000,20.0000]}}},"meshes":{"0":{"body":{"use_dq":true,"use_local_displacements":false,"use_post_displacements":false},"head":{"use_dq":false,"use_local_displacements":false,"use_post_displacements":false}}},"uv_swaps":{"0":{"body":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[-1.0000,-1.0000],"enabled":false},"head":{"local_offset":[0.0000,0.0000],"global_offset":[0.0000,0.0000],"scale":[-1.0000,-1.0000],"enabled":false}}},"mesh_opacities":{"0":{"body":{"opacity":100.0000},"head":{"opacity":100.0000}}}},"empty":{"bones":{},"meshes":{},"uv_swaps":{},"mesh_opacities":{}}},"uv_swap_items":{"head":[{"local_offset":[0.0000,0.0000],"global_offset":[0.2500,0.0000],"scale":[1.0000,1.0000],"tag":3},{"local_offset":[0.1000,0.1000],"global_offset":[0.5000,0.0000],"scale":[0.5000,0.5000],"tag":7}]},"anchor_points_items":{"AnchorPoints":[{"point":[5.0000,2.0000],"anim_clip_name":"walk"}]}})json";
    return text;
}

// The fixture file in the folder; its path.
inline std::string writeCharacterJson(const vxtest::TempDir& dir, const std::string& text = characterJson())
{
    const std::string path = dir.file("hero_character_data.json");
    EXPECT_TRUE(vxtest::writeFile(path, text));
    return path;
}

// The fixture with one piece of text replaced (which must occur in it).
inline std::string replaced(const std::string& what, const std::string& with)
{
    std::string text = characterJson();
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The system interpreter, which the python3-flatbuffers and python3-msgpack
// packages install into (the first python3 on PATH may be another one).
inline const char* systemPython() { return "/usr/bin/python3"; }

// True when the system interpreter can import the module.
inline bool havePythonModule(const std::string& module)
{
    return vxtest::runQuietly(std::string(systemPython()) + " -c 'import " + module + "'");
}

// The output of one of the test folder's Python readers run on the arguments
// (each quoted).
inline std::string runPythonReader(const std::string& script, const std::vector<std::string>& arguments)
{
    std::string command = std::string(systemPython()) + " " + exporttest::quoted(std::string(VX_TEST_DATA_DIR) + "/" + script);
    for (const std::string& a : arguments) command += " " + exporttest::quoted(a);
    return exporttest::runTool(command);
}


} // namespace runtimefixture
