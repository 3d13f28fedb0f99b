/*
 * Drives the start screens of a launched shell: the splash view that fetches online pictures and
 * hands decoded ones to its start-screen module, the module's key and character input, the
 * create-project sheet opened from the splash, opening a project from it, and the separate start
 * window. StartScreenTest adds accessors on top of ShellTest, and it can swap in a RecordingModule
 * through the view's module factory. The view builds its module only on prepareOpenGL, so the
 * factory has to be set before that call, and the module accessors need it to have been made. The
 * splash's dismiss count decides whether closing it quits (count 0, the launch case) or merely
 * hides it.
 */
#include "shellFixture.h"

#include "app/shell/SplashScreen.h"
#include "app/shell/StartWindow.h"
#include "platform/ui/sheetDialog.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>

#include <sstream>

namespace {

// Records what reaches the widget screen.
class RecordingModule : public BasicStartScreenModule {
public:
    using BasicStartScreenModule::BasicStartScreenModule;
    // Only presses are kept, so the release that QTest::keyClick also sends does not record each
    // key twice.
    void keyCallbackEvent(int key, int, int action, int) override {
        if (action == StartScreenKeys::press) {
            keys.push_back(key);
        }
    }
    // Characters are recorded unfiltered, so a test can see which presses also arrive as text and
    // which are swallowed.
    void charCallbackEvent(unsigned int codePoint) override { chars.push_back(codePoint); }
    std::vector<int> keys;
    std::vector<unsigned int> chars;
};

// Builds a solid-colour PNG in memory so the picture handling can be fed a decodable body without
// any network; width and height drive the size-bound case.
QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// rfind(line, 0) matches only at position 0, so only lines beginning with the prefix count; for
// "x\n" followed by kFailureLine and "a\n" the result is 1, and a prefix quoted mid-line counts 0.
int countLines(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string read; std::getline(lines, read);) {
        count += read.rfind(line, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Tests count failures by this exact prefix at the start of a line, so it has to match the view's
// printed text character for character, double space included.
const char* const kFailureLine = "SplashScreenGLView::loadOnlineData() -  Failed to Downloaded file: ";

class StartScreenTest : public ShellTest {
protected:
    SplashScreenGLView& view() { return *splash()->getGLView(); }
    // The cast holds for the default module and for a RecordingModule, since the latter derives
    // from BasicStartScreenModule.
    BasicStartScreenModule& module() { return *static_cast<BasicStartScreenModule*>(view().getStartModule()); }
    CreateProjectWindowController& createSheet() { return *delegate->getCreateProjectWindowController(); }
    // Nothing answers on this port: every fetch fails at once, as offline.
    static void pointPicturesNowhere() {
        // All 17 addresses, indices 0 to 16, are overridden, so whichever two entries the view
        // picks will fail; the offline test expects one pick from 0–13 and one from 14–16.
        for (int i = 0; i < 17; ++i) {
            UserDefaults::setString("SPLASH_CONTENT_PICTURE_" + std::to_string(i),
                                    "https://127.0.0.1:1/tile_" + std::to_string(i) + ".png");
        }
    }
    // The module the first frame makes records what reaches it.
    void recordModuleInto(RecordingModule*& recording) {
        // The pointer is captured by reference and set when the view builds its module, so the
        // caller's variable must outlive the first prepareOpenGL.
        view().setModuleFactory([&recording](std::shared_ptr<VXStartResponse> response) {
            auto made = std::make_unique<RecordingModule>(std::move(response), std::vector<std::string>{});
            recording = made.get();
            return made;
        });
    }

    // The splash's new-project button, pressed in its view after a drawn frame.
    void pressNewProject() {
        splash()->initGLRenders();
        view().resize(960, 600);
        // Grabbing draws one frame at 960x600, after which buttonRect(0) is read to place the
        // click.
        view().grab();
        QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, module().buttonRect(0).center().toPoint());
        // Polled because the sheet may appear only after queued events have run.
        QTRY_VERIFY(createSheet().isWindowVisible());
    }
};

} // namespace

TEST_F(StartScreenTest, OfflineTheSplashPrintsTwoFailuresAndKeepsLoading) {
    pointPicturesNowhere();
    launch();
    // Capture starts after launch, so only output from prepareOpenGL onward is counted.
    testing::internal::CaptureStdout();
    view().prepareOpenGL();
    QTRY_VERIFY_WITH_TIMEOUT(view().isOnlineDataDone(), 20000);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Two failure lines: one for each fetched entry, with both addresses unreachable.
    EXPECT_EQ(countLines(printed, kFailureLine), 2) << printed;
    EXPECT_TRUE(module().readyEntries().empty());
    EXPECT_FALSE(module().tilesShown());
    // The first entry is never one of the last three; the second always is.
    ASSERT_EQ(view().fetchedIndices().size(), 2u);
    EXPECT_LT(view().fetchedIndices()[0], 14);
    EXPECT_GE(view().fetchedIndices()[1], 14);
    EXPECT_LE(view().fetchedIndices()[1], 16);

    // A second presentation reuses the module and fetches nothing new.
    StartScreenModule* first = view().getStartModule();
    testing::internal::CaptureStdout();
    // Dismiss count 1 lets closeOutWindow hide the splash without quitting, so it can be presented
    // again in the same run.
    splash()->setDismissCnt(1);
    splash()->closeOutWindow();
    splash()->startGLRenders();
    splash()->present();
    view().prepareOpenGL();
    view().loadOnlineData();
    QTest::qWait(50);
    // No failure lines on the second pass shows no fetch was started, and the unchanged pointer
    // shows the module was reused.
    EXPECT_EQ(countLines(testing::internal::GetCapturedStdout(), kFailureLine), 0);
    EXPECT_EQ(view().getStartModule(), first);
}

TEST_F(StartScreenTest, OnlyASuccessfulDecodablePictureBecomesATile) {
    launch();
    view().prepareOpenGL();
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        bool handed;
    };
    const Case cases[] = {
        {"not found", 404, pngBytes(4, 4), false},
        {"no answer", 0, QByteArray(), false},
        {"not a picture", 200, QByteArray("<html>moved</html>"), false},
        {"larger than the bound", 200, pngBytes(SplashScreenGLView::kMaxPictureSide + 1, 2), false},
        {"a picture", 200, pngBytes(4, 4), true},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        // Index 3 is the content entry each case targets; only the last case returns true.
        EXPECT_EQ(view().receivePicture(0, 3, "https://example.test/t.png", c.status, c.body), c.handed) << c.what;
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    // Four of the five cases fail, and each prints one failure line, whether the cause is the
    // status, an empty answer, an undecodable body or a picture over kMaxPictureSide.
    EXPECT_EQ(countLines(printed, kFailureLine), 4);
    ASSERT_EQ(module().readyEntries().size(), 1u);
    EXPECT_EQ(module().readyEntries()[0].width, 4);
    // A 4x4 picture at four bytes per pixel gives 64 bytes, so the entry holds decoded pixels
    // rather than the PNG body.
    EXPECT_EQ(module().readyEntries()[0].pixels.size(), 4u * 4u * 4u);
    EXPECT_EQ(module().readyEntries()[0].pictureAddress, module().onlineContent()[3].pictureAddress);
    EXPECT_FALSE(module().tilesShown());
    // Tiles show only once a second picture, here for index 15, has been handed over.
    EXPECT_TRUE(view().receivePicture(1, 15, "https://example.test/u.png", 200, pngBytes(4, 4)));
    EXPECT_TRUE(module().tilesShown());
}

TEST_F(StartScreenTest, KeysReachTheScreenAsWidgetLibraryCodesAndShiftIsIgnored) {
    launch();
    RecordingModule* recording = nullptr;
    recordModuleInto(recording);
    // Before the first frame there is no module: nothing happens.
    QTest::keyClick(&view(), Qt::Key_Return);
    // The first frame builds the module through the factory, so only keys after this line can
    // reach it.
    view().prepareOpenGL();
    ASSERT_NE(recording, nullptr);
    QTest::keyClick(&view(), Qt::Key_Right);
    QTest::keyClick(&view(), Qt::Key_Left);
    QTest::keyClick(&view(), Qt::Key_Backspace);
    QTest::keyClick(&view(), Qt::Key_Return);
    QTest::keyClick(&view(), Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(&view(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view(), 'q');
    // The four codes match Right, Left, Backspace and Return in press order; both shifted presses
    // and the plain 'q' add no key.
    EXPECT_EQ(recording->keys, (std::vector<int>{262, 263, 259, 257}));
    EXPECT_EQ(recording->chars, (std::vector<unsigned int>{'q'}));
}

TEST_F(StartScreenTest, CreateIsEnabledOnlyWithAPathAndAPictureOrTheBlankBox) {
    launch();
    pressNewProject();
    CreateProjectWindowController& sheet = createSheet();
    // The sheet is parented to the splash's window, so it opens over the start screen rather than
    // the main window.
    EXPECT_EQ(sheet.window()->parentWidget(), splash()->window());
    EXPECT_FALSE(sheet.getCreateBtn()->isEnabled());
    EXPECT_EQ(sheet.getProjDirBtn()->text(), "<EMPTY>");

    // A picture alone is not enough.
    alerts->openPanelReplies.push_back(QStringList{dir.filePath("fox.png")});
    sheet.projImgClick();
    // The picture chooser is limited to png files.
    EXPECT_EQ(alerts->openPanels.back().allowedTypes, QStringList{"png"});
    EXPECT_FALSE(sheet.getCreateBtn()->isEnabled());
    alerts->savePanelReplies.push_back(dir.filePath("fox"));
    sheet.projDirClick();
    EXPECT_EQ(alerts->savePanels.back().title, "Pick file where project should save to");
    // A chosen path without the project extension gets ".vlxProj" appended.
    EXPECT_EQ(sheet.getProjDirBtn()->text(), dir.filePath("fox.vlxProj"));
    EXPECT_TRUE(sheet.getCreateBtn()->isEnabled());

    // Presented again: the choices are forgotten; the blank box stands in for a picture.
    sheet.cancelClick();
    EXPECT_FALSE(sheet.isWindowVisible());
    EXPECT_TRUE(splash()->isShowing()) << "Cancel leaves the start screen up";
    // initUI clears the picture, so a path alone must leave Create disabled until the blank box is
    // ticked.
    sheet.initUI();
    EXPECT_EQ(sheet.getProjImgBtn()->text(), "<EMPTY>");
    alerts->savePanelReplies.push_back(dir.filePath("cat.vlxProj"));
    sheet.projDirClick();
    EXPECT_FALSE(sheet.getCreateBtn()->isEnabled());
    sheet.getBlankProjCheckbox()->setChecked(true);
    EXPECT_TRUE(sheet.getCreateBtn()->isEnabled());
    sheet.getBlankProjCheckbox()->setChecked(false);
    EXPECT_FALSE(sheet.getCreateBtn()->isEnabled());
}

TEST_F(StartScreenTest, CreateMakesTheProjectAndDismissesTheSplashShownAtLaunch) {
    launch();
    // Count 0 is the launch case, where closing the splash would normally quit.
    ASSERT_EQ(splash()->getDismissCnt(), 0);
    // Menus are turned off first so the check below shows that creating a project turns them back
    // on.
    window().setAllowMenus(false);
    pressNewProject();
    CreateProjectWindowController& sheet = createSheet();
    alerts->savePanelReplies.push_back(dir.filePath("cat.vlxProj"));
    sheet.projDirClick();
    sheet.getBlankProjCheckbox()->setChecked(true);
    sheet.getCreateBtn()->click();
    ASSERT_EQ(services->created.size(), 1u);
    EXPECT_EQ(services->created[0], dir.filePath("cat.vlxProj").toStdString());
    EXPECT_FALSE(sheet.isWindowVisible());
    EXPECT_FALSE(splash()->isShowing());
    EXPECT_TRUE(exitStatuses.empty()) << "closed without quitting";
    EXPECT_TRUE(window().getAllowMenus());
    // The new project becomes the newest entry in the recent documents.
    EXPECT_EQ(RecentDocuments::recentDocuments().front(), dir.filePath("cat.vlxProj").toStdString());
}

TEST_F(StartScreenTest, AProjectThatFailsToOpenLeavesTheSplashUpAndIsStillRecorded) {
    launch();
    services->loadSucceeds = false;
    const std::string project = makeProjectFolder("broken.vlxProj");
    alerts->openPanelReplies.push_back(QStringList{QString::fromStdString(project)});
    view().tryOpenProject();
    EXPECT_TRUE(splash()->isShowing());
    // A failed load still puts the project at the front of the recent documents.
    EXPECT_EQ(RecentDocuments::recentDocuments().front(), project);
}

TEST_F(StartScreenTest, OpeningFromTheSplashLoadsAndDismissesIt) {
    launch();
    const std::string project = makeProjectFolder("dog.vlxProj");
    alerts->openPanelReplies.push_back(QStringList{QString::fromStdString(project)});
    view().tryOpenProject();
    EXPECT_EQ(alerts->openPanels.back().title, "Pick Project where character resides");
    EXPECT_EQ(alerts->openPanels.back().prompt, "Pick Project");
    // The loader is called once, with the folder exactly as the open panel returned it.
    EXPECT_EQ(services->loaded, std::vector<std::string>{project});
    EXPECT_FALSE(splash()->isShowing());
    EXPECT_TRUE(exitStatuses.empty());
}

TEST_F(StartScreenTest, TheStartWindowQuitsOrDismissesByItsCount) {
    launch();
    StartScreenWindowController& start = *delegate->getStartScreenWindowController();
    std::vector<int> quits;
    start.setExitFunction([&quits](int status) { quits.push_back(status); });
    start.window();
    EXPECT_EQ(start.getDismissBtn()->text(), "Quit");
    // At count 0 the button reads "Quit" and is hidden, but dismissClick still quits, with status
    // 3.
    EXPECT_TRUE(start.getDismissBtn()->isHidden());
    start.dismissClick();
    EXPECT_EQ(quits, std::vector<int>{3});

    start.setDismissCnt(1);
    start.updateDismissTitle();
    EXPECT_EQ(start.getDismissBtn()->text(), "Dismiss");
    // Shown as a sheet over the main window with menus off, so the click below has to close it and
    // turn the menus back on without quitting.
    static_cast<SheetDialog*>(start.window())->beginSheet(&window(), nullptr);
    window().setAllowMenus(false);
    start.getDismissBtn()->click();
    EXPECT_FALSE(start.isWindowVisible());
    EXPECT_TRUE(window().getAllowMenus());
    EXPECT_EQ(quits.size(), 1u);

    start.docClick();
    ASSERT_EQ(alerts->openedUrls.size(), 1u);
    // The documentation link goes through the alert service's URL opener and uses https.
    EXPECT_EQ(alerts->openedUrls[0].scheme(), "https");
}

// Escape closes the start screen as its close box does (quitting at launch,
// dismissing it later); the module never sees it as a character.
TEST_F(StartScreenTest, EscapeClosesTheStartScreenLikeItsCloseBox) {
    launch();
    RecordingModule* recording = nullptr;
    recordModuleInto(recording);
    view().prepareOpenGL();
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(splash()->isShowing());
    QTest::keyClick(&view(), Qt::Key_Escape);
    // At count 0 Escape quits through the splash's exit function with kQuitStatus.
    EXPECT_EQ(exitStatuses, std::vector<int>{SplashScreenGLController::kQuitStatus});

    splash()->setDismissCnt(1);
    window().setAllowMenus(false);
    QTest::keyClick(&view(), Qt::Key_Escape);
    // At count 1 the same key only hides the splash and turns the menus back on.
    EXPECT_FALSE(splash()->isShowing());
    EXPECT_TRUE(window().getAllowMenus());
    EXPECT_EQ(exitStatuses.size(), 1u);
    // Escape is consumed before the module, so neither list records it.
    EXPECT_TRUE(recording->chars.empty());
    EXPECT_TRUE(recording->keys.empty());
}

// A project that cannot be created keeps the sheet and the start screen up
// (the reason shown) and is not recorded; another place then works.
TEST_F(StartScreenTest, AFailedCreateKeepsTheSheetAndTheStartScreen) {
    launch();
    window().setAllowMenus(false);
    pressNewProject();
    CreateProjectWindowController& sheet = createSheet();
    const QString blocker = dir.filePath("a file");
    // A regular file in place of the parent folder makes the project folder impossible to create.
    std::ofstream(blocker.toStdString()) << "not a folder";
    alerts->savePanelReplies.push_back(blocker + "/cat.vlxProj");
    sheet.projDirClick();
    sheet.getBlankProjCheckbox()->setChecked(true);
    sheet.getCreateBtn()->click();
    // Creation stops before the document services are called.
    EXPECT_TRUE(services->created.empty());
    ASSERT_EQ(alerts->alerts.size(), 1u);
    EXPECT_EQ(alerts->alerts[0].messageText, "Could not create the project folder");
    EXPECT_TRUE(sheet.isWindowVisible());
    EXPECT_TRUE(splash()->isShowing());
    // Menus stay off, since the start screen is still up.
    EXPECT_FALSE(window().getAllowMenus());
    EXPECT_TRUE(RecentDocuments::recentDocuments().empty());

    alerts->savePanelReplies.push_back(dir.filePath("cat.vlxProj"));
    sheet.projDirClick();
    // The blank box is still ticked from before, so only the path needed changing.
    sheet.getCreateBtn()->click();
    EXPECT_EQ(services->created, std::vector<std::string>{dir.filePath("cat.vlxProj").toStdString()});
    EXPECT_FALSE(sheet.isWindowVisible());
    EXPECT_FALSE(splash()->isShowing());
}
