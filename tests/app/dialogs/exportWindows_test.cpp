// The export windows driven as the user drives them (scripted panels and
// prompts), with the files they write read back by third-party readers:
// Python's json and msgpack for the runtime export, ffprobe for movies.
#include "app/dialogs/ExportJSONWindowController.h"
#include "app/dialogs/ExportOptionPanels.h"
#include "app/dialogs/ExportVideoWindowController.h"
#include "app/glviews/RigRenderView_record.h"

#include "EngineCore/animation/meshAnimClip.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "platform/image/appleImage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "tests/EngineCore/export/twoClipDocument.h"
#include "tests/support/externalTools.h"
#include "tests/support/testSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Runtime export dialog ------------------------------------------------------------

TEST(ExportJSONWindowController, FieldRules) {
    using W = ExportJSONWindowController;
    // The last path part, ignoring a trailing slash, up to its first dot after any leading dots:
    // "my.hero.VlxExport/" gives "my", "..dots.VlxExport" gives "..dots", and a name with no dot
    // is kept whole.
    EXPECT_EQ(W::exportBaseName("/x/hero.VlxExport"), "hero");
    EXPECT_EQ(W::exportBaseName("/x/my.hero.VlxExport/"), "my");
    EXPECT_EQ(W::exportBaseName("/x/..dots.VlxExport"), "..dots");
    EXPECT_EQ(W::exportBaseName("plain"), "plain");

    // An empty or zero step used to hang the export: only whole numbers from 1.
    for (const char* refused : {"", "0", "-2", "abc", "1.5", " "}) {
        // Refused values give an empty result; blanks around a number are trimmed, so " 3 " gives
        // 3.
        EXPECT_FALSE(W::parseFrameStep(refused)) << refused;
    }
    EXPECT_EQ(W::parseFrameStep(" 3 "), 3);
    for (const char* refused : {"", "0", "-1", "x", "nan", "inf"}) {
        // Zero, negatives, words, nan and inf are refused; only a finite positive scale such as
        // 0.5 passes.
        EXPECT_FALSE(W::parseScale(refused)) << refused;
    }
    EXPECT_FLOAT_EQ(*W::parseScale("0.5"), 0.5f);
}

TEST(ExportJSONWindowController, FrameRangesAreClampedToTheBakedClip) {
    // Walk's 0 to 500 is cut to 0 to 280. Idle's 15, 5 is read as 5 to 15 and cut to 10 to 15.
    // "gone" has no clip and is dropped. Idle's 30 to 40 misses 10 to 20 entirely, which leaves an
    // empty map.
    const std::vector<meshAnimClip> clips = {meshAnimClip("walk", 0, 280), meshAnimClip("idle", 10, 20)};
    const exportFrameRangeMap clamped = ExportJSONWindowController::clampFrameRanges(
        {{"walk", {0, 500}}, {"idle", {15, 5}}, {"gone", {0, 5}}}, clips);
    ASSERT_EQ(clamped.size(), 2u);
    EXPECT_EQ(clamped.at("walk"), std::make_pair(0, 280));
    // a reversed range is read low to high, then cut to the clip
    EXPECT_EQ(clamped.at("idle"), std::make_pair(10, 15));
    // a range that shares no frame with its clip is dropped
    EXPECT_TRUE(ExportJSONWindowController::clampFrameRanges({{"idle", {30, 40}}}, clips).empty());
}

TEST(ExportJSONWindowController, TypedResolutionIsRaisedTo256AndNonNumbersRefused) {
    ExportJSONWindowController dialog;
    ScopedScriptedAlerts alerts;
    // Replies in call order: 100 is raised to 256, 4096 is kept, "lots" gives -1 with one alert,
    // and the reply with button 1 gives -1.
    alerts->promptReplies = {{0, "100"}, {0, "4096"}, {0, "lots"}, {1, "512"}};
    EXPECT_EQ(dialog.getTextureExportRes(), 256);
    EXPECT_EQ(dialog.getTextureExportRes(), 4096);
    EXPECT_EQ(dialog.getTextureExportRes(), -1);
    EXPECT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(dialog.getTextureExportRes(), -1); // Cancel
}

