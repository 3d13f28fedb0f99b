// libFuzzer target for the rig template reader: each input is a template file.
// A template that reads is written out again and its bone tree released.

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneTemplate.h"
#include "tests/fuzz/fuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceStdout();
    const std::string& path = vxfuzz::scratchPath("rig.vlxRig");
    if (!vxfuzz::writeScratch(path, data, size)) return 0;
    meshBoneTemplate rig;
    if (rig.readFromFile(path)) {
        rig.writeToFile(path);
        if (meshBone* root = rig.getRoot()) {
            root->deleteChildren();
            delete root;
        }
    }
    return 0;
}
