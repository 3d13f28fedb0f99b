// The video window's recorder: frames stream to its writer thread, every
// write reports its end, and a cancelled or failed write leaves no file.
#include "app/dialogs/AppleVideoRecordHelper.h"
#include "platform/video/movieReader.h"
#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using WriteResult = VXVideoOutputHelper::WriteResult;

// Rows bottom first, as the module reads them back: the bottom half black,
// the top half white.
std::vector<uint8_t> halfWhiteFrame(int width, int height) {
    // 4 bytes a pixel, all zero to start. Rows from height / 2 up get white colour, and since rows
    // run bottom first, that is the top half. For 64 x 48, rows 24 to 47 are white.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int row = height / 2; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(row) * width + x) * 4];
            p[0] = p[1] = p[2] = 255;
        }
    }
    // Alpha is every fourth byte, from index 3, and is set opaque on every pixel, black ones
    // included.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return pixels;
}

// Polls writeDone every 5 ms for up to 60 seconds and returns the flag as it then stands, so a
// writer that never ends fails the assertion instead of blocking the run.
bool waitForEnd(const VXVideoOutputHelper& helper) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!helper.writeDone.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return helper.writeDone.load();
}

// Names only, in the directory iterator's order, which is unspecified. The tests compare either an
// empty list, a single name or a sorted list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Prints key=value lines for the first video stream. -count_frames makes nb_read_frames the number
// of frames actually decoded.
std::string probe(const std::string& path) {
    return vxtest::runTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                           "stream=codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 \"" +
                           path + "\"");
}

TEST(AppleVideoRecordHelper, MovieIsWrittenWhileFramesArriveAndIsUpright) {
    if (!vxtest::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    vxtest::TempDir dir;
    AppleVideoRecordHelper recorder(nullptr, nullptr);
    recorder.outputPath = dir.file("out.mov");
    recorder.exportMode = 2;
    recorder.beginFrames(0.f, 29.f);
    const std::vector<uint8_t> frame = halfWhiteFrame(64, 48);
    for (int i = 0; i < 30; ++i) {
        recorder.addFrame(64, 48, frame.data());
    }
    // The recorder's recorded peak of queued frames must stay within kMaxQueuedFrames for the 30
    // frames added.
    EXPECT_LE(recorder.peakQueuedFrames(), AppleVideoRecordHelper::kMaxQueuedFrames);
    recorder.startWriting(30.f);
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.getWriteResult(), WriteResult::kDone);
    EXPECT_EQ(recorder.writeProgress.load(), 100);
    EXPECT_EQ(recorder.framesWritten(), 30);
    recorder.freeFrames();
    // The frames are freed before the file is probed; the test expects the written movie to be
    // probed successfully after this.
    EXPECT_EQ(probe(recorder.outputPath), "codec_name=h264\nwidth=64\nheight=48\nnb_read_frames=30\n");

    movieReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(recorder.outputPath, error)) << error;
    movieFrame decoded;
    ASSERT_TRUE(reader.readFrameAt(0.0, decoded));
    // Green at column 32. Row 2 of the decoded frame is white and row 45 is black, so the
    // bottom-first input comes out upright.
    EXPECT_GT(decoded.pixels[(2 * decoded.rowBytes) + 32 * 4 + 1], 200); // top rows: white
    EXPECT_LT(decoded.pixels[(45 * decoded.rowBytes) + 32 * 4 + 1], 50); // bottom rows: black
}

TEST(AppleVideoRecordHelper, EveryWriteReportsItsEnd) {
    vxtest::TempDir dir;
    const struct {
        const char* name;
        int mode;
        std::string path;
        int frames;
        std::string failure;
    } cases[] = {
        {"no frames", 2, dir.file("none.mov"), 0, "No frames were recorded."},
        {"no path", 2, "", 3, "No output path was chosen."},
        {"unknown kind", 7, dir.file("x.mov"), 3, "Unknown export kind 7."},
        {"missing image folder", 0, dir.file("absent"), 3,
         "The output folder " + dir.file("absent") + " does not exist."},
        {"movie in a missing folder", 2, dir.file("absent/out.mov"), 3,
         "Could not create " + dir.file("absent/out.mov")},
        {"GIF in a missing folder", 1, dir.file("absent/out.gif"), 3,
         "Could not create " + dir.file("absent/out.gif")},
    };
    const std::vector<uint8_t> frame = halfWhiteFrame(16, 16);
    // Each case needs a failure result with its exact message and a stop request. All cases share
    // one folder, so an empty listing after each one shows no case left a file or folder behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::StdoutCapture quiet;
        AppleVideoRecordHelper recorder(nullptr, nullptr);
        recorder.outputPath = c.path;
        recorder.exportMode = c.mode;
        // The same calls as a successful pass, so each failure comes from the case's path, kind or
        // frame count alone.
        recorder.beginFrames(0.f, 2.f);
        for (int i = 0; i < c.frames; ++i) {
            recorder.addFrame(16, 16, frame.data()); // never blocks on a writer that gave up
        }
        recorder.startWriting(3.f);
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.getWriteResult(), WriteResult::kFailed);
        EXPECT_EQ(recorder.getWriteFailure(), c.failure);
        EXPECT_TRUE(recorder.stopRequested.load());
        recorder.freeFrames();
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
    }
}

