#include "app/shell/MainWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "app/shell/MainSplitView.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellPanels.h"
#include "app/shell/ShellRenderViews.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/alertService.h"
#include "platform/ui/keyEquivalents.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace {

const char* const kModeTitles[3] = {"Meshing", "Rig", "Animate"};

// The divider position that leaves the right-hand panels their room.
int rightPanelDivider(int windowWidth) {
    return static_cast<int>(static_cast<float>(windowWidth) - static_cast<float>(MainSplitView::kRightPanelRoom));
}

bool rigHasRootAndRegions() {
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    return rig != nullptr && rig->getRootBone() != nullptr && !rig->getTriPackages().empty();
}

} // namespace

MainWindowController::MainWindowController(ShellAppDelegate* delegate,
                                           std::unique_ptr<ProjectDocumentServices> services)
    : delegate_(delegate), services_(std::move(services)) {
    setObjectName("MainWindowController");
    setWindowTitle("Vellix");
    resize(1280, 800);
}

MainWindowController::~MainWindowController() = default;

// ---- Layout -------------------------------------------------------------------

void MainWindowController::awakeFromNib() {
    if (mainToolBar != nullptr) {
        return;
    }
    mainToolBar = new QToolBar("mainToolbar", this);
    mainToolBar->setObjectName("mainToolbar");
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, mainToolBar);

    // The main-mode button stays the toolbar's first item in every mode.
    mainModeButton = new QToolButton;
    mainModeButton->setObjectName("mainModeButton");
    mainModeButton->setCheckable(true);
    mainToolBar->addWidget(mainModeButton);
    QObject::connect(mainModeButton, &QToolButton::clicked, this, [this] {
        const int rigMode = rig_render_view != nullptr ? rig_render_view->getRigMode() : 100;
        if (rigMode == 101 || rigMode == 104 || rigMode == 107) {
            return;
        }
        std::cout << "Main Mode Btn Clicked" << std::endl;
        showMainModePopover(true);
    });

    // The main-mode popover: one button a mode, placed under the mode button.
    mainModePopover = new QFrame(this, Qt::Popup);
    mainModePopover->setObjectName("MainModePopOverViewController");
    mainModePopover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(mainModePopover);
    for (int mode = 0; mode < 3; ++mode) {
        auto* button = new QToolButton;
        button->setText(kModeTitles[mode]);
        button->setObjectName(QString("modeButton%1").arg(mode));
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this,
                         [this, mode] { MainQueue::async(this, [this, mode] { switchMainMode(mode); }); });
        if (mode == 2) {
            fullBodyBtn = button;
        }
    }
    updateMainModeButtons();

    // The export popover: rendered output, the game-engine export, or nothing.
    exportModePopover = new QFrame(this, Qt::Popup);
    exportModePopover->setObjectName("ExportMainModeWindowController");
    exportModePopover->setFrameShape(QFrame::StyledPanel);
    auto* exportLayout = new QHBoxLayout(exportModePopover);
    const struct {
        const char* title;
        const char* accessor;
    } exports[] = {{"Video", "getExportVideoWindowController"},
                   {"Game Engine", "getExportJSONWindowController"},
                   {"Cancel", nullptr}};
    for (const auto& entry : exports) {
        auto* button = new QToolButton;
        button->setText(entry.title);
        exportLayout->addWidget(button);
        const char* accessor = entry.accessor;
        QObject::connect(button, &QToolButton::clicked, this, [this, accessor] {
            showExportModePopover(false);
            WindowController* target =
                accessor != nullptr && delegate_ != nullptr ? delegate_->utilityWindow(accessor) : nullptr;
            if (target != nullptr) {
                target->showWindow();
            }
        });
    }

    // The transport bar lives in the animate mode's toolbar; the window owns it.
    playback_view = new PlaybackView;
    playback_view->setParent(this);
    playback_view->hide();
}

void MainWindowController::windowDidLoad() {
    allowMenus_ = true;
    setMinimumSize(800, 600);
    initAllViews();
    MainQueue::async(this, [this] { focusSplitView(); });
}

void MainWindowController::initAllViews() {
    if (viewsBuilt_) {
        return;
    }
    viewsBuilt_ = true;
    buildMainMenu();
    createMainTabView();
    createTextureSplitView();
    createBoneSplitView();
    createRigSplitView();
    main_tab_view->setCurrentIndex(0);
}

