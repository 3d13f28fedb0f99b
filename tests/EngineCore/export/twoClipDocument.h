#pragma once
// The open document the document-export tests start from: the document
// fixture's small rig with the clips "walk" (frames 0 to 4, current) and
// "idle" (frames -1 to 1).

#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/documentFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace exporttest {

inline void fillTwoClipDocument()
{
    using namespace EngineAppUtilities;
    docfixture::fillState(4, 2, 3, 3, 2, 1, 3);
    std::vector<meshAnimClip>& clips = getAnimClips();
    clips.clear();
    clips.emplace_back("walk", 0, 4);
    clips.emplace_back("idle", -1, 1);
    ASSERT_TRUE(setCurrentClip("walk"));
}

} // namespace exporttest