TEST(AppleVideoRecordHelper, ImagesAndGifAreWrittenFrameByFrame) {
    vxtest::TempDir dir;
    const std::vector<uint8_t> frame = halfWhiteFrame(20, 10);
    // Mode 0 takes a folder and writes one numbered PNG a frame; mode 1 writes one GIF file. Three
    // frames give Image_00000 to Image_00002 beside out.gif, sorted because the listing order is
    // unspecified.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        AppleVideoRecordHelper recorder(nullptr, nullptr);
        recorder.outputPath = mode == 0 ? dir.path() : dir.file("out.gif");
        recorder.exportMode = mode;
        recorder.beginFrames(0.f, 2.f);
        for (int i = 0; i < 3; ++i) {
            recorder.addFrame(20, 10, frame.data());
        }
        recorder.startWriting(3.f);
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.getWriteResult(), WriteResult::kDone);
    }
    std::vector<std::string> files = filesIn(dir.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Image_00000.png", "Image_00001.png", "Image_00002.png", "out.gif"}));
}

// Cancel while the writer is encoding: it stops, is joined before anything is
// freed, and the half-written movie is gone. (Run once under AddressSanitizer:
// a frame freed under the writer would show as a use after free.)
TEST(AppleVideoRecordHelper, CancelDuringAWriteStopsItAndRemovesTheFile) {
    vxtest::TempDir dir;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const std::string path = mode == 0 ? dir.path() : dir.file("out.mov");
        AppleVideoRecordHelper recorder(nullptr, nullptr);
        recorder.outputPath = path;
        recorder.exportMode = mode;
        // A long pass of large frames fed from a second thread, so encoding is still going on when
        // the cancel comes. The producer stops adding once a stop is requested.
        recorder.beginFrames(0.f, 200.f);
        const std::vector<uint8_t> frame = halfWhiteFrame(320, 240);
        std::thread producer([&] {
            for (int i = 0; i < 200 && !recorder.stopRequested.load(); ++i) {
                recorder.addFrame(320, 240, frame.data());
            }
        });
        // Frames are written without startWriting ever being called; the cancel comes only after
        // three have reached the writer.
        while (recorder.framesWritten() < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        recorder.cancelWriting();
        // Joined: the end is reported at once.
        EXPECT_TRUE(recorder.writeDone.load());
        EXPECT_EQ(recorder.getWriteResult(), WriteResult::kCancelled);
        // The producer is joined after the cancel; the queue then holds no frames, and the folder
        // is empty after freeFrames.
        producer.join();
        EXPECT_EQ(recorder.queuedFrames(), 0u);
        recorder.freeFrames();
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{});
    }
}

// Starting a second pass with a new path ends the first without a file. writeDone stays false
// because the new pass is still open, and only b.mov is left at the end.
TEST(AppleVideoRecordHelper, ANewPassEndsTheOneBefore) {
    vxtest::TempDir dir;
    AppleVideoRecordHelper recorder(nullptr, nullptr);
    recorder.outputPath = dir.file("a.mov");
    recorder.exportMode = 2;
    recorder.beginFrames(0.f, 10.f);
    const std::vector<uint8_t> frame = halfWhiteFrame(32, 32);
    recorder.addFrame(32, 32, frame.data());
    recorder.outputPath = dir.file("b.mov");
    recorder.beginFrames(0.f, 1.f);
    EXPECT_FALSE(recorder.writeDone.load());
    recorder.addFrame(32, 32, frame.data());
    recorder.startWriting(2.f);
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.getWriteResult(), WriteResult::kDone);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"b.mov"});
}

// The first callback receives the mode given to showOutputFileDialog, and the second runs on
// showReferenceFileDialog. The other tests pass null for both.
TEST(AppleVideoRecordHelper, FileRequestsGoToTheHost) {
    std::vector<int> modes;
    int references = 0;
    AppleVideoRecordHelper recorder([&](int mode) { modes.push_back(mode); }, [&] { ++references; });
    recorder.showOutputFileDialog("", 1);
    recorder.showReferenceFileDialog();
    EXPECT_EQ(modes, std::vector<int>{1});
    EXPECT_EQ(references, 1);
}

} // namespace