void MainWindowController::createMainTabView() {
    main_tab_view = new QTabWidget;
    main_tab_view->setObjectName("main_tab_view");
    // No tabs and no border: the main-mode button switches the pages.
    main_tab_view->tabBar()->hide();
    main_tab_view->setDocumentMode(true);
    setCentralWidget(main_tab_view);
}

void MainWindowController::addMainTabViewItem(QWidget* splitView) {
    main_tab_view->addTab(splitView, QString());
}

void MainWindowController::createTextureSplitView() {
    texture_render_view = new TextureGridRenderView;
    auto* regionsHolder = new TextureRegionsHolderView;
    texture_regions_view = regionsHolder->getRegionsView();
    texture_region_edit_holder_view = new TextureRegionEditHolderView;
    texture_region_edit_view = new TextureRegionEditView;
    texture_region_edit_holder_view->addHolderView(texture_region_edit_view, "texture_region_edit_view");
    texture_region_edit_holder_view->addHolderView(new TextureBoundaryRemeshView, "texture_boundary_remesh_view");
    texture_region_edit_holder_view->addHolderView(new TextureRegionSculptView, "texture_region_sculpt_view");

    textureSplitOperView = new MainSplitView("textureSplitOperView", Qt::Vertical, false);
    textureSplitOperView->addWidget(regionsHolder);
    textureSplitOperView->addWidget(texture_region_edit_holder_view);
    textureSplitOperView->setDividerPosition(130);

    textureSplitView = new MainSplitView("textureSplitView", Qt::Horizontal, true);
    textureSplitView->addWidget(texture_render_view);
    textureSplitView->addWidget(textureSplitOperView);
    // Resizing the window grows the view, not the panels: the divider stays.
    textureSplitView->setStretchFactor(0, 1);
    textureSplitView->setStretchFactor(1, 0);
    textureSplitView->setDividerPosition(130);
    addMainTabViewItem(textureSplitView);
}

void MainWindowController::createBoneSplitView() {
    bone_render_view = new BoneRenderView;
    bone_tab_holder_view = new BoneTabHolderView;
    bone_bone_view = new BoneBoneView;
    bone_region_view = new BoneRegionView;
    bone_tab_holder_view->addHolderView(new PanelView("NSView", QString()), "Blank");
    bone_tab_holder_view->addHolderView(bone_bone_view, "Bones");
    bone_tab_holder_view->addHolderView(bone_region_view, "Regions");
    bone_tab_holder_view->setTab(1);

    boneSplitView = new MainSplitView("boneSplitView", Qt::Horizontal, true);
    boneSplitView->addWidget(bone_render_view);
    boneSplitView->addWidget(bone_tab_holder_view);
    boneSplitView->setStretchFactor(0, 1);
    boneSplitView->setStretchFactor(1, 0);
    boneSplitView->setDividerPosition(880);
    addMainTabViewItem(boneSplitView);
}

void MainWindowController::createRigSplitView() {
    rig_render_view = new RigRenderView;
    rig_render_view->setCanPoseCurve(true);
    timeline_view = new TimelineView;
    timeline_view->initUI();
    parts_view = new PartsView;
    parts_view->initUI();
    motor_edit_holder_view = new MotorEditHolderView;
    motor_edit_view = new MotorEditView;
    deform_motor_edit_view = new DeformMotorEditView;
    path_edit_view = new PathEditView;
    guide_edit_view = new GuideEditView;
    warp_edit_view = new WarpEditView;
    force_edit_view = new ForceEditView;
    motor_edit_holder_view->addHolderView(motor_edit_view, "BonesTab");
    motor_edit_holder_view->addHolderView(deform_motor_edit_view, "DeformTab");
    motor_edit_holder_view->addHolderView(path_edit_view, "PathTab");
    motor_edit_holder_view->addHolderView(guide_edit_view, "GuideTab");
    motor_edit_holder_view->addHolderView(warp_edit_view, "WarpTab");
    motor_edit_holder_view->addHolderView(force_edit_view, "FieldTab");
    motor_edit_holder_view->setTab(0);

    rigColumnSplitView = new MainSplitView("rigColumnSplitView", Qt::Vertical, false);
    rigColumnSplitView->addWidget(rig_render_view);
    rigColumnSplitView->addWidget(timeline_view);
    rigPropSplitView = new MainSplitView("rigPropSplitView", Qt::Vertical, false);
    rigPropSplitView->addWidget(parts_view);
    rigPropSplitView->addWidget(motor_edit_holder_view);
    rigSplitView = new MainSplitView("rigSplitView", Qt::Horizontal, true);
    rigSplitView->addWidget(rigColumnSplitView);
    rigSplitView->addWidget(rigPropSplitView);
    rigSplitView->setStretchFactor(0, 1);
    rigSplitView->setStretchFactor(1, 0);

    rigSplitView->setDividerPosition(830);
    rigColumnSplitView->setDividerPosition(450);
    rigPropSplitView->setDividerPosition(550);
    addMainTabViewItem(rigSplitView);
}

