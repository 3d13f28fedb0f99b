#pragma once
// A launched application for the shell tests: the delegate with recording
// document services, a scripted alert service, a user-defaults file of the
// test's own and an exit function that records instead of quitting.

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ProjectDocumentServices.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/alertService.h"
#include "platform/ui/userDefaults.h"
#include "tests/app/shell/fakeViews.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordingServices : ProjectDocumentServices {
    int undoClears = 0;
    int redoClears = 0;
    int baseDocumentCaches = 0;
    std::vector<std::string> undone;
    std::vector<std::string> created;
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
    bool loadSucceeds = true;
    bool saveSucceeds = true;
    // Run on a successful load, to fill the document state as a project would.
    std::function<void()> onLoad;

    void clearUndoStacks() override { ++undoClears; }
    void clearRedoStacks() override { ++redoClears; }
    void cacheUndoBaseDocument() override { ++baseDocumentCaches; }
    bool undo(int mode, const std::string& clip) override {
        undone.push_back(std::to_string(mode) + ":" + clip);
        return true;
    }
    bool redo(int, const std::string&) override { return true; }
    // What the menus see of the undo history; the engine's own by default.
    std::function<bool(int)> undoable;
    std::function<bool(int)> redoable;
    bool canUndo(int mode) const override { return undoable ? undoable(mode) : EngineAppUtilities::canUndo(mode); }
    bool canRedo(int mode) const override { return redoable ? redoable(mode) : EngineAppUtilities::canRedo(mode); }
    bool createProjectData(const std::string& folder, const std::string&, std::string&) override {
        created.push_back(folder);
        return true;
    }
    bool loadProjectData(const std::string& folder, bool, const std::string&, std::string& errorText) override {
        loaded.push_back(folder);
        if (!loadSucceeds) {
            errorText = "unreadable";
            return false;
        }
        if (onLoad) {
            onLoad();
        }
        return true;
    }
    std::vector<std::string> restored;
    bool restoreSucceeds = true;
    bool restoreProjectData(const std::string& folder, const std::string& archivePath, int index,
                            std::string& errorText) override {
        restored.push_back(folder + "|" + archivePath + "|" + std::to_string(index));
        if (!restoreSucceeds) {
            errorText = "change damaged";
        }
        return restoreSucceeds;
    }
    bool saveProjectData(const std::string& folder, std::string& errorText) override {
        saved.push_back(folder);
        if (!saveSucceeds) {
            errorText = "disk full";
        }
        return saveSucceeds;
    }
};

// A rig with a root bone and one region: enough for the animate mode.
inline void installRigWithRootAndRegion() {
    auto* rig = new meshBoneComposition();
    rig->setRootBone(new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(10, 0, 0, 1)));
    rig->addTriPackage(new meshTriPackage());
    EngineAppUtilities::setBoneComposition(rig);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UserDefaults::setStoreFile(dir.filePath("defaults.ini").toStdString());
        EngineAppUtilities::resetDocumentState();
        setStartupOpenFile("");
    }

    void TearDown() override {
        delegate.reset();
        EngineAppUtilities::resetDocumentState();
        setStartupOpenFile("");
        UserDefaults::setStoreFile(dir.filePath("after.ini").toStdString());
    }

    // Builds the delegate without launching it.
    void makeDelegate() {
        auto recording = std::make_unique<RecordingServices>();
        services = recording.get();
        auto handOver = std::make_shared<std::unique_ptr<RecordingServices>>(std::move(recording));
        delegate = std::make_unique<ShellAppDelegate>([handOver]() -> std::unique_ptr<ProjectDocumentServices> {
            return std::move(*handOver);
        });
    }

    // Launches and lets the queued first focus and first activation run.
    void launch() {
        if (!delegate) {
            makeDelegate();
        }
        delegate->setExitFunction([this](int status) { applicationExits.push_back(status); });
        delegate->applicationDidFinishLaunching();
        splash()->setExitFunction([this](int status) { exitStatuses.push_back(status); });
        QTest::qWait(20);
    }

    MainWindowController& window() { return *delegate->getMainWindowController(); }
    FakeAnimateView& animateView() { return *static_cast<FakeAnimateView*>(window().getRigRenderView()); }
    SplashScreenGLController* splash() { return delegate->getSplashScreenWindow(); }

    // A folder holding a character document, as the loader looks for.
    std::string makeProjectFolder(const QString& name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        std::ofstream(folder.toStdString() + "/character.qdf") << "{}";
        return folder.toStdString();
    }

    ScopedFakeViews fakeViews;
    QTemporaryDir dir;
    ScopedScriptedAlerts alerts;
    std::unique_ptr<ShellAppDelegate> delegate;
    RecordingServices* services = nullptr;
    // the start screen's exits, and the application's
    std::vector<int> exitStatuses;
    std::vector<int> applicationExits;
};