// The two-clip document in a project folder holding its character image.
struct exportProject {
    vxtest::TempDir dir;
    exportProject() {
        exporttest::fillTwoClipDocument();
        fs::create_directories(dir.file("proj.vlxProj"));
        EngineAppUtilities::setProjectFolder(dir.file("proj.vlxProj"));
        EngineAppUtilities::setCharacterImageFilename("character.png");
        std::vector<unsigned char> pixels(16 * 16 * 4, 180);
        EXPECT_TRUE(writeApplePNG(dir.file("proj.vlxProj/character.png"), pixels.data(), 16, 16));
    }
};

TEST(ExportJSONWindowController, BadPackStepIsRefusedBeforeAnythingIsAsked) {
    exportProject project;
    ExportJSONWindowController dialog;
    dialog.window();
    ScopedScriptedAlerts alerts;
    // Three bad pack steps give three alerts, no save panel is opened and no export starts.
    for (const char* step : {"", "0", "two"}) {
        dialog.packGapText->setText(step);
        dialog.exportClick();
    }
    EXPECT_EQ(alerts->alerts.size(), 3u);
    EXPECT_TRUE(alerts->savePanels.empty());
    EXPECT_FALSE(dialog.isExporting());
}

TEST(ExportJSONWindowController, ExportWritesFiveFilesThatThirdPartyReadersLoad) {
    if (!vxtest::haveTool("/usr/bin/python3")) {
        GTEST_SKIP() << "python3 is needed";
    }
    exportProject project;
    ExportJSONWindowController dialog;
    dialog.window();
    // A valid step of 2, accepted by updateVellixPackSettings before the export begins.
    dialog.packGapText->setText("2");
    ASSERT_TRUE(dialog.updateVellixPackSettings());
    ScopedScriptedAlerts alerts;
    const std::string folder = project.dir.file("out/hero.VlxExport");
    alerts->savePanelReplies = {QString::fromStdString(folder)};
    // The folder comes from the save panel and the resolution from the prompt; 100 is raised to
    // 256.
    alerts->promptReplies = {{0, "100"}};
    dialog.normalExport();
    // Blocks until the background export ends, before alerts and files are read.
    dialog.waitForExport();
    ASSERT_TRUE(alerts->alerts.empty()) << alerts->alerts.front().informativeText.toStdString();
    EXPECT_EQ(dialog.lastFailure(), "");
    std::vector<std::string> names;
    // Sorted afterwards because directory_iterator gives no set order.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hero_character_data.bytes", "hero_character_data.json",
                                               "hero_character_data.vellix_pack", "hero_character_data_meta.mdata",
                                               "hero_character_img.png"}));
    EXPECT_TRUE(dialog.exportBtn->isEnabled());

    // Python's own readers: the JSON names both clips, the pack is msgpack.
    const std::string script = project.dir.file("read.py");
    // Loads the JSON and prints its sorted animation names, then unpacks the msgpack pack
    // (strict_map_key=False allows keys that are not strings) and prints its first element and its
    // sorted string elements.
    std::ofstream(script) << "import json, msgpack, sys\n"
                             "d = json.load(open(sys.argv[1] + '_character_data.json'))\n"
                             "print(sorted(d['animation'].keys()))\n"
                             "p = msgpack.unpackb(open(sys.argv[1] + '_character_data.vellix_pack', 'rb').read(),"
                             " raw=False, strict_map_key=False)\n"
                             "print(p[0], sorted(x for x in p if isinstance(x, str)))\n";
    // The script appends each file's suffix to the prefix folder/hero.
    const std::string out = vxtest::runTool("/usr/bin/python3 " + script + " " + folder + "/hero");
    EXPECT_NE(out.find("['idle', 'walk']"), std::string::npos) << out;
    // the pack's header names the base and one animation block per clip
    EXPECT_NE(out.find("['base', 'animation', 'animation'] ['idle', 'walk']"), std::string::npos) << out;
    // the clip that was current is current again
    EXPECT_EQ(EngineAppUtilities::getCurrentClipName(), "walk");
}