void MainWindowController::swapBoneSplitView(int value) {
    QTabWidget* tabs = bone_tab_holder_view->getTabView();
    while (tabs->count() > 3) {
        QWidget* page = tabs->widget(3);
        tabs->removeTab(3);
        page->deleteLater();
    }
    if (value == 11 || value == 12) {
        auto* weights = new BoneWeightView;
        if (value == 12) {
            weights->createAutoWeightControls();
        } else {
            weights->createManualWeightControls();
        }
        bone_tab_holder_view->addHolderView(weights, "BoneWeighting");
        bone_tab_holder_view->setTab(3);
        weights->refreshUI();
    }
}

bool MainWindowController::stopAllRenders() {
    ShellRenderView* views[3] = {texture_render_view, bone_render_view, rig_render_view};
    for (ShellRenderView* view : views) {
        if (view != nullptr) {
            view->setDrawActive(false);
        }
    }
    if (delegate_ != nullptr && delegate_->getAnimLayerOrderWindow() != nullptr) {
        delegate_->getAnimLayerOrderWindow()->setActive(false);
    }
    // A frame already under way (a bake on its worker holds the animate view's
    // lock) finishes first; new frames see the drawing switched off.
    bool allStopped = true;
    for (ShellRenderView* view : views) {
        if (view == nullptr) {
            continue;
        }
        std::timed_mutex* drawLock = view->getDrawLock();
        if (drawLock->try_lock_for(std::chrono::milliseconds(drawStopWaitMs_))) {
            drawLock->unlock();
        } else {
            std::cout << "MainWindowController::stopAllRenders() - Warning, " << view->objectName().toStdString()
                      << " is still drawing after " << drawStopWaitMs_ << " ms" << std::endl;
            allStopped = false;
        }
    }
    return allStopped;
}

void MainWindowController::resumeModeDrawing() {
    ShellRenderView* views[3] = {texture_render_view, bone_render_view, rig_render_view};
    const int mode = EngineAppUtilities::getMainMode();
    if (mode >= 0 && mode < 3 && views[mode] != nullptr) {
        views[mode]->setDrawActive(true);
    }
}

void MainWindowController::focusSplitView() {
    stopAllRenders();
    focusSplitViewWorker();
}

void MainWindowController::focusSplitViewWorker() {
    showVideoPostProcess(false);
    // Every toolbar item after the main-mode button belongs to the mode left.
    const QList<QAction*> items = mainToolBar->actions();
    for (int i = static_cast<int>(items.size()) - 1; i >= 1; --i) {
        mainToolBar->removeAction(items[i]);
    }
    services_->clearUndoStacks();
    services_->clearRedoStacks();

    const int p = rightPanelDivider(width());
    switch (EngineAppUtilities::getMainMode()) {
    case 0:
        main_tab_view->setCurrentIndex(0);
        texture_render_view->setDrawActive(true);
        textureSplitView->setDividerPosition(p);
        texture_region_edit_view->placeUI();
        break;
    case 1:
        main_tab_view->setCurrentIndex(1);
        bone_render_view->setShouldRefreshTexture(true);
        if (EngineAppUtilities::getBoneComposition() != nullptr) {
            bone_render_view->setShouldUpdateWithNewData();
        }
        bone_render_view->showBoneWeightCircle(false);
        bone_render_view->clearBoneSelection();
        bone_render_view->setTransformMode(1);
        bone_render_view->showBoneRenders(false);
        bone_render_view->setDrawActive(true);
        bone_render_view->setRefreshVisible(true);
        boneSplitView->setDividerPosition(p);
        bone_tab_holder_view->setTab(2);
        bone_render_view->setCanBoneRigCurve(true);
        break;
    case 2:
        NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
        main_tab_view->setCurrentIndex(2);
        rig_render_view->tryInstantRefreshPose();
        services_->cacheUndoBaseDocument();
        rig_render_view->setShouldRefreshTexture(true);
        rig_render_view->setShouldRefreshGuides(true);
        rig_render_view->setDrawActive(true);
        parts_view->getRigPartsHolderView()->reloadData();
        parts_view->getRegionPartsHolderView()->reloadData();
        parts_view->getForcePartsHolderView()->reloadData();
        parts_view->getGuidePartsHolderView()->reloadData();
        motor_edit_view->placeUI();
        timeline_view->refreshUI();
        timeline_view->getKnotHolderView()->clearInterpolateManagers();
        rigColumnSplitView->setDividerPosition(500);
        rigPropSplitView->setDividerPosition(200);
        rigSplitView->setDividerPosition(p);
        break;
    default:
        break;
    }

    if (delegate_ != nullptr) {
        WindowController* closeOut[] = {delegate_->getGuideCanvasWindow(), delegate_->getLightingWindow(),
                                        delegate_->getAnimLayoutWindow()};
        for (WindowController* window : closeOut) {
            if (window != nullptr) {
                window->orderOut();
            }
        }
        if (AnimLayerOrderWindowController* layerOrder = delegate_->getAnimLayerOrderWindow()) {
            layerOrder->setActive(false);
            layerOrder->orderOut();
        }
    }
}

