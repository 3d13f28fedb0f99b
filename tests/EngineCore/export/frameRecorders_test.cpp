#include "EngineCore/export/frameRecorders.h"

#include "tests/EngineCore/export/exportTestSupport.h"
#include "tests/support/pngTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <utility>

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// Records every report and asks to stop once `stopAfter` frames are written.
class progressLog : public recordProgressReceiver {
public:
    explicit progressLog(int stopAfterIn = -1) : stopAfter(stopAfterIn) {}
    bool shouldStopRecord() override { return stopAfter >= 0 && ++asked > stopAfter - 1; }
    void recordProgress(int percent, bool done) override { reports.emplace_back(percent, done); }

    int stopAfter;
    int asked = 0;
    std::vector<std::pair<int, bool>> reports;
};

// Opaque frames, each a different colour with a diagonal stripe so a crop
// that lands one pixel off or upside down does not match.
recordFrameList numberedFrames(int count, int w, int h)
{
    recordFrameList frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(makeFrame(w, h, [i](int x, int y) -> rgba {
            if (x == y) {
                return {255, 255, 255, 255};
            }
            if (y < 3) {
                return {0, 0, 0, 255}; // marks the frame's top
            }
            return {static_cast<unsigned char>(40 * i), static_cast<unsigned char>(200 - 30 * i),
                    static_cast<unsigned char>(x * 2), 255};
        }));
    }
    return frames;
}

// Straight-alpha RGBA through libpng, top row first.
std::vector<rgba> readPNG(const std::string& path, int& w, int& h)
{
    std::vector<rgba> pixels;
    for (const vxtest::straightPixel& p : vxtest::libpngReadRGBA(path, w, h)) {
        pixels.push_back({p.r, p.g, p.b, p.a});
    }
    return pixels;
}

// "codec width height pix_fmt primaries transfer matrix frames" of the first
// video stream, and its frame times.
std::string probeStream(const std::string& path)
{
    return runTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,width,height,pix_fmt,color_primaries,color_transfer,color_space,nb_read_frames "
                   "-of default=noprint_wrappers=1 " +
                   quoted(path));
}

std::vector<double> probeFrameTimes(const std::string& path)
{
    // One "time," line per frame; side data may add empty fields and lines.
    std::istringstream text(runTool("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
                                    "-of csv=p=0 " +
                                    quoted(path)));
    std::vector<double> times;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line[0] != ',') {
            times.push_back(std::stod(line));
        }
    }
    return times;
}

size_t countFiles(const std::string& folder)
{
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

} // namespace

TEST(recordSpriteSheet, FirstRowLiesAtTheBottomAndCropsMatchTheFrames)
{
    if (!haveTool("compare") || !haveTool("identify")) {
        GTEST_SKIP() << "ImageMagick not installed";
    }
    vxtest::TempDir dir;
    const recordFrameList frames = numberedFrames(5, 64, 64);
    const std::string sheet = dir.file("sheet.png");
    progressLog log;
    ASSERT_TRUE(recordSpriteSheet(frames, 64, 64, 3, false, sheet, 2.0f, &log));
    EXPECT_EQ(runTool("identify -format '%w %h' " + quoted(sheet)), "204 136");
    ASSERT_TRUE(recordPNGSequence(frames, 0, 0, dir.path(), nullptr));

    // Cells are drawn at x = 2, 70, 138 and, measured up from the bottom,
    // y = 2 for frames 0-2 and y = 70 for frames 3-4: from the top that is
    // row 70 and row 2.
    const int left[] = {2, 70, 138, 2, 70};
    const int top[] = {70, 70, 70, 2, 2};
    for (int i = 0; i < 5; ++i) {
        const std::string crop = quoted(sheet + "[64x64+" + std::to_string(left[i]) + "+" + std::to_string(top[i]) +
                                        "]");
        char name[32];
        std::snprintf(name, sizeof(name), "Image_%05d.png", i);
        EXPECT_EQ(runTool("compare -metric AE " + crop + " " + quoted(dir.file(name)) + " null:"), "0")
            << "frame " << i;
    }
    // The padding and the empty sixth cell stay transparent.
    EXPECT_EQ(runTool("convert " + quoted(sheet) + " -format '%[fx:p{0,0}.a] %[fx:p{170,30}.a]' info:"), "0 0");
    ASSERT_EQ(log.reports.size(), 5u);
    EXPECT_EQ(log.reports.back(), std::make_pair(80, true));
}