TEST(ExportJSONWindowController, ImageFailureIsShownWithItsReasonAndStopsTheBinaries) {
    exportProject project;
    // Without the character image, the image step fails.
    fs::remove(project.dir.file("proj.vlxProj/character.png"));
    ExportJSONWindowController dialog;
    dialog.window();
    ScopedScriptedAlerts alerts;
    const std::string folder = project.dir.file("hero.VlxExport");
    alerts->savePanelReplies = {QString::fromStdString(folder)};
    alerts->promptReplies = {{0, "512"}};
    dialog.normalExport();
    dialog.waitForExport();
    // A single "Error in Export" alert naming the character image; the JSON is still written, but
    // the bytes and pack files are not.
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Error in Export");
    EXPECT_TRUE(alerts->alerts[0].informativeText.contains("character image")) << alerts->alerts[0].informativeText.toStdString();
    EXPECT_FALSE(dialog.lastFailure().empty());
    // the JSON is still written with the character's own UVs; nothing read from it
    EXPECT_TRUE(fs::exists(folder + "/hero_character_data.json"));
    EXPECT_FALSE(fs::exists(folder + "/hero_character_data.bytes"));
    EXPECT_FALSE(fs::exists(folder + "/hero_character_data.vellix_pack"));
    EXPECT_TRUE(dialog.exportBtn->isEnabled());
}

// ---- Rendered-output export window ------------------------------------------------------

// Stands in for the animate view: renders, on request, as many frames as the
// view's time rule gives (a left-half-red picture of the view's size), each
// handed to the sink at once.
class fakeRecordView : public AnimateRecordInterface {
public:
    // Sizes the frame from a 40 x 100 box at the requested resolution, failing with "no area" when
    // imageSize refuses. It stores the frame times and the sink; the three bool options are
    // ignored.
    bool startRecord(int resolution, int startFrame, int endFrame, float timeDelta, bool, bool, bool,
                     RecordFrameSink sinkIn, std::string* error) override {
        ++starts;
        int w = 0;
        int h = 0;
        if (!RigRecord::imageSize(resolution, 40.f, 100.f, w, h)) {
            *error = "no area";
            return false;
        }
        width = w;
        height = h;
        times = RigRecord::frameTimes(startFrame, endFrame, timeDelta);
        sink = std::move(sinkIn);
        recording = true;
        return true;
    }
    // Renders up to n frames; posts the end after the last.
    void render(size_t n) {
        // Stops after n frames, when recording ends, or when every time is used. Each frame sets
        // its left half's first channel to 255 and its alpha to 255.
        for (size_t i = 0; i < n && recording && next < times.size(); ++i, ++next) {
            auto frame = std::make_unique<bitmap_image>(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = frame->getRow(y) + x * 4;
                    p[0] = x < width / 2 ? 255 : 0;
                    p[3] = 255;
                }
            }
            ++count;
            // A sink that answers false stops the recording without posting the end.
            if (!sink(std::move(frame))) {
                recording = false;
                return;
            }
        }
        if (recording && next >= times.size()) {
            recording = false;
            // Posted only after the last frame, so the window can move on to writing.
            NotificationCenter::post(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED, this);
        }
    }
    void stopRecord() override { recording = false; }
    bool isRecording() const override { return recording; }
    int getRecordWidth() const override { return width; }
    int getRecordHeight() const override { return height; }
    int getRecordedFrameCount() const override { return count; }

    // starts counts startRecord calls, next indexes the times, and count is the number of frames
    // handed to the sink.
    int starts = 0;
    int width = 0;
    int height = 0;
    int count = 0;
    size_t next = 0;
    bool recording = false;
    std::vector<float> times;
    RecordFrameSink sink;
};

