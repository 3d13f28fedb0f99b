// What the runtime player's loader may spend on a file: crafted files (many
// long clips, zips that inflate to dense or empty text, files over the size
// limit) are refused within a fixed budget, and legal files load within a
// small multiple of their text. Each load runs in a forked child, whose peak
// resident memory is measured from the parent.

#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixAnimation.h"
#include "EngineCore/export/VellixManager.h"
#include "tests/EngineCore/export/runtimeJsonFixture.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace VellixModule;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

struct childRun {
    bool passed = false;   // the child's checks held
    double peakMiB = 0.0;  // its peak resident memory above what it started with
};

// The address space (first) or resident memory (second field) now, in MiB.
double statmMiB(int field)
{
    std::unique_ptr<FILE, int (*)(FILE*)> statm(std::fopen("/proc/self/statm", "r"), &std::fclose);
    unsigned long size = 0, resident = 0;
    if (!statm || std::fscanf(statm.get(), "%lu %lu", &size, &resident) != 2)
        return 0.0;
    return double(field == 0 ? size : resident) * double(sysconf(_SC_PAGESIZE)) / kMiB;
}
double addressSpaceMiB() { return statmMiB(0); }
double residentMiB() { return statmMiB(1); }

// Runs check in a forked child, which reports through a pipe whether it held
// and how far its peak resident memory rose above what it started with (the
// pages it shares with this process included, so they are not counted).
childRun inChild(const std::function<bool()>& check)
{
    std::cout.flush();
    std::cerr.flush();
    int fds[2];
    childRun run;
    if (pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A loader that ignores its limits fails here instead of taking the
        // machine's memory.
        const rlim_t cap = rlim_t(addressSpaceMiB() + 1536.0) << 20;
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        const double start = residentMiB();
        bool ok = false;
        try {
            ok = check();
        } catch (...) {
            ok = false;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const childRun result{ok, double(usage.ru_maxrss) * 1024.0 / kMiB - start};
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    childRun received;
    const bool read = pid > 0 && ::read(fds[0], &received, sizeof received) == ssize_t(sizeof received);
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (read && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run = received;
    return run;
}

// A zip archive whose one entry is `pieces` copies of `piece` between
// `head` and `tail`, written as it deflates (the text is never held whole).
void writeZip(const std::string& path, const std::string& head, const std::string& piece, size_t pieces,
              const std::string& tail)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, "c_character_data.json", &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 1, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, head.data(), unsigned(head.size())), ZIP_OK);
    std::string block;
    const size_t perBlock = std::max<size_t>(1, (size_t(1) << 20) / piece.size());
    for (size_t i = 0; i < perBlock; ++i)
        block += piece;
    for (size_t done = 0; done < pieces;) {
        const size_t n = std::min(perBlock, pieces - done);
        ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), unsigned(n * piece.size())), ZIP_OK);
        done += n;
    }
    ASSERT_EQ(zipWriteInFileInZip(zip, tail.data(), unsigned(tail.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

void report(const std::string& what, const childRun& run, double textMiB)
{
    std::cout << what << ": peak " << run.peakMiB << " MiB above the start for " << textMiB << " MiB of text"
              << std::endl;
}

// The fixture character with its clips replaced.
std::string withClips(const std::string& clips)
{
    const std::string& text = runtimefixture::characterJson();
    const size_t from = text.find("\"animation\":{");
    const size_t to = text.find(",\"uv_swap_items\"");
    return text.substr(0, from) + "\"animation\":{" + clips + "}" + text.substr(to);
}

} // namespace

TEST(VellixPlayerMemory, ManyLongClipsAreRefusedOnceTheyPassThePlayersFrameBudget)
{
    // 300 clips each keyed at frames 0 and 99999: each clip alone is legal.
    std::string clips;
    for (int k = 0; k < 300; ++k) {
        clips += std::string(k ? "," : "") + "\"c" + std::to_string(k) +
                 "\":{\"bones\":{\"0\":{},\"99999\":{}},\"meshes\":{},\"uv_swaps\":{}}";
    }
    const std::string text = withClips(clips);
    const childRun run = inChild([&] {
        JsonDataHolder holder;
        if (!LoadVellixJSONData(text, holder)) return false;
        auto character = std::make_shared<Vellix>(holder);
        if (!character->isValid()) return false;
        VellixManager player(character);
        int refused = 0;
        for (const std::string& name : character->getAnimationNames())
            refused += player.createAnimation(holder, name) ? 0 : 1;
        int64_t frames = 0;
        for (const auto& clip : player.getAllAnimations())
            frames += clip.second->getFrameCount();
        return player.getAllAnimations().size() == size_t(kMaxPlayerFrames / 100000) && refused == 295 &&
               frames <= kMaxPlayerFrames;
    });
    report("300 clips of 100000 frames", run, text.size() / kMiB);
    EXPECT_TRUE(run.passed);
    EXPECT_LT(run.peakMiB, 200.0);
}

TEST(VellixPlayerMemory, ZipsOfDenseOrOversizedTextAreRefusedWhileTheyInflate)
{
    vxtest::TempDir dir;
    struct craftedZip {
        std::string name;
        std::string head, piece;
        size_t pieces;
        std::string tail;
        std::string reason;  // in the holder's error
    };
    const craftedZip zips[] = {
        // 125 million numbers: 250 MB of "0,"
        {"dense.zip", "[", "0,", 125000000, "0]", "values"},
        // one thousand million spaces around an empty object
        {"spaces.zip", "{", " ", 1000000000, "}", "declares"},
        // just over the limit, and declared as such
        {"large.zip", "{\"a\":\"", "0.123456789 ", kMaxRuntimeJsonBytes / 12 + 1, "\"}", "declares"},
    };
    for (const craftedZip& z : zips) {
        SCOPED_TRACE(z.name);
        const std::string path = dir.file(z.name);
        writeZip(path, z.head, z.piece, z.pieces, z.tail);
        const childRun run = inChild([&] {
            JsonDataHolder holder;
            vxtest::StdoutCapture out;
            return !loadVellixZipJSONFile(path, holder) && !holder.isParsed() &&
                   holder.getError().find(z.reason) != std::string::npos && holder.getText().empty();
        });
        report(z.name, run, double(z.head.size() + z.piece.size() * z.pieces + z.tail.size()) / kMiB);
        EXPECT_TRUE(run.passed);
        EXPECT_LT(run.peakMiB, 200.0);
    }
}

TEST(VellixPlayerMemory, FileOverTheSizeLimitSaysSo)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("huge_character_data.json");
    {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
        ASSERT_TRUE(f);
        ASSERT_EQ(ftruncate(fileno(f.get()), off_t(kMaxRuntimeJsonBytes) + 1), 0); // sparse
    }
    JsonDataHolder holder;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadVellixJSONFile(path, holder));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(holder.getError().find("is larger than 256 MiB"), std::string::npos) << holder.getError();
    EXPECT_NE(printed.find("is larger than"), std::string::npos);
    EXPECT_EQ(printed.find("Error parsing JSON"), std::string::npos);
    EXPECT_EQ(holder.getError().find("empty"), std::string::npos);

    // Dense text given directly is refused before its tree is built, with the reason.
    std::string dense = "[";
    for (int i = 0; i < 1000000; ++i)
        dense += "1,";
    dense += "1]";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadVellixJSONData(std::move(dense), holder));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(holder.getError().find("values"), std::string::npos) << holder.getError();
    EXPECT_TRUE(holder.getRoot().IsNull());
}

