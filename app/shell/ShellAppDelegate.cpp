/*
 * Drives the program's life: launching installs this delegate and its settings store, loads the
 * preferences, builds the utility and preference windows, then shows the main window. Opening a
 * file and quitting both go through the main window's save handling. Utility windows are made by
 * class name from a table and found again through an accessor map of pointers they own; the
 * texture windows are built on first show.
 */
#include "app/shell/ShellAppDelegate.h"

#include "app/shell/DialogInterfaces.h"
#include "app/shell/EngineProjectServices.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/PreferencesPanels.h"
#include "app/shell/ProjectDocumentServices.h"
#include "app/shell/ShellViewInterfaces.h"
#include "app/shell/StartWindow.h"
#include "app/shell/TextureGridWindowController.h"
#include "app/shell/UtilityWindowFactories.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/userDefaults.h"

#include <QCoreApplication>

#include <iostream>

// A null factory falls back to the engine's project services.
ShellAppDelegate::ShellAppDelegate(ServicesFactory servicesFactory)
    : servicesFactory_(std::move(servicesFactory)), exit_([](int status) { QCoreApplication::exit(status); }) {
    if (!servicesFactory_) {
        servicesFactory_ = [] { return std::make_unique<EngineProjectServices>(); };
    }
}

// Each global is cleared only while it still points at this delegate, so one installed later is
// left in place.
ShellAppDelegate::~ShellAppDelegate() {
    if (getAppDelegate() == this) {
        setAppDelegate(nullptr);
    }
    if (&processSettings() == &settingsStore_) {
        setProcessSettings(nullptr);
    }
    // The main window goes first: its teardown may still reach the utility windows.
    mainWindow_.reset();
}

// The settings store is installed before loadPreferences, so the preferences are read from the
// user defaults.
void ShellAppDelegate::applicationDidFinishLaunching() {
    setAppDelegate(this);
    // The engine's preferences live in the user defaults from here on.
    setProcessSettings(&settingsStore_);
    EngineAppUtilities::loadPreferences();
    loadUtilWindows();
    showMainWindow();
}

bool ShellAppDelegate::applicationOpenFile(const std::string& path) {
    // Before launch has finished, the path is kept for start-up and nothing opens.
    if (getAppDelegate() != this || !mainWindow_) {
        setStartupOpenFile(path);
        return false;
    }
    // No project is opened in main mode 2 while the rig view is playing back.
    if (EngineAppUtilities::getMainMode() == 2 && mainWindow_->getRigRenderView() != nullptr &&
        mainWindow_->getRigRenderView()->getShouldPlayback()) {
        return false;
    }
    std::cout << "Appdelegate::openFile() - Trying to save out current changes if required" << std::endl;
    if (!mainWindow_->tryToSaveProject()) {
        // The open project could not be saved: keep it rather than lose its changes.
        return false;
    }
    const bool loaded = mainWindow_->loadProjectFromPath(path, false);
    // Only a project that loaded is added to the recent documents.
    if (loaded) {
        RecentDocuments::noteNewRecentDocument(path);
    }
    // When menus are not allowed, the splash window is dismissed later on the main queue, with the
    // main window as the call's context.
    if (loaded && !mainWindow_->getAllowMenus()) {
        MainQueue::async(mainWindow_.get(), [this] {
            if (SplashScreenGLController* splash = getSplashScreenWindow()) {
                splash->dismissAfterProjectOpened();
            }
        });
    }
    return loaded;
}

// Button 0 (Save) allows quitting only if the save worked; 1 (Don't Save) allows it; any other
// answer, such as Cancel, refuses.
bool ShellAppDelegate::applicationShouldTerminate() {
    if (!EngineAppUtilities::isDocumentModified() || !mainWindow_) {
        return true;
    }
    AlertRequest request;
    request.messageText = "Do you want to save the changes made to this project?";
    request.informativeText = "Your changes will be lost if you don't save them.";
    request.buttons = QStringList{"Save", "Don't Save", "Cancel"};
    request.sheetParent = mainWindow_.get();
    switch (alertService().runAlert(request)) {
    case 0:
        return mainWindow_->tryToSaveProject();
    case 1:
        return true;
    default:
        return false;
    }
}

// With no main window, the question is asked here and the program exits with status 0 if it is
// approved.
bool ShellAppDelegate::terminate() {
    if (!mainWindow_) {
        if (!applicationShouldTerminate()) {
            return false;
        }
        exit_(0);
        return true;
    }
    // The close asks the question; an approved close ends the program.
    return mainWindow_->close();
}