TEST(recordSpriteSheet, PowerOfTwoSheetWrapsAtItsWiderRows)
{
    recordFrameList frames;
    for (int i = 0; i < 7; ++i) {
        frames.push_back(solidFrame(60, 60, {static_cast<unsigned char>(30 * (i + 1)), 0, 0, 255}));
    }
    vxtest::TempDir dir;
    ASSERT_TRUE(recordSpriteSheet(frames, 60, 60, 3, false, dir.file("plain.png"), 0.0f, nullptr));
    ASSERT_TRUE(recordSpriteSheet(frames, 60, 60, 3, true, dir.file("pow2.png"), 0.0f, nullptr));

    int w = 0, h = 0;
    readPNG(dir.file("plain.png"), w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(180, 180));
    const std::vector<rgba> pixels = readPNG(dir.file("pow2.png"), w, h);
    ASSERT_EQ(std::make_pair(w, h), std::make_pair(256, 256));
    // Four frames a row: frames 0-3 in the bottom row, 4-6 above them.
    for (int i = 0; i < 7; ++i) {
        const int cx = (i % 4) * 60 + 30;
        const int cy = 256 - ((i / 4) * 60 + 30);
        EXPECT_EQ(pixels[static_cast<size_t>(cy * 256 + cx)], (rgba{static_cast<unsigned char>(30 * (i + 1)), 0, 0, 255}))
            << "frame " << i;
    }
    EXPECT_EQ(pixels[static_cast<size_t>(10 * 256 + 10)][3], 0); // above the second row
}

TEST(recordSpriteSheet, FramesAreScaledIntoTheirCells)
{
    // A 2 x 1 frame, red then blue, into a 16 x 8 cell with padding 1.
    const recordFrameList frames = {makeFrame(2, 1, [](int x, int) -> rgba {
        return x == 0 ? rgba{255, 0, 0, 255} : rgba{0, 0, 255, 255};
    })};
    vxtest::TempDir dir;
    ASSERT_TRUE(recordSpriteSheet(frames, 16, 8, 1, false, dir.file("s.png"), 1.0f, nullptr));
    int w = 0, h = 0;
    const std::vector<rgba> pixels = readPNG(dir.file("s.png"), w, h);
    ASSERT_EQ(std::make_pair(w, h), std::make_pair(18, 10));
    EXPECT_EQ(pixels[5 * 18 + 2], (rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels[5 * 18 + 15], (rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixels[5 * 18 + 0][3], 0);  // padding
    EXPECT_EQ(pixels[0 * 18 + 8][3], 0);  // padding above the cell
    EXPECT_EQ(pixels[8 * 18 + 8][3], 255); // last row of the cell
}

TEST(recordPNGSequence, NamesFilesWithFiveDigitIndicesAndReportsProgress)
{
    vxtest::TempDir dir;
    progressLog log;
    ASSERT_TRUE(recordPNGSequence(numberedFrames(10, 8, 6), 99, 99, dir.path(), &log));
    EXPECT_EQ(countFiles(dir.path()), 10u);
    int w = 0, h = 0;
    const std::vector<rgba> tenth = readPNG(dir.file("Image_00009.png"), w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(8, 6));
    ASSERT_FALSE(tenth.empty());
    EXPECT_EQ(tenth[5 * 8 + 1], (rgba{static_cast<unsigned char>(40 * 9), static_cast<unsigned char>(200 - 270), 2, 255}));

    ASSERT_EQ(log.reports.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(log.reports[static_cast<size_t>(i)], std::make_pair(i * 10, i == 9));
    }
}

TEST(frameRecorders, EmptyFrameListReportsNothingAndLeavesAnEmptyGif)
{
    vxtest::TempDir dir;
    progressLog log;
    fs::create_directory(dir.file("seq"));
    EXPECT_TRUE(recordPNGSequence({}, 0, 0, dir.file("seq"), &log));
    EXPECT_EQ(countFiles(dir.file("seq")), 0u);
    ASSERT_TRUE(recordGif({}, 10, 10, false, dir.file("empty.gif"), &log));
    // Head (13), global table (6), looping block (19), trailer: giflib's
    // DGifSlurp refuses a file without images, so only open it.
    const std::vector<unsigned char> bytes = vxtest::readBytes(dir.file("empty.gif"));
    ASSERT_EQ(bytes.size(), 39u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), 0x3B);
    int error = 0;
    GifFileType* head = DGifOpenFileName(dir.file("empty.gif").c_str(), &error);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->SWidth, 10);
    DGifCloseFile(head, &error);
    EXPECT_TRUE(log.reports.empty());
}