TEST(VellixPlayerMemory, LegalFilesLoadWithinEightTimesTheirText)
{
    // The densest text the limits let through (one long array of eight-byte
    // numbers, each costing 16 bytes in the tree and 24 on the parse stack),
    // and an exporter-like clip of many frames with displacements, from a
    // plain file and from a zip archive.
    vxtest::TempDir dir;
    const size_t numbers = (size_t(24) << 20) / 8;
    std::string densest = withClips("");
    densest.pop_back(); // the root's closing brace
    densest += ",\"extra\":[0.00000";
    for (size_t i = 1; i < numbers; ++i)
        densest += ",0.00000";
    densest += "]}";

    std::string frames;
    for (int f = 0; f < 40000; ++f) {
        frames += std::string(f ? "," : "") + "\"" + std::to_string(f) +
                  "\":{\"body\":{\"use_dq\":true,\"use_local_displacements\":true,\"use_post_displacements\":false,"
                  "\"local_displacements\":[0.1000,0.0000,0.2000,0.0000,0.3000,-0.0000]},"
                  "\"head\":{\"use_dq\":false,\"use_local_displacements\":false,\"use_post_displacements\":false}}";
    }
    std::string bones;
    for (int f = 0; f < 40000; ++f) {
        bones += std::string(f ? "," : "") + "\"" + std::to_string(f) +
                 "\":{\"root\":{\"start_pt\":[0.0000,0.0000],\"end_pt\":[1.0000,9.9500]},"
                 "\"neck\":{\"start_pt\":[1.0000,9.9500],\"end_pt\":[2.0000,19.9000]}}";
    }
    const std::string exported =
        withClips("\"long\":{\"bones\":{" + bones + "},\"meshes\":{" + frames + "},\"uv_swaps\":{}}");

    for (const std::string* text : {static_cast<const std::string*>(&densest), &exported}) {
        const std::string plain = dir.file("c_character_data.json");
        ASSERT_TRUE(vxtest::writeFile(plain, *text));
        const std::string zipped = dir.file("c.zip");
        std::remove(zipped.c_str());
        writeZip(zipped, *text, " ", 0, "");
        for (const bool fromZip : {false, true}) {
            const childRun run = inChild([&] {
                JsonDataHolder holder;
                if (!(fromZip ? loadVellixZipJSONFile(zipped, holder) : loadVellixJSONFile(plain, holder)))
                    return false;
                auto character = std::make_shared<Vellix>(holder);
                VellixManager player(character);
                for (const std::string& name : character->getAnimationNames())
                    if (!player.createAnimation(holder, name)) return false;
                return character->isValid() && holder.getText().size() == text->size();
            });
            const double textMiB = text->size() / kMiB;
            report(std::string(text == &densest ? "densest legal text" : "exported clip of 40000 frames") +
                       (fromZip ? " from a zip" : " from a file"),
                   run, textMiB);
            EXPECT_TRUE(run.passed);
            EXPECT_LT(run.peakMiB, 8.0 * textMiB);
        }
    }
}