void MainWindowController::windowDidBecomeMain() {
    MainQueue::async(this, [this] { didBecomeMainHelper(); });
}

void MainWindowController::didBecomeMainHelper() {
    if (firstTimeRun) {
        return;
    }
    texture_region_edit_view->placeUI();
    firstTimeRun = true;
    if (!getStartupOpenFile().empty()) {
        loadFileOnStart();
    } else {
        showStartScreen();
    }
}

void MainWindowController::loadFileOnStart() {
    if (!loadProjectFromPath(getStartupOpenFile(), false)) {
        showStartScreen();
    }
}

void MainWindowController::showStartScreen() {
    SplashScreenGLController* splash = delegate_ != nullptr ? delegate_->getSplashScreenWindow() : nullptr;
    if (splash == nullptr) {
        return;
    }
    splash->setAllowMenusFunction([this](bool allow) { setAllowMenus(allow); });
    splash->startGLRenders();
    splash->present();
}

void MainWindowController::showMainModePopover(bool show) {
    if (!show) {
        mainModePopover->hide();
        return;
    }
    fullBodyBtn->setEnabled(false);
    if (rigHasRootAndRegions()) {
        fullBodyBtn->setEnabled(true);
    }
    mainModePopover->adjustSize();
    mainModePopover->move(mainModeButton->mapToGlobal(QPoint(0, mainModeButton->height())));
    mainModePopover->show();
}

void MainWindowController::showExportModePopover(bool show) {
    if (delegate_ != nullptr) {
        WindowController* closeFirst[] = {delegate_->getVideoPostProcessWindow(), delegate_->getAnimLayoutWindow(),
                                          delegate_->getAnimLayerOrderWindow()};
        for (WindowController* window : closeFirst) {
            if (window != nullptr && window->isWindowVisible()) {
                window->orderOut();
            }
        }
    }
    if (!show) {
        exportModePopover->hide();
        return;
    }
    exportModePopover->adjustSize();
    exportModePopover->move(mainToolBar->mapToGlobal(QPoint(mainToolBar->width() / 2, mainToolBar->height())));
    exportModePopover->show();
}

void MainWindowController::showVideoPostProcess(bool show) {
    if (delegate_ == nullptr || delegate_->getVideoPostProcessWindow() == nullptr) {
        return;
    }
    if (show) {
        delegate_->getVideoPostProcessWindow()->showWindow();
    } else {
        delegate_->getVideoPostProcessWindow()->orderOut();
    }
}

void MainWindowController::reloadRegionsDisplayTables() {
    if (texture_regions_view != nullptr) {
        texture_regions_view->reloadData();
    }
}

