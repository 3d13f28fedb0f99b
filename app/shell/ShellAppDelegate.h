#pragma once
// The application delegate: runs the start-up sequence, owns the main window
// and every utility window controller for the life of the process, opens
// project folders handed to the program, and decides whether the program may
// quit. It is the application object the document state hands to engine code.

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/PreferencesPanels.h"
#include "app/shell/UserDefaultsSettingsStore.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class WindowController;
class SplashScreenGLController;
class CreateProjectWindowController;
class StartScreenWindowController;
class AnimLayerOrderWindowController;
class FrameRangeWindowInterface;
class RestorePreviousWindowController;
class ProjectDocumentServices;

// The two optional stand-alone windows of the mesh mode.
class TextureGridWindowController;
class TextureRegionsWindowController;

class ShellAppDelegate : public AppDelegate {
public:
    using ServicesFactory = std::function<std::unique_ptr<ProjectDocumentServices>()>;

    // The factory makes the document services the main window is built with.
    explicit ShellAppDelegate(ServicesFactory servicesFactory = nullptr);
    ~ShellAppDelegate() override;

    // ---- Delegate callbacks ---------------------------------------------------
    void applicationDidFinishLaunching();
    // Opens a project folder handed over by the system; true when it loaded.
    bool applicationOpenFile(const std::string& path);
    // True when the program may quit: nothing is unsaved, or the user chose to
    // save (and the save worked) or to discard; false when they cancelled.
    bool applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // The Quit item: closes the main window, which asks about unsaved
    // changes, and ends the program once it closed, whatever other windows
    // (Preferences) are open. False when the user cancelled.
    bool terminate();
    // The main window has closed (its close was approved): the program ends.
    void mainWindowDidClose();
    // How the program ends (QCoreApplication::exit by default; tests record).
    void setExitFunction(std::function<void(int)> exitFunction) { exit_ = std::move(exitFunction); }

    // ---- Set-up and actions ---------------------------------------------------
    void loadUtilWindows();
    void loadPreferencesUI();
    void showMainWindow();
    void showWindowTextureGrid();
    void showWindowRegionsList();
    void aboutAction();

    // ---- Accessors (create nothing) ---------------------------------------------
    MainWindowController* getMainWindowController() override { return mainWindow_.get(); }
    TextureRegionsWindowController* getTextureRegionsController() override { return windowRegionsList_.get(); }
    TextureGridWindowController* getTextureGridController() override { return windowTextureGrid_.get(); }
    PreferencesWindowController* getPreferencesWindowController() { return preferencesWindow_.get(); }
    // A utility window by its accessor name ("getGhostingWindowController");
    // null before loadUtilWindows or for an unknown name.
    WindowController* utilityWindow(const std::string& accessor) const;
    // The same, as the controller class its dialog library registered; null
    // when that window is not built into this program.
    template <class Controller>
    Controller* utilityWindowAs(const std::string& accessor) const {
        return dynamic_cast<Controller*>(utilityWindow(accessor));
    }
    const std::vector<std::unique_ptr<WindowController>>& utilityWindows() const { return utilWindows_; }
    SplashScreenGLController* getSplashScreenWindow() const;
    CreateProjectWindowController* getCreateProjectWindowController() const;
    StartScreenWindowController* getStartScreenWindowController() const;
    AnimLayerOrderWindowController* getAnimLayerOrderWindow() const;
    FrameRangeWindowInterface* getFrameRangeWindow() const;
    RestorePreviousWindowController* getRestorePreviousWindowController() const;
    WindowController* getGuideCanvasWindow() const { return utilityWindow("getGuideCanvasWindow"); }
    WindowController* getLightingWindow() const { return utilityWindow("getLightingWindow"); }
    WindowController* getAnimLayoutWindow() const { return utilityWindow("getAnimLayoutWindow"); }
    WindowController* getVideoPostProcessWindow() const { return utilityWindow("getVideoPostProcessWindow"); }

    // Menu items the main window builds and validates, by outlet name ("undoMenuItem").
    QAction* menuItem(const std::string& outlet) const;
    void setMenuItem(const std::string& outlet, QAction* item) { menuItems_[outlet] = item; }

private:
    ServicesFactory servicesFactory_;
    std::function<void(int)> exit_;
    std::unique_ptr<MainWindowController> mainWindow_;
    std::unique_ptr<PreferencesWindowController> preferencesWindow_;
    std::vector<std::unique_ptr<WindowController>> utilWindows_;
    std::map<std::string, WindowController*> utilByAccessor_;
    std::unique_ptr<TextureGridWindowController> windowTextureGrid_;
    std::unique_ptr<TextureRegionsWindowController> windowRegionsList_;
    std::map<std::string, QAction*> menuItems_;
    // The engine's settings store while this delegate is the application.
    UserDefaultsSettingsStore settingsStore_;
};

// The running application as the shell's delegate; null while another (or no)
// application delegate is installed.
inline ShellAppDelegate* shellAppDelegate() {
    return dynamic_cast<ShellAppDelegate*>(getAppDelegate());
}