struct videoWindow {
    ExportVideoWindowController window;
    fakeRecordView view;
    ScopedScriptedAlerts alerts;
    // Attached to the fake view, then built, then reset so that no output is chosen.
    videoWindow() {
        window.setRecordView(&view);
        window.window();
        window.resetUI();
    }
    // Chooses the output on the tab through its save (or folder) panel.
    void choose(const QString& tab, const std::string& path) {
        // Selects the tab by its title. Images takes a folder reply from an open panel and the
        // other tabs a save panel reply, which the current panel's chooseOutput consumes.
        for (int i = 0; i < window.tabView->count(); ++i) {
            if (window.tabView->tabText(i) == tab) {
                window.tabView->setCurrentIndex(i);
            }
        }
        if (tab == "Images") {
            alerts->openPanelReplies.push_back({QString::fromStdString(path)});
        } else {
            alerts->savePanelReplies.push_back(QString::fromStdString(path));
        }
        static_cast<ExportOptionPanel*>(window.tabView->currentWidget())->chooseOutput();
    }
    void range(int start, int end, const char* step) {
        window.startFrameLabel->setText(QString::number(start));
        window.endFrameLabel->setText(QString::number(end));
        window.timeDeltaLabel->setText(step);
    }
    // A 64-pixel movie of frames start to end by 1, through the window to its end.
    void exportMovie(const std::string& path, int start, int end) {
        choose("Movie", path);
        window.exportQTController->resolutionTextField->setText("64");
        range(start, end, "1");
        ASSERT_TRUE(window.recordClick());
        view.render(100);
        window.waitForExport();
    }
};

TEST(ExportVideoWindowController, RecordFollowsTheSelectedTabsOutput) {
    videoWindow w;
    // Record stays off until the current tab has an output. Index 3 is a tab with none; index 2 is
    // the Movie tab, since Record comes back on there.
    EXPECT_FALSE(w.window.recordBtn->isEnabled());
    w.choose("Movie", "/tmp/unused.mov");
    EXPECT_TRUE(w.window.recordBtn->isEnabled());
    EXPECT_EQ(w.window.exportQTController->outputPath(), "/tmp/unused.mov");
    // another tab without an output: Record off; back: on again
    w.window.tabView->setCurrentIndex(3);
    EXPECT_FALSE(w.window.recordBtn->isEnabled());
    w.window.tabView->setCurrentIndex(2);
    EXPECT_TRUE(w.window.recordBtn->isEnabled());
    // a cancelled chooser changes nothing
    static_cast<ExportOptionPanel*>(w.window.tabView->currentWidget())->chooseOutput();
    EXPECT_EQ(w.window.exportQTController->outputPath(), "/tmp/unused.mov");
    w.window.resetUI();
    EXPECT_EQ(w.window.exportQTController->outputButton()->text(), "<CLICK TO SET>");
    EXPECT_FALSE(w.window.recordBtn->isEnabled());
}

TEST(ExportVideoWindowController, ResolutionAndStepThatAreNotNumbersAreRefused) {
    videoWindow w;
    w.choose("Movie", "/tmp/unused.mov");
    // Four refused resolutions and one refused step make five alerts; the view is never started
    // and the mode stays 0.
    for (const char* resolution : {"0", "-5", "big", ""}) {
        w.window.exportQTController->resolutionTextField->setText(resolution);
        EXPECT_FALSE(w.window.recordClick()) << resolution;
    }
    w.window.exportQTController->resolutionTextField->setText("64");
    w.range(0, 10, "fast");
    EXPECT_FALSE(w.window.recordClick());
    EXPECT_EQ(w.view.starts, 0);
    EXPECT_EQ(w.alerts->alerts.size(), 5u);
    EXPECT_EQ(w.window.getMode(), 0);
    // A zero or negative step becomes 1; 2.5 is kept.
    EXPECT_EQ(ExportVideoWindowController::parseTimeDelta("0"), 1.f);
    EXPECT_EQ(ExportVideoWindowController::parseTimeDelta("-3"), 1.f);
    EXPECT_EQ(ExportVideoWindowController::parseTimeDelta("2.5"), 2.5f);
}

