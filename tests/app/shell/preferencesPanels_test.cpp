/*
 * Drives the preferences window: its pane toolbar, the general pane's bone size, frame rate, fast
 * render, undo limit and backup limit controls, and the colours pane. Each test launches from
 * SetUp. Prompts and alerts go to the fixture's recorder, which answers them from queued replies
 * in order. Results are read back both from EngineAppUtilities and from UserDefaults, and one test
 * rebuilds the delegate to see which settings come back from the saved defaults.
 */
#include "shellFixture.h"

#include "app/shell/PreferencesPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

namespace {

class PreferencesTest : public ShellTest {
protected:
    // Launching here means every test starts with a running window and its preferences controller.
    void SetUp() override {
        ShellTest::SetUp();
        launch();
    }

    PreferencesWindowController& preferences() { return *delegate->getPreferencesWindowController(); }
    // The pane is fetched first, and then window() is called only for its effect before any of the
    // pane's controls are touched. The colours test repeats this same order.
    PreferencesGeneralViewController& general() {
        auto* pane = static_cast<PreferencesGeneralViewController*>(preferences().pane("GeneralPreferences"));
        preferences().window();
        return *pane;
    }
    // One snapshot in the undo history of the animate mode.
    static void recordAnEdit() {
        EngineAppUtilities::addUndoCheckpoint(2, false, true);
        ASSERT_TRUE(EngineAppUtilities::canUndo(2));
    }
};

} // namespace

TEST_F(PreferencesTest, TheWindowShowsTheGeneralAndColorsPanesInThatOrder) {
    QWidget* window = preferences().window();
    EXPECT_EQ(window->windowTitle(), "Preferences");
    const QList<QAction*> items = window->findChild<QToolBar*>("preferencesToolbar")->actions();
    // Exactly two toolbar items are expected. The second item's trigger switches the selected
    // pane, and selectPane returns false for an unknown identifier.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "General");
    EXPECT_EQ(items[0]->objectName(), "GeneralPreferences");
    EXPECT_EQ(items[1]->text(), "Colors");
    EXPECT_EQ(preferences().selectedPane(), "GeneralPreferences");
    items[1]->trigger();
    EXPECT_EQ(preferences().selectedPane(), "ColorPreferences");
    EXPECT_FALSE(preferences().selectPane("Sounds"));
}

TEST_F(PreferencesTest, TheBoneSizeSliderAt53ShowsIt52AfterTheNextRefill) {
    // Slider value 53 is expected to become a bone size of 0.53, both in the engine and under
    // BONE_SIZE in the defaults.
    general().getBoneSizeSlider()->setValue(53);
    EXPECT_EQ(EngineAppUtilities::getBoneSize(), 0.53f);
    EXPECT_EQ(UserDefaults::readFloat("BONE_SIZE"), 0.53f);
    // A confirmed prompt refills the controls: 0.53f x 100 truncates to 52.
    alerts->promptReplies.push_back({0, "20"});
    // Confirming the unchanged limit of 20 refills the pane's controls, which reads the stored
    // float back into the slider.
    general().setUndoLevelClick();
    EXPECT_EQ(general().getBoneSizeSlider()->value(), 52);
}

TEST_F(PreferencesTest, TheFpsChoiceSurvivesARelaunchAndFastRenderDoesNot) {
    // Six frame-rate choices are listed. Index 2, "20fps", is expected to come back as playback
    // speed 2 after the relaunch.
    EXPECT_EQ(general().getFpsBtn()->count(), 6);
    EXPECT_EQ(general().getFpsBtn()->itemText(2), "20fps");
    general().getFpsBtn()->setCurrentIndex(2);
    general().fpsBtnClick();
    general().getFastRenderBtn()->setChecked(false);
    general().fastRenderClick();
    EXPECT_FALSE(EngineAppUtilities::getFastRender());

    // Relaunch: a fresh process state, the same user defaults.
    delegate.reset();
    EngineAppUtilities::resetDocumentState();
    makeDelegate();
    launch();
    EXPECT_EQ(EngineAppUtilities::getPlaybackSpeed(), 2);
    EXPECT_EQ(general().getFpsBtn()->currentText(), "20fps");
    EXPECT_TRUE(general().getFastRenderBtn()->isChecked());
}

