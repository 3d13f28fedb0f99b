// Saves killed at random moments by a signal that cannot be caught: a child
// process saves the project over and over until it is killed, then the test
// opens the project as the program would.
#include "EngineCore/document/projectFiles.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/fileio/atomicFile.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/support/testSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

using namespace EngineAppUtilities;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void saveUntilKilled(const std::string& folder)
{
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    for (;;) {
        getAnimClips().front().end_time += 1;
        setDocumentModified(true);
        saveProject(folder);
    }
}

} // namespace

// Whatever the moment of the kill, the project opens, once opened the newest
// change of its archive is its document (a save killed between replacing the
// document and recording it is recorded then), and nothing the writes left
// behind stays.
TEST(projectFilesKill, SavesKilledAtRandomMomentsLeaveAnOpenableProjectWithItsHistory)
{
    vxtest::TempDir dir;
    resetDocumentState();
    {
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(createProject(dir.path(), ""));
        docfixture::fillState(8, 4, 4, 6, 6, 3, 8);
        setProjectFolder(dir.path());
        setLastSavedCharacterFile(getCharacterFilePath(dir.path()));
        setDocumentModified(true);
        ASSERT_TRUE(saveProject(dir.path()));
    }
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMicroseconds(1000, 60000);
    const int kills = 30;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        // the child has none of this process's threads: nothing of theirs may be pending
        finishArchiveReads();
        std::fflush(stdout);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveUntilKilled(dir.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        resetDocumentState();
        std::string clip = "default";
        bool loaded = false;
        {
            vxtest::StdoutCapture quiet;
            loaded = loadProject(dir.path(), false, clip);
            finishArchiveReads();
        }
        ASSERT_TRUE(loaded);
        VersionArchiver::archiverDoc archive;
        ASSERT_TRUE(archive.readFile(getCharacterArchivePath(dir.path())));
        const size_t changes = archive.getChangeDates().size();
        ASSERT_GT(changes, 0u);
        EXPECT_TRUE(archive.getChangeData(int(changes - 1)) == readFileToString(getCharacterFilePath(dir.path())));
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(isTemporaryBesideName(name) || name == "tmp.qdf") << name;
        }
    }
    resetDocumentState();
}