TEST(ExportVideoWindowController, StepOf2Point5Over0To10WritesFiveImages) {
    videoWindow w;
    vxtest::TempDir dir;
    w.choose("Images", dir.path());
    w.window.exportPNGFramesController->resolutionTextField->setText("32");
    // A step of 2.5 over 0 to 10 gives times 0, 2.5, 5, 7.5 and 10, so five images numbered from
    // 0, the last being Image_00004. The mode is 1 while recording, 2 once rendering has ended,
    // and 0 after the wait.
    w.range(0, 10, "2.5");
    ASSERT_TRUE(w.window.recordClick());
    EXPECT_EQ(w.window.getMode(), 1);
    w.view.render(100);
    EXPECT_EQ(w.window.getMode(), 2);
    w.window.waitForExport();
    EXPECT_EQ(w.window.getMode(), 0);
    EXPECT_TRUE(w.alerts->alerts.empty());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        files += entry.path().extension() == ".png";
    }
    EXPECT_EQ(files, 5);
    EXPECT_TRUE(fs::exists(dir.file("Image_00004.png")));
}

TEST(ExportVideoWindowController, MovieIsH264At60FramesASecondWithEveryFrame) {
    if (!vxtest::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffprobe is needed";
    }
    videoWindow w;
    vxtest::TempDir dir;
    const std::string movie = dir.file("walk.mov");
    // Frames 0 to 11 inclusive make 12. The helper asserts internally, so its fatal failures are
    // passed up here.
    ASSERT_NO_FATAL_FAILURE(w.exportMovie(movie, 0, 11));
    EXPECT_TRUE(w.alerts->alerts.empty());
    const std::string probe = vxtest::probeVideoStream(movie);
    EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("avg_frame_rate=60/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=12"), std::string::npos) << probe;
}

TEST(ExportVideoWindowController, CancelDuringAMovieLeavesThePreviousExportAsItWas) {
    videoWindow w;
    vxtest::TempDir dir;
    const std::string movie = dir.file("walk.mov");
    ASSERT_NO_FATAL_FAILURE(w.exportMovie(movie, 0, 5));
    ASSERT_TRUE(fs::exists(movie));
    const std::string before = vxtest::readFile(movie);

    // Again into the same file, cancelled from the wait panel while rendering.
    w.window.resetUI();
    w.choose("Movie", movie);
    // A fresh fake, so that the frame index and counters start again from zero.
    w.view = fakeRecordView();
    w.range(0, 200, "1");
    ASSERT_TRUE(w.window.recordClick());
    // 20 of the 201 frames are rendered before the wait panel's Cancel is pressed.
    w.view.render(20);
    w.window.waitController->cancelBtn->click();
    EXPECT_EQ(w.window.getMode(), 0);
    EXPECT_FALSE(w.view.isRecording());
    EXPECT_EQ(vxtest::readFile(movie), before);
    // and nothing half-written beside it
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    // One entry means only the earlier movie remains and no temporary file was left.
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(w.alerts->alerts.empty());
}

TEST(ExportVideoWindowController, WriterFailureIsShownAndTheWaitPanelCloses) {
    videoWindow w;
    vxtest::TempDir dir;
    // A folder that does not exist makes the writer fail after rendering.
    w.choose("Images", dir.file("no/such/folder"));
    w.window.exportPNGFramesController->resolutionTextField->setText("32");
    w.range(0, 3, "1");
    ASSERT_TRUE(w.window.recordClick());
    w.view.render(100);
    w.window.waitForExport();
    EXPECT_EQ(w.window.getMode(), 0);
    EXPECT_TRUE(w.window.waitController->isHidden());
    ASSERT_EQ(w.alerts->alerts.size(), 1u);
    EXPECT_TRUE(w.alerts->alerts[0].informativeText.contains("does not exist"))
        << w.alerts->alerts[0].informativeText.toStdString();
    EXPECT_FALSE(w.window.lastFailure().empty());
}

TEST(ExportVideoWindowController, SpriteSheetOfTheRecordedFrames) {
    videoWindow w;
    vxtest::TempDir dir;
    const std::string sheet = dir.file("sheet.png");
    w.choose("Sheet", sheet);
    w.window.exportPNGSheetController->resolutionTextField->setText("20");
    w.window.exportPNGSheetController->maxPerRowTextField->setText("2");
    // Four frames of 8 x 20, two to a row, give 16 x 40.
    w.range(0, 3, "1");
    ASSERT_TRUE(w.window.recordClick());
    w.view.render(100);
    w.window.waitForExport();
    EXPECT_TRUE(w.alerts->alerts.empty());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(fs::exists(sheet));
    unsigned char* pixels = loadAppleImage(sheet, width, height);
    ASSERT_NE(pixels, nullptr);
    free(pixels);
    // frames of 8 x 20 (a 40 x 100 box at 20), two to a row, two rows
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 40);
    // No partial file is left beside the sheet.
    EXPECT_FALSE(fs::exists(sheet + ".partial.png"));
}

} // namespace