void ShellAppDelegate::mainWindowDidClose() {
    exit_(0);
}

// Runs once: a later call finds the list filled and returns. Each table entry is created by class
// name; a null controller is stored as null, so its accessor yields null.
void ShellAppDelegate::loadUtilWindows() {
    if (!utilWindows_.empty()) {
        return;
    }
    UtilityWindowFactories::registerShellWindows();
    for (const UtilityWindowEntry& entry : utilityWindowTable()) {
        std::unique_ptr<WindowController> controller = UtilityWindowFactories::create(entry.className);
        utilByAccessor_[entry.accessor] = controller.get();
        utilWindows_.push_back(std::move(controller));
    }
    loadPreferencesUI();
}

// Built once; the pane order, General then Colors, is the toolbar order, and General is checked
// first.
void ShellAppDelegate::loadPreferencesUI() {
    if (!preferencesWindow_) {
        std::vector<std::unique_ptr<PreferencesPane>> panes;
        panes.push_back(std::make_unique<PreferencesGeneralViewController>());
        panes.push_back(std::make_unique<PreferencesColourViewController>());
        preferencesWindow_ = std::make_unique<PreferencesWindowController>(
            std::move(panes), QCoreApplication::translate("Preferences", "Preferences"));
    }
}

// The main window is created once with fresh services from the factory; each call shows, raises
// and activates it.
void ShellAppDelegate::showMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = std::make_unique<MainWindowController>(this, servicesFactory_());
        mainWindow_->awakeFromNib();
        mainWindow_->windowDidLoad();
    }
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
    mainWindow_->windowDidBecomeMain();
}

// Created on first show and kept for the process.
void ShellAppDelegate::showWindowTextureGrid() {
    if (!windowTextureGrid_) {
        windowTextureGrid_ = std::make_unique<TextureGridWindowController>();
    }
    windowTextureGrid_->showWindow();
}

void ShellAppDelegate::showWindowRegionsList() {
    if (!windowRegionsList_) {
        windowRegionsList_ = std::make_unique<TextureRegionsWindowController>();
    }
    // The regions list is reloaded on every show.
    windowRegionsList_->reloadData();
    windowRegionsList_->showWindow();
}

void ShellAppDelegate::aboutAction() {
    AlertRequest request;
    request.messageText = QCoreApplication::applicationName();
    request.informativeText =
        QString("Version %1\n2D character animation authoring.").arg(QCoreApplication::applicationVersion());
    alertService().runAlert(request);
}

WindowController* ShellAppDelegate::utilityWindow(const std::string& accessor) const {
    const auto found = utilByAccessor_.find(accessor);
    return found == utilByAccessor_.end() ? nullptr : found->second;
}

// dynamic_cast yields null when no window is registered under that accessor or the window is of
// another class.
SplashScreenGLController* ShellAppDelegate::getSplashScreenWindow() const {
    return dynamic_cast<SplashScreenGLController*>(utilityWindow("getSplashScreenWindow"));
}

CreateProjectWindowController* ShellAppDelegate::getCreateProjectWindowController() const {
    return dynamic_cast<CreateProjectWindowController*>(utilityWindow("getCreateProjectWindowController"));
}

StartScreenWindowController* ShellAppDelegate::getStartScreenWindowController() const {
    return dynamic_cast<StartScreenWindowController*>(utilityWindow("getStartScreenWindowController"));
}

AnimLayerOrderWindowController* ShellAppDelegate::getAnimLayerOrderWindow() const {
    return dynamic_cast<AnimLayerOrderWindowController*>(utilityWindow("getAnimLayerOrderWindow"));
}

RestorePreviousWindowController* ShellAppDelegate::getRestorePreviousWindowController() const {
    return dynamic_cast<RestorePreviousWindowController*>(utilityWindow("getRestorePreviousWindowController"));
}

FrameRangeWindowInterface* ShellAppDelegate::getFrameRangeWindow() const {
    return utilityWindowAs<FrameRangeWindowInterface>("getFrameRangeWindow");
}

// Null for an outlet that setMenuItem never stored.
QAction* ShellAppDelegate::menuItem(const std::string& outlet) const {
    const auto found = menuItems_.find(outlet);
    return found == menuItems_.end() ? nullptr : found->second;
}