void MainWindowController::showSpriteSwapWindow() {
    WindowController* spriteSwap =
        delegate_ != nullptr ? delegate_->utilityWindow("getSpriteSwapWindowController") : nullptr;
    if (spriteSwap == nullptr) {
        return;
    }
    QWidget* sheet = spriteSwap->window();
    if (sheet->parentWidget() != this) {
        sheet->setParent(this, Qt::Dialog | Qt::Sheet);
    }
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void MainWindowController::switchMainMode(int mode) {
    std::cout << "MainModePopOverViewController - main mode " << mode << std::endl;
    const int current = EngineAppUtilities::getMainMode();
    if (mode == current) {
        showMainModePopover(false);
        return;
    }
    if (current == 2 && (mode == 0 || mode == 1)) {
        setPlaybackToStartTime();
    }
    EngineAppUtilities::setMainMode(mode);
    showMainModePopover(false);
    resetMainModeButton();
    focusSplitView();
}

void MainWindowController::updateMainModeButtons() {
    const int mode = EngineAppUtilities::getMainMode();
    if (mode >= 0 && mode < 3 && mainModeButton != nullptr) {
        mainModeButton->setText(kModeTitles[mode]);
    }
}

void MainWindowController::resetMainModeButton() {
    mainModeButton->setChecked(false);
    updateMainModeButtons();
}

void MainWindowController::setPlaybackToStartTime() {
    if (playback_view != nullptr) {
        playback_view->setTime(EngineAppUtilities::getPlaybackRange().first);
    }
}

void MainWindowController::refreshRigRenderView() {
    rig_render_view->removePoseAnimRender();
    rig_render_view->tryInstantCreatePose();
}

QAction* MainWindowController::menuAction(const QString& actionName) const {
    for (QAction* action : findChildren<QAction*>()) {
        if (action->objectName() == actionName) {
            return action;
        }
    }
    return nullptr;
}

void MainWindowController::buildMainMenu() {
    struct Item {
        const char* menu;
        const char* title;
        const char* action;
        const char* outlet;
        std::function<void()> run;
    };
    const std::vector<Item> items = {
        {"&File", "New Project...", "newDocument:", "createNewDocItem", [this] { newDocument(); }},
        {"&File", "Open Project...", "openDocument:", "openDocItem", [this] { openDocument(); }},
        {"&File", "Save", "saveDocument:", "saveDocItem", [this] { saveDocument(); }},
        {"&File", "Save As...", "saveDocumentAs:", "saveAsDocItem", [this] { saveDocumentAs(); }},
        {"&File", "Restore Previous Checkpoint...", "restorePrevious:", "restorePreviousItem",
         [this] { restorePrevious(); }},
        {"&File", "Revert to Saved", "myRevertToSaved:", "revertItem", nullptr},
        {"&File", "Preferences...", "showPreferences:", "preferencesItem",
         [this] {
             if (delegate_ != nullptr && delegate_->getPreferencesWindowController() != nullptr) {
                 delegate_->getPreferencesWindowController()->showWindow();
             }
         }},
        {"&File", "Quit", "terminate:", "quitItem",
         [this] {
             if (delegate_ != nullptr) {
                 delegate_->terminate();
             } else {
                 close();
             }
         }},
        {"&Edit", "Undo", "myUndo:", "undoMenuItem", [this] { myUndo(); }},
        {"&Edit", "Redo", "myRedo:", "redoMenuItem", [this] { myRedo(); }},
        {"&Mode", "Meshing", "myModeMeshing:", "meshingItem", [this] { switchMainMode(0); }},
        {"&Mode", "Rig", "myModeRig:", "rigItem", [this] { switchMainMode(1); }},
        {"&Mode", "Animate", "myModeAnimate:", "animateItem",
         [this] {
             if (rigHasRootAndRegions()) {
                 switchMainMode(2);
             }
         }},
        {"&Help", "About Vellix", "aboutAction:", "aboutItem",
         [this] {
             if (delegate_ != nullptr) {
                 delegate_->aboutAction();
             }
         }},
    };
    std::map<QString, QMenu*> menus;
    for (const Item& item : items) {
        QMenu*& menu = menus[item.menu];
        if (menu == nullptr) {
            menu = menuBar()->addMenu(item.menu);
        }
        QAction* action = menu->addAction(item.title);
        action->setObjectName(item.action);
        action->setShortcut(KeyEquivalents::shortcutForAction(item.action));
        if (item.run) {
            QObject::connect(action, &QAction::triggered, this, item.run);
        } else {
            action->setEnabled(false);
        }
        if (delegate_ != nullptr) {
            delegate_->setMenuItem(item.outlet, action);
        }
    }
}

void MainWindowController::closeEvent(QCloseEvent* event) {
    if (closeApproved_ || delegate_ == nullptr || delegate_->applicationShouldTerminate()) {
        closeApproved_ = true;
        event->accept();
        // The program ends with its main window, whatever other window is open.
        if (delegate_ != nullptr) {
            delegate_->mainWindowDidClose();
        }
        return;
    }
    event->ignore();
}

bool MainWindowController::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && viewsBuilt_) {
        windowDidBecomeMain();
    }
    return QMainWindow::event(event);
}