namespace {

TEST(ExportVideoWindowController, FbxHasOneAnimationPerClipAndCancelStopsBeforeAnyClipSwitch) {
    exportProject project;
    videoWindow w;
    const std::string fbx = project.dir.file("walk.fbx");
    w.choose("FBX", fbx);
    w.window.exportFbxController->embedTextureBtn->setChecked(false);
    w.window.exportFbxController->asciiBtn->setChecked(true);

    // Cancelled while the job waits for the view's frame: it stops before a
    // clip is switched in.
    std::timed_mutex drawLock;
    w.window.setJobDrawLock(&drawLock);
    // Held by the test so that the job blocks waiting for the view's frame; the mode is 1 while it
    // waits.
    drawLock.lock();
    ASSERT_TRUE(w.window.recordClick());
    EXPECT_EQ(w.window.getMode(), 1);
    w.window.waitController->cancelBtn->click();
    // Unlocked only after Cancel, so the job wakes already cancelled.
    drawLock.unlock();
    w.window.waitForExport();
    EXPECT_EQ(w.window.getMode(), 0);
    EXPECT_FALSE(fs::exists(fbx));
    EXPECT_TRUE(w.alerts->alerts.empty());
    EXPECT_EQ(EngineAppUtilities::getCurrentClipName(), "walk");

    w.window.resetUI();
    w.choose("FBX", fbx);
    // The lock is now free, so this export runs through both clips.
    ASSERT_TRUE(w.window.recordClick());
    w.window.waitForExport();
    ASSERT_TRUE(w.alerts->alerts.empty()) << w.alerts->alerts.front().informativeText.toStdString();
    ASSERT_TRUE(fs::exists(fbx));
    // the texture beside the project: the black resource, named after the FBX file
    EXPECT_TRUE(fs::exists(project.dir.file("proj.vlxProj/walk.fbx.png")));
    EXPECT_EQ(EngineAppUtilities::getCurrentClipName(), "walk");
    if (vxtest::haveTool("assimp")) {
        const std::string info = vxtest::runTool("assimp info " + fbx);
        const size_t at = info.find("\nAnimations:");
        ASSERT_NE(at, std::string::npos) << info;
        // "\nAnimations:" is 12 characters, so stoi reads the count that follows it: one animation
        // per clip, 2.
        EXPECT_EQ(std::stoi(info.substr(at + 12)), 2) << info;
    }
}

TEST(ExportVideoWindowController, FbxWriterFailureIsShownAndTheWaitPanelCloses) {
    exportProject project;
    videoWindow w;
    // The parent folders are missing; the alert names the file.
    w.choose("FBX", project.dir.file("missing/folder/walk.fbx"));
    w.window.exportFbxController->embedTextureBtn->setChecked(false);
    ASSERT_TRUE(w.window.recordClick());
    w.window.waitForExport();
    EXPECT_EQ(w.window.getMode(), 0);
    EXPECT_TRUE(w.window.waitController->isHidden());
    ASSERT_EQ(w.alerts->alerts.size(), 1u);
    EXPECT_TRUE(w.alerts->alerts[0].informativeText.contains("walk.fbx"))
        << w.alerts->alerts[0].informativeText.toStdString();
}

} // namespace

TEST(AnimClipViewController, TitleFollowsTheCurrentClip) {
    exportProject project;
    AnimClipViewController button;
    // The two-clip document starts with walk current; posting the clip-change notification updates
    // the button to idle.
    EXPECT_EQ(button.clipBtn->text(), "walk");
    ASSERT_TRUE(EngineAppUtilities::switchAnimClip("idle", true));
    ASSERT_TRUE(EngineAppUtilities::setCurrentClip("idle"));
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLIP_CHANGE, nullptr);
    EXPECT_EQ(button.clipBtn->text(), "idle");
}
