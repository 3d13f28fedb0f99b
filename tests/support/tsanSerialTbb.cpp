// Linked into ThreadSanitizer test programs whose code runs oneTBB loops.
// The packaged oneTBB is not built with the sanitizer, so the ordering its
// scheduler gives between a loop's tasks and the thread that waits for them
// is invisible, and every parallel loop would be reported as a race inside
// TBB's own headers. Held to one thread, the loops run on their caller and
// the races left to find are those between our own threads (a bake and its
// readers), whose std::thread, std::mutex and std::atomic the sanitizer sees.
// TBB's own threads still start and stop; what its uninstrumented code does
// through intercepted calls (allocation, memcmp) is not reported.

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <memory>

namespace {

class serialTbbEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
    }
    void TearDown() override { control.reset(); }

private:
    std::unique_ptr<tbb::global_control> control;
};

[[maybe_unused]] testing::Environment* const serialTbb = testing::AddGlobalTestEnvironment(new serialTbbEnvironment);

} // namespace

extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libtbb.so.12\n"; }