TEST_F(PreferencesTest, ConfirmingTheUndoLimitSavesItAndClearsTheHistoryEvenWhenUnchanged) {
    // The prompt proposes the current limit "20" with OK and Cancel. Confirming it, even
    // unchanged, clears mode 2's history and writes UNDO_STACK_LIMIT.
    recordAnEdit();
    alerts->promptReplies.push_back({0, "20"});
    general().setUndoLevelClick();
    ASSERT_EQ(alerts->prompts.size(), 1u);
    EXPECT_EQ(alerts->prompts[0].messageText,
              "Set new undo/redo limit (This will clear current undo/redo stack):");
    EXPECT_EQ(alerts->prompts[0].proposedValue, "20");
    EXPECT_EQ(alerts->prompts[0].buttons, (QStringList{"OK", "Cancel"}));
    EXPECT_FALSE(EngineAppUtilities::canUndo(2));
    EXPECT_EQ(UserDefaults::readInteger("UNDO_STACK_LIMIT"), 20);

    // Backup limit 35 must reach the engine, the button title and BACKUP_LIMIT in the defaults.
    alerts->promptReplies.push_back({0, "35"});
    general().setBackupLimitClick();
    EXPECT_EQ(alerts->prompts[1].messageText,
              "Set the maximum number of versions to backup before the first one gets removed:");
    EXPECT_EQ(EngineAppUtilities::getBackupLimit(), 35);
    EXPECT_EQ(general().getBackupLimitBtn()->text(), "35");
    EXPECT_EQ(UserDefaults::readInteger("BACKUP_LIMIT"), 35);
}

TEST_F(PreferencesTest, CancellingEitherPromptChangesNothing) {
    recordAnEdit();
    // Reply 1 and reply -1 both count as cancelling. The limits stay at 20 and 15, the history
    // survives, and no undo limit key is written.
    alerts->promptReplies.push_back({1, "3"});
    general().setUndoLevelClick();
    alerts->promptReplies.push_back({-1, "3"});
    general().setBackupLimitClick();
    EXPECT_EQ(EngineAppUtilities::getUndoStackLimit(), 20);
    EXPECT_EQ(EngineAppUtilities::getBackupLimit(), 15);
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_FALSE(UserDefaults::hasObjectForKey("UNDO_STACK_LIMIT"));
}

TEST_F(PreferencesTest, LimitsBelowOneAreRefusedWithAnAlert) {
    recordAnEdit();
    // "0", "-4" and the non-number "many" each raise one alert per prompt, so each round produces
    // two. Clearing the alerts every round keeps index 0 the undo prompt's alert, a single OK
    // button whose text contains "at least 1".
    for (const char* entered : {"0", "-4", "many"}) {
        alerts->alerts.clear();
        alerts->promptReplies.push_back({0, entered});
        general().setUndoLevelClick();
        alerts->promptReplies.push_back({0, entered});
        general().setBackupLimitClick();
        ASSERT_EQ(alerts->alerts.size(), 2u) << entered;
        EXPECT_EQ(alerts->alerts[0].buttons, QStringList{"OK"});
        EXPECT_TRUE(alerts->alerts[0].messageText.contains("at least 1")) << entered;
        EXPECT_EQ(EngineAppUtilities::getUndoStackLimit(), 20) << entered;
        EXPECT_EQ(EngineAppUtilities::getBackupLimit(), 15) << entered;
        EXPECT_EQ(general().getSetUndoLevelsBtn()->text(), "20");
    }
    // Refused: the history is kept and nothing was saved.
    EXPECT_TRUE(EngineAppUtilities::canUndo(2));
    EXPECT_FALSE(UserDefaults::hasObjectForKey("UNDO_STACK_LIMIT"));
}

TEST_F(PreferencesTest, ChoosingABackgroundColourStoresAndSavesIt) {
    // The colours pane is fetched before window() is called, the same order used for the general
    // pane.
    auto* colours = static_cast<PreferencesColourViewController*>(preferences().pane("ColorPreferences"));
    preferences().window();
    // The colour well starts with an alpha of 0.3.
    EXPECT_NEAR(colours->wellColor().alphaF(), 0.3, 1e-3);
    // colorChanged is called directly with (0.25, 0.5, 0.75, 1). The engine's clear colour must
    // take that blue and alpha, and GL_CLEAR_B must hold 0.75.
    colours->colorChanged(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 1.f));
    float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
    EngineAppUtilities::getClearColor(red, green, blue, alpha);
    EXPECT_NEAR(blue, 0.75f, 1e-3);
    EXPECT_NEAR(alpha, 1.f, 1e-3);
    EXPECT_NEAR(*UserDefaults::readFloat("GL_CLEAR_B"), 0.75f, 1e-3);
}