TEST(recordGif, WritesEveryFrameAndRefusesFramesOfAnotherSize)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("anim.gif");
    ASSERT_TRUE(recordGif(numberedFrames(3, 40, 30), 40, 30, true, path, nullptr));
    gifFile gif = slurpGif(path);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->ImageCount, 3);

    vxtest::StdoutCapture out;
    EXPECT_FALSE(recordGif(numberedFrames(2, 20, 30), 40, 30, false, path, nullptr));
    EXPECT_TRUE(out.contains("does not fit"));
    EXPECT_FALSE(fs::exists(path)); // the old file was replaced by nothing half-written
}

TEST(recordQuickTimeMovie, WritesH264At60FramesASecondWithEvenPaddedSize)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg")) {
        GTEST_SKIP() << "ffprobe/ffmpeg not installed";
    }
    recordFrameList frames;
    for (int i = 0; i < 12; ++i) {
        // Odd size: the encoder needs one more column and row of edge colour.
        frames.push_back(makeFrame(65, 49, [i](int x, int) -> rgba {
            return x < 32 ? rgba{255, 0, 0, 255} : rgba{0, 0, 255, 255};
        }));
    }
    vxtest::TempDir dir;
    const std::string path = dir.file("movie.mov");
    progressLog log;
    ASSERT_TRUE(recordQuickTimeMovie(frames, 65, 49, path, &log));
    // The recorder returns once the file is complete.
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(countFiles(dir.path()), 1u);

    EXPECT_EQ(probeStream(path), "codec_name=h264\nwidth=66\nheight=50\npix_fmt=yuv420p\ncolor_space=bt709\n"
                                 "color_transfer=bt709\ncolor_primaries=bt709\nnb_read_frames=12\n");
    const std::vector<double> times = probeFrameTimes(path);
    ASSERT_EQ(times.size(), 12u);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], static_cast<double>(i) / 60.0, 1e-4) << "frame " << i;
    }
    ASSERT_EQ(log.reports.size(), 12u);
    EXPECT_EQ(log.reports.back(), std::make_pair(91, true));

    // First frame as RGB: red on the left, blue on the right up to the padded
    // last column and row.
    const std::string raw = dir.file("frame.rgb");
    runTool("ffmpeg -v error -i " + quoted(path) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + quoted(raw));
    const std::vector<unsigned char> rgb = vxtest::readBytes(raw);
    ASSERT_EQ(rgb.size(), 66u * 50u * 3u);
    auto near = [&](int x, int y, int r, int g, int b) {
        const unsigned char* p = rgb.data() + (static_cast<size_t>(y) * 66 + static_cast<size_t>(x)) * 3;
        return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
    };
    EXPECT_TRUE(near(8, 20, 255, 0, 0));
    EXPECT_TRUE(near(50, 20, 0, 0, 255));
    EXPECT_TRUE(near(65, 49, 0, 0, 255));
}

