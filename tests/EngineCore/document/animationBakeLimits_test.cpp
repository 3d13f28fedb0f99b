// The bake refuses a frame range it cannot hold and survives running out of
// memory for one, on the calling thread and on a queued bake's own thread.

#include "EngineCore/animation/meshAnimClip.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "tests/EngineCore/document/bakeTestRig.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>

using baketest::character;
using baketest::rigShape;

namespace {

bool bake(character& c, int32_t start, int32_t end, bool synchronous)
{
    return bakeAnimationCaches(start, end, &c.boneCache, &c.boneMotors, &c.displacementCache, &c.uvWarpCache,
                               &c.opacityCache, &c.deformMotors, &c.uvMotors, &c.warpMotors, &c.opacityMotors,
                               &c.forceFields, c.root, c.composition.getBonesMap(), c.composition.getRegionsMap(),
                               synchronous);
}

bool waitForBakes()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (meshBoneUtil::isComputingCache() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !meshBoneUtil::isComputingCache();
}

// Every cache empty: no frame of an earlier bake left behind.
bool cachesEmpty(character& c)
{
    return c.boneCache.getCacheTable().empty() && c.displacementCache.getCacheTable().empty() &&
           c.uvWarpCache.getCacheTable().empty() && c.opacityCache.getCacheTable().empty() &&
           !c.boneCache.isFrameReady(0);
}

// The address space this process uses now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// In a child process whose address space is capped a little above what it
// uses, four frame tables of four million frames do not fit: each step that
// goes wrong exits with its own code.
void bakeUnderMemoryCap()
{
    character c{rigShape{}};
    const rlim_t cap = addressSpaceInUse() + (rlim_t(160) << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(10);
    const int32_t last = int32_t(meshAnimClip::kMaxFrames) - 1;
    if (bake(c, 0, last, true))
        _exit(11);
    if (meshBoneUtil::getBakeError().find("not enough memory") == std::string::npos)
        _exit(12);
    if (!cachesEmpty(c))
        _exit(13);
    if (!bake(c, 0, last, false) || !waitForBakes())
        _exit(14);
    if (meshBoneUtil::getBakeError().find("not enough memory") == std::string::npos || !cachesEmpty(c))
        _exit(15);
    // the bake set is still usable
    if (!bake(c, 0, 3, true) || !c.boneCache.isFrameReady(3))
        _exit(16);
    _exit(0);
}

} // namespace

TEST(bakeAnimationCachesLimits, RangesPastTheClipBoundsAreRefusedWithoutAllocating)
{
    character c{rigShape{}};
    const int64_t reach = meshAnimClip::kMaxFrames;
    struct range {
        int32_t start, end;
    };
    // too many frames, and short ranges whose frame counter would overflow
    for (const range r : {range{0, INT32_MAX}, range{-5, int32_t(reach)}, range{INT32_MAX - 1, INT32_MAX},
                          range{INT32_MIN, INT32_MIN + 1}}) {
        SCOPED_TRACE(std::to_string(r.start) + " to " + std::to_string(r.end));
        ASSERT_TRUE(bake(c, 0, 3, true));
        EXPECT_TRUE(meshBoneUtil::getBakeError().empty());
        EXPECT_FALSE(bake(c, r.start, r.end, true));
        EXPECT_NE(meshBoneUtil::getBakeError().find("frames a bake may hold"), std::string::npos);
        EXPECT_TRUE(cachesEmpty(c));

        ASSERT_TRUE(bake(c, 0, 3, true));
        EXPECT_TRUE(bake(c, r.start, r.end, false)); // queued: reported when over
        ASSERT_TRUE(waitForBakes());
        EXPECT_NE(meshBoneUtil::getBakeError().find("frames a bake may hold"), std::string::npos);
        EXPECT_TRUE(cachesEmpty(c));
    }
    // a refused bake leaves the bake set usable
    EXPECT_TRUE(bake(c, 0, 3, true));
    EXPECT_TRUE(c.boneCache.isFrameReady(3));
}

TEST(bakeAnimationCachesLimits, RunningOutOfMemoryFailsTheBakeInsteadOfEndingTheProgram)
{
    EXPECT_EXIT(bakeUnderMemoryCap(), ::testing::ExitedWithCode(0), "");
}