// The export windows run the recorders on a worker thread; a stop request
// after the first frame completes every output with just that frame.
TEST(frameRecorders, StopAfterTheFirstFrameLeavesOneFrameInEveryOutput)
{
    vxtest::TempDir dir;
    const recordFrameList frames = numberedFrames(4, 32, 32);
    fs::create_directory(dir.file("seq"));
    struct outcome {
        bool ok = false;
        std::vector<std::pair<int, bool>> reports;
    } sheet, sequence, gif, movie;
    auto run = [](outcome& o, const std::function<bool(recordProgressReceiver*)>& record) {
        progressLog log(1);
        std::thread worker([&] { o.ok = record(&log); });
        worker.join();
        o.reports = log.reports;
    };
    run(sheet, [&](recordProgressReceiver* p) {
        return recordSpriteSheet(frames, 32, 32, 4, false, dir.file("sheet.png"), 0.0f, p);
    });
    run(sequence, [&](recordProgressReceiver* p) { return recordPNGSequence(frames, 32, 32, dir.file("seq"), p); });
    run(gif, [&](recordProgressReceiver* p) { return recordGif(frames, 32, 32, true, dir.file("a.gif"), p); });
    run(movie, [&](recordProgressReceiver* p) { return recordQuickTimeMovie(frames, 32, 32, dir.file("m.mov"), p); });

    for (const outcome* o : {&sheet, &sequence, &gif, &movie}) {
        EXPECT_TRUE(o->ok);
        EXPECT_TRUE(o->reports.empty()); // the stopped frame is not reported
    }
    int w = 0, h = 0;
    const std::vector<rgba> pixels = readPNG(dir.file("sheet.png"), w, h);
    ASSERT_EQ(std::make_pair(w, h), std::make_pair(128, 32));
    EXPECT_EQ(pixels[static_cast<size_t>(16 * 128 + 20)][3], 255); // frame 0
    EXPECT_EQ(pixels[static_cast<size_t>(16 * 128 + 40)][3], 0);   // nothing in the second cell
    EXPECT_EQ(countFiles(dir.file("seq")), 1u);
    gifFile decoded = slurpGif(dir.file("a.gif"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->ImageCount, 1);
    if (!haveTool("ffprobe")) {
        GTEST_SKIP() << "ffprobe not installed";
    }
    EXPECT_NE(probeStream(dir.file("m.mov")).find("nb_read_frames=1\n"), std::string::npos);
}

// Each recorder runs in a child process whose files may not grow past 4 KB,
// so every write beyond that fails (EFBIG). The child's exit status is 0
// when the recorder returned false and left no output file.
TEST(frameRecorders, WriteFailuresAreReportedAndLeaveNoFile)
{
    const recordFrameList frames = {makeFrame(96, 96, [](int x, int y) -> rgba {
        const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729);
        return {static_cast<unsigned char>(v * 13), static_cast<unsigned char>(v >> 3), static_cast<unsigned char>(v >> 7),
                255};
    })};
    vxtest::TempDir dir;
    const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
        {"sheet.png", [&] { return recordSpriteSheet(frames, 96, 96, 1, false, dir.file("sheet.png"), 0.0f, nullptr); }},
        {"Image_00000.png", [&] { return recordPNGSequence(frames, 0, 0, dir.path(), nullptr); }},
        {"anim.gif", [&] { return recordGif(frames, 96, 96, false, dir.file("anim.gif"), nullptr); }},
        {"movie.mov", [&] {
             recordFrameList many(30, frames[0]);
             return recordQuickTimeMovie(many, 96, 96, dir.file("movie.mov"), nullptr);
         }},
    };
    for (const auto& [name, record] : cases) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout); // the expected error lines
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool ok = record();
            _exit((ok ? 1 : 0) | (fs::exists(dir.file(name)) ? 2 : 0));
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": 1 = reported success, 2 = file left behind";
    }
    EXPECT_EQ(countFiles(dir.path()), 0u); // no temporary files either
}

TEST(frameRecorders, UnwritableDestinationFailsEveryRecorder)
{
    vxtest::TempDir dir;
    const std::string missing = dir.file("no/such/folder");
    const recordFrameList frames = numberedFrames(1, 8, 8);
    vxtest::StdoutCapture out;
    EXPECT_FALSE(recordSpriteSheet(frames, 8, 8, 1, false, missing + "/s.png", 0.0f, nullptr));
    EXPECT_FALSE(recordPNGSequence(frames, 8, 8, missing, nullptr));
    EXPECT_FALSE(recordGif(frames, 8, 8, false, missing + "/a.gif", nullptr));
    EXPECT_FALSE(recordQuickTimeMovie(frames, 8, 8, missing + "/m.mov", nullptr));
    const std::string text = out.text();
    EXPECT_NE(text.find("ERROR! writeApplePNG()"), std::string::npos);
    EXPECT_NE(text.find("ERROR! openGifAnimation()"), std::string::npos);
    EXPECT_NE(text.find("ERROR! movieWriter"), std::string::npos);
}
