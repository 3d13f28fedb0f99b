/*
 * Builds and runs the main window: a QTabWidget with hidden tabs holds one split view per main
 * mode (meshing, rig, animate). Each split view is filled with views made by name through
 * ShellViewFactories, or with empty views where an optional factory is missing. A mode switch goes
 * through focusSplitView: it switches off the three views' drawing and waits briefly on each
 * view's draw lock. It then shows the new page, turns its view back on, clears undo and redo, and
 * rebuilds the toolbar items after the main-mode button. Play and bake notifications are counted
 * in playbackWorkers_ on the main queue, and the editing controls stay off while that count is
 * above zero.
 */
#include "app/shell/MainWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "app/shell/DialogInterfaces.h"
#include "app/shell/MainSplitView.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellPanels.h"
#include "app/shell/ShellViewFactories.h"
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
#include <QButtonGroup>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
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
    // Posted on the main thread (the transport) or by the animate view's bake
    // worker; either way the workers run queued on the main thread.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_START_PLAYING,
                                    [this](const NotificationCenter::Notification&) {
                                        MainQueue::async(this, [this] { startPlayBackWorker(); });
                                    });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_END_PLAYING,
                                    [this](const NotificationCenter::Notification&) {
                                        MainQueue::async(this, [this] { endPlayBackWorker(); });
                                    });
    // The rig view posts these from its frames too: the segment changes on
    // the main thread.
    for (const bool available : {false, true}) {
        NotificationCenter::addObserver(
            this, available ? MAIN_NOTIFY_TEST_AVAILABLE : MAIN_NOTIFY_TEST_EMPTY,
            [this, available](const NotificationCenter::Notification&) {
                MainQueue::async(this, [this, available] {
                    // The bone mode control exists only while the rig toolbar is out, so it may be
                    // null here.
                    if (boneModeSegmentControl != nullptr && boneModeSegmentControl->button(2) != nullptr) {
                        boneModeSegmentControl->button(2)->setEnabled(available);
                    }
                    validateMenuItems();
                });
            },
            NotificationCenter::Delivery::PostingThread);
    }
}

MainWindowController::~MainWindowController() {
    // The observers are removed first, so no later post calls into this window.
    NotificationCenter::removeObservers(this);
}

// ---- Layout -------------------------------------------------------------------

void MainWindowController::awakeFromNib() {
    // Runs once: a second call finds the toolbar built and returns.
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
        // In rig modes 101, 104 and 107 the mode button does nothing.
        if (rigEditModeBlocksToolbar()) {
            return;
        }
        std::cout << "Main Mode Btn Clicked" << std::endl;
        showMainModePopover(true);
    });

    buildMainModePopover();
    buildExportPopover();
}

void MainWindowController::buildMainModePopover() {
    // The main-mode popover: one button a mode, placed under the mode button.
    mainModePopover = new QFrame(this, Qt::Popup);
    mainModePopover->setObjectName("MainModePopOverViewController");
    mainModePopover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(mainModePopover);
    // Button i switches to mode i; the switch is queued on the main queue rather than run inside
    // the click handler.
    for (int mode = 0; mode < 3; ++mode) {
        auto* button = new QToolButton;
        button->setText(kModeTitles[mode]);
        button->setObjectName(QString("modeButton%1").arg(mode));
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this,
                         [this, mode] { MainQueue::async(this, [this, mode] { switchMainMode(mode); }); });
        // The Animate button is kept so showMainModePopover can enable it only when the rig has a
        // root bone and regions.
        if (mode == 2) {
            fullBodyBtn = button;
        }
    }
    updateMainModeButtons();
}

void MainWindowController::buildExportPopover() {
    // The export popover: rendered output, the game-engine export, or nothing.
    exportModePopover = new QFrame(this, Qt::Popup);
    exportModePopover->setObjectName("ExportMainModeViewController");
    exportModePopover->setFrameShape(QFrame::StyledPanel);
    auto* exportLayout = new QHBoxLayout(exportModePopover);
    // Cancel has no accessor, so it only closes the popover; the other buttons close it and then
    // show the delegate's window of that name, when one exists.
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
}

void MainWindowController::windowDidLoad() {
    // Menus are allowed from here on, and the views are built before focusing the split view is
    // queued to run later on the main queue.
    allowMenus_ = true;
    setMinimumSize(800, 600);
    initAllViews();
    MainQueue::async(this, [this] { focusSplitView(); });
}

void MainWindowController::initAllViews() {
    // Guarded so a second call builds nothing twice.
    if (viewsBuilt_) {
        return;
    }
    viewsBuilt_ = true;
    // The order matters: the tab widget must exist before the split views add their pages, and the
    // registered views before the split views that place them; pages go in as mode 0, 1, 2, the
    // index focusSplitViewWorker selects by mode.
    buildMainMenu();
    createMainTabView();
    createRegisteredViews();
    createTextureSplitView();
    createBoneSplitView();
    createRigSplitView();
    main_tab_view->setCurrentIndex(0);
    createAdditionalMenus();
}

void MainWindowController::createRegisteredViews() {
    // Unlike the panels made later, these views are created without a hasFactory check.
    texture_render_view = ShellViewFactories::createAs<MeshViewInterface>("TextureGridRenderView", *this);
    // The list is made after the view (with the mode-0 split view).
    MeshRegionListAccess regionList;
    regionList.reloadData = [this] { reloadRegionsDisplayTables(); };
    // The list reports at most one selected row; -1 from the list means no selection and gives an
    // empty vector.
    regionList.selectedRows = [this] {
        const int row = texture_regions_view != nullptr ? texture_regions_view->selectedRow() : -1;
        return row >= 0 ? std::vector<int>{row} : std::vector<int>{};
    };
    // One row at a time: the list selects single rows.
    regionList.selectRow = [this](int row, bool) {
        if (texture_regions_view != nullptr) {
            texture_regions_view->selectRow(row);
        }
    };
    regionList.deselectAll = [this] {
        if (texture_regions_view != nullptr) {
            texture_regions_view->selectRow(-1);
        }
    };
    texture_render_view->setRegionListAccess(regionList);
    bone_render_view = ShellViewFactories::createAs<RigViewInterface>("BoneRenderView", *this);
    rig_render_view = ShellViewFactories::createAs<AnimateViewInterface>("RigRenderView", *this);
    rig_render_view->setBakeProgressHandler([this](const BakeProgress& progress) { showBakeProgress(progress); });
    // The transport is made after the animate view it drives.
    playback_view = ShellViewFactories::createAs<PlaybackViewInterface>("PlaybackView", *this);
    // Kept by the window while its toolbar item is out (other main modes).
    playback_view->viewWidget()->setParent(this);
    playback_view->viewWidget()->hide();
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
    // Optional: tests of other views run with an empty list and no tools.
    if (ShellViewFactories::hasFactory("TextureRegionsHolderView")) {
        texture_regions_view =
            ShellViewFactories::createAs<TextureRegionsViewInterface>("TextureRegionsHolderView", *this);
    } else {
        texture_regions_view = new EmptyTextureRegionsView;
    }
    if (ShellViewFactories::hasFactory("TextureRegionEditHolderView")) {
        texture_region_edit_holder_view =
            ShellViewFactories::createAs<TextureRegionEditHolderInterface>("TextureRegionEditHolderView", *this);
    } else {
        texture_region_edit_holder_view = new EmptyTextureRegionEditHolder;
    }
    QWidget* regionsHolder = texture_regions_view->viewWidget();

    textureSplitOperView = new MainSplitView("textureSplitOperView", Qt::Vertical, false);
    textureSplitOperView->addWidget(regionsHolder);
    textureSplitOperView->addWidget(texture_region_edit_holder_view->viewWidget());
    // The region list above gets the top 130 points, and the edit holder takes the rest.
    textureSplitOperView->setDividerPosition(130);

    textureSplitView = new MainSplitView("textureSplitView", Qt::Horizontal, true);
    textureSplitView->addWidget(texture_render_view->viewWidget());
    textureSplitView->addWidget(textureSplitOperView);
    // Resizing the window grows the view, not the panels: the divider stays.
    textureSplitView->setStretchFactor(0, 1);
    textureSplitView->setStretchFactor(1, 0);
    // 130 only until mode 0 is focused, when focusSplitViewWorker moves the divider to the window
    // width less 450.
    textureSplitView->setDividerPosition(130);
    addMainTabViewItem(textureSplitView);
}

void MainWindowController::createBoneSplitView() {
    // Optional: tests of other views run with empty lists.
    if (ShellViewFactories::hasFactory("BoneTabHolderView")) {
        bone_tab_holder_view = ShellViewFactories::createAs<RigTabHolderInterface>("BoneTabHolderView", *this);
    } else {
        bone_tab_holder_view = new EmptyRigTabHolder;
    }
    if (ShellViewFactories::hasFactory("BoneBoneView")) {
        bone_bone_view = ShellViewFactories::createAs<RigBoneListInterface>("BoneBoneView", *this);
    } else {
        bone_bone_view = new EmptyRigBoneList;
    }
    if (ShellViewFactories::hasFactory("BoneRegionView")) {
        bone_region_view = ShellViewFactories::createAs<RigRegionListInterface>("BoneRegionView", *this);
    } else {
        bone_region_view = new EmptyRigRegionList;
    }
    // A blank page comes first, so Bones and Regions are tabs 1 and 2, and a weighting page added
    // by swapBoneSplitView lands at tab 3.
    bone_tab_holder_view->addHolderView(new PanelView("NSView", QString()), "Blank");
    bone_tab_holder_view->addHolderView(bone_bone_view->viewWidget(), "Bones");
    bone_tab_holder_view->addHolderView(bone_region_view->viewWidget(), "Regions");
    bone_tab_holder_view->setTab(1);

    boneSplitView = new MainSplitView("boneSplitView", Qt::Horizontal, true);
    boneSplitView->addWidget(bone_render_view->viewWidget());
    boneSplitView->addWidget(bone_tab_holder_view->viewWidget());
    boneSplitView->setStretchFactor(0, 1);
    boneSplitView->setStretchFactor(1, 0);
    // Replaced by the right-panel position when mode 1 is focused.
    boneSplitView->setDividerPosition(880);
    addMainTabViewItem(boneSplitView);
}

MotorPanelInterface* MainWindowController::createMotorPanel(const char* className, const char* title) {
    // Optional: tests of other views run with empty pages.
    if (ShellViewFactories::hasFactory(className)) {
        return ShellViewFactories::createAs<MotorPanelInterface>(className, *this);
    }
    // The empty view gets the class name and a title for its page.
    return new EmptyMotorEditView(className, title);
}

void MainWindowController::createRigSplitView() {
    rig_render_view->setCanPoseCurve(true);
    // Required: the menus and panels reach the key and curve panes through it.
    timeline_view = ShellViewFactories::createAs<TimelineViewInterface>("TimelineView", *this);
    timeline_view->initUI();
    // Optional: tests of other views run without part lists.
    if (ShellViewFactories::hasFactory("PartsView")) {
        parts_view = ShellViewFactories::createAs<PartsViewInterface>("PartsView", *this);
    } else {
        parts_view = new EmptyPartsView;
    }
    // Optional: tests of other views run with a plain page stack.
    if (ShellViewFactories::hasFactory("MotorEditHolderView")) {
        motor_edit_holder_view = ShellViewFactories::createAs<MotorEditHolderInterface>("MotorEditHolderView", *this);
    } else {
        motor_edit_holder_view = new EmptyMotorEditHolderView;
    }
    motor_edit_view = createMotorPanel("MotorEditView", "Bone Motors");
    deform_motor_edit_view = createMotorPanel("DeformMotorEditView", "Region Motors");
    path_edit_view = new PathEditView;
    guide_edit_view = new GuideEditView;
    warp_edit_view = new WarpEditView;
    force_edit_view = new ForceEditView;
    // Tab order: bones 0, deform 1, path 2, guide 3, warp 4, field 5; setTab(0) opens on bone
    // motors.
    motor_edit_holder_view->addHolderView(motor_edit_view->viewWidget(), "BonesTab");
    motor_edit_holder_view->addHolderView(deform_motor_edit_view->viewWidget(), "DeformTab");
    motor_edit_holder_view->addHolderView(path_edit_view, "PathTab");
    motor_edit_holder_view->addHolderView(guide_edit_view, "GuideTab");
    motor_edit_holder_view->addHolderView(warp_edit_view, "WarpTab");
    motor_edit_holder_view->addHolderView(force_edit_view, "FieldTab");
    motor_edit_holder_view->setTab(0);

    rigColumnSplitView = new MainSplitView("rigColumnSplitView", Qt::Vertical, false);
    rigColumnSplitView->addWidget(rig_render_view->viewWidget());
    rigColumnSplitView->addWidget(timeline_view->viewWidget());
    rigPropSplitView = new MainSplitView("rigPropSplitView", Qt::Vertical, false);
    rigPropSplitView->addWidget(parts_view->viewWidget());
    rigPropSplitView->addWidget(motor_edit_holder_view->viewWidget());
    rigSplitView = new MainSplitView("rigSplitView", Qt::Horizontal, true);
    rigSplitView->addWidget(rigColumnSplitView);
    rigSplitView->addWidget(rigPropSplitView);
    rigSplitView->setStretchFactor(0, 1);
    rigSplitView->setStretchFactor(1, 0);

    // The outer divider is moved to the right-panel position when mode 2 is focused; the two inner
    // ones are reset there too.
    rigSplitView->setDividerPosition(830);
    rigColumnSplitView->setDividerPosition(450);
    rigPropSplitView->setDividerPosition(550);
    addMainTabViewItem(rigSplitView);
}

void MainWindowController::swapBoneSplitView(int value) {
    // Every tab from 3 on goes first, so at most one weighting page exists. Value 11 adds manual
    // controls and 12 automatic ones; any other value only removes.
    bone_tab_holder_view->removeTabsFrom(3);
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
    // Indexed by main mode (0 mesh, 1 rig, 2 animate); resumeModeDrawing relies on the same order.
    EditingViewInterface* views[3] = {texture_render_view, bone_render_view, rig_render_view};
    // A running bake holds the animate view's lock for its whole length: it is
    // asked to stop first, so the wait below is one baked frame at most.
    if (rig_render_view != nullptr) {
        rig_render_view->stopCacheCompute();
    }
    for (EditingViewInterface* view : views) {
        if (view != nullptr) {
            view->setDrawActive(false);
        }
    }
    // The layer order window is made inactive along with the views.
    if (delegate_ != nullptr && delegate_->getAnimLayerOrderWindow() != nullptr) {
        delegate_->getAnimLayerOrderWindow()->setActive(false);
    }
    // A frame already under way (a bake on its worker holds the animate view's
    // lock) finishes first; new frames see the drawing switched off.
    bool allStopped = true;
    for (EditingViewInterface* view : views) {
        if (view == nullptr) {
            continue;
        }
        std::timed_mutex* drawLock = view->getDrawLock();
        // Taking the lock and releasing it at once shows the frame under way has ended. A timeout
        // only logs and makes the result false, and the remaining views are still checked.
        if (drawLock->try_lock_for(std::chrono::milliseconds(drawStopWaitMs_))) {
            drawLock->unlock();
        } else {
            std::cout << "MainWindowController::stopAllRenders() - Warning, "
                      << view->viewWidget()->objectName().toStdString() << " is still drawing after "
                      << drawStopWaitMs_ << " ms" << std::endl;
            allStopped = false;
        }
    }
    return allStopped;
}

void MainWindowController::resumeModeDrawing() {
    EditingViewInterface* views[3] = {texture_render_view, bone_render_view, rig_render_view};
    const int mode = EngineAppUtilities::getMainMode();
    // Only the current mode's view is switched back on, and only for modes 0 to 2.
    if (mode >= 0 && mode < 3 && views[mode] != nullptr) {
        views[mode]->setDrawActive(true);
    }
}

void MainWindowController::focusSplitView() {
    // The result of stopping is not checked: the page is rebuilt even when a view is still
    // drawing.
    stopAllRenders();
    focusSplitViewWorker();
}

void MainWindowController::focusSplitViewWorker() {
    showVideoPostProcess(false);
    // A boundary drawing or a sculpt does not outlive the document it began on
    // (it keeps the toolbar, the main-mode button included, switched off).
    if (texture_render_view->getMeshMode() != 0) {
        restoreNormalTextureMeshModeNow();
    }
    // Every toolbar item after the main-mode button belongs to the mode left.
    removeToolbarItemsFrom(1);
    // Undo and redo are cleared on every focus, so the history never crosses a mode switch.
    services_->clearUndoStacks();
    services_->clearRedoStacks();

    // Example: a 1280-wide window puts the outer divider at 830.
    const int p = rightPanelDivider(width());
    switch (EngineAppUtilities::getMainMode()) {
    case 0:
        main_tab_view->setCurrentIndex(0);
        texture_render_view->setDrawActive(true);
        textureSplitView->setDividerPosition(p);
        texture_region_edit_holder_view->placeUI();
        // The document may have been replaced (create, load, undo) since the list was filled.
        reloadRegionsDisplayTables();
        createTextureToolBar();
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
        createBoneToolBar();
        break;
    case 2:
        NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
        main_tab_view->setCurrentIndex(2);
        rig_render_view->tryInstantRefreshPose();
        services_->cacheUndoBaseDocument();
        rig_render_view->setShouldRefreshTexture(true);
        rig_render_view->setShouldRefreshGuides(true);
        rig_render_view->setDrawActive(true);
        parts_view->reloadAllLists();
        motor_edit_view->placeUI();
        timeline_view->refreshUI();
        // The key pane starts empty in this mode; motors come back through the actions that add
        // them, such as adding the current frame's keyed motors.
        timeline_view->getKnotHolderView()->clearInterpolateManagers();
        // Each time Animate is focused, the view column gets 500 points of height, the parts list
        // 200, and the outer divider the right-panel position.
        rigColumnSplitView->setDividerPosition(500);
        rigPropSplitView->setDividerPosition(200);
        rigSplitView->setDividerPosition(p);
        createRigToolBar();
        break;
    default:
        break;
    }

    if (delegate_ != nullptr) {
        // Windows tied to a mode are ordered out on every focus; the layer order window is made
        // inactive as well.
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
    updateModeMenuStates();
    validateMenuItems();
}

void MainWindowController::windowDidBecomeMain() {
    MainQueue::async(this, [this] { didBecomeMainHelper(); });
}

void MainWindowController::didBecomeMainHelper() {
    // firstTimeRun is set on the first activation, so the start file or start screen appears once;
    // later activations return here.
    if (firstTimeRun) {
        return;
    }
    texture_region_edit_holder_view->placeUI();
    firstTimeRun = true;
    // A startup file that fails to load falls back to the start screen.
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
    // The splash screen gets a callback that switches the main window's menus on or off.
    splash->setAllowMenusFunction([this](bool allow) { setAllowMenus(allow); });
    splash->startGLRenders();
    splash->present();
}

void MainWindowController::showMainModePopover(bool show) {
    if (!show) {
        mainModePopover->hide();
        return;
    }
    // Animate is enabled only when the rig has a root bone and at least one region package.
    fullBodyBtn->setEnabled(false);
    if (rigHasRootAndRegions()) {
        fullBodyBtn->setEnabled(true);
    }
    mainModePopover->adjustSize();
    // The popover is placed just under the mode button, in global coordinates, since it is a
    // top-level popup.
    mainModePopover->move(mainModeButton->mapToGlobal(QPoint(0, mainModeButton->height())));
    mainModePopover->show();
}

void MainWindowController::showExportModePopover(bool show) {
    if (delegate_ != nullptr) {
        // These windows are closed whether the popover is being shown or hidden.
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
    // The popover's top-left corner sits under the toolbar at its horizontal middle.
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

void MainWindowController::animClipBtnClick() {
    auto* clips = delegate_ != nullptr
                      ? delegate_->utilityWindowAs<AnimClipManagerWindowInterface>("getAnimClipManagerWindowController")
                      : nullptr;
    if (clips == nullptr) {
        return;
    }
    // The post process window is hidden before the clip list is reloaded and the sheet opens.
    showVideoPostProcess(false);
    clips->reloadData();
    clips->beginClipManagerSheet(this);
}

void MainWindowController::reloadRegionsDisplayTables() {
    if (texture_regions_view != nullptr) {
        texture_regions_view->reloadData();
    }
    // The stand-alone region list, once it has been opened.
    TextureRegionsWindowController* regions =
        delegate_ != nullptr ? delegate_->getTextureRegionsController() : nullptr;
    if (regions != nullptr) {
        regions->reloadData();
    }
}

void MainWindowController::showSpriteSwapWindow() {
    WindowController* spriteSwap =
        delegate_ != nullptr ? delegate_->utilityWindow("getSpriteSwapWindowController") : nullptr;
    if (spriteSwap == nullptr) {
        return;
    }
    QWidget* sheet = spriteSwap->window();
    // The sheet is reparented to this window only the first time; window modality blocks only the
    // main window.
    if (sheet->parentWidget() != this) {
        sheet->setParent(this, Qt::Dialog | Qt::Sheet);
    }
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void MainWindowController::switchMainMode(int mode) {
    std::cout << "MainModePopOverViewController - main mode " << mode << std::endl;
    const int current = EngineAppUtilities::getMainMode();
    // Choosing the current mode only closes the popover; nothing is refocused.
    if (mode == current) {
        showMainModePopover(false);
        return;
    }
    // Leaving Animate for Meshing or Rig puts the transport back at the start of the playback
    // range first.
    if (current == 2 && (mode == 0 || mode == 1)) {
        setPlaybackToStartTime();
    }
    // The new mode is stored before focusSplitView, which reads it to pick the page.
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
    rig_render_view->tryInstantCreatePose();
    rig_render_view->setShouldRefreshGuides(true);
    // The pose is rebuilt and guides flagged before the interpolators are resynced and the rig
    // data lists reloaded.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, this);
    refreshRigDataView();
}

void MainWindowController::refreshRigDataView() {
    parts_view->reloadRigDataLists();
}

// ---- Toolbar --------------------------------------------------------------------

namespace {

// One toolbar button of the item table.
struct ButtonItem {
    const char* identifier;
    const char* tip;
    const char* title;
    int width;
    int height;
    bool onOff;
};

// insertToolbarItem finds each button by identifier; width and height are minimum sizes, and only
// Boundary Remesh is checkable.
const ButtonItem kButtonItems[] = {
    {"MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID", "Import a new texture image", "Import Image", 170, 48, false},
    {"MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID", "Regenerate all the meshes with new parameters", "Remesh Texture",
     170, 48, false},
    {"MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID", "Regenerate all the meshes with defined boundary regions",
     "Boundary Remesh", 170, 48, true},
    {"MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID", "Add a new region", "Add Region", 110, 32,
     false},
    {"MAIN_APP_TOOLBAR_ANIM_CLIP_ID", "Animation Clips", "Animation Clips", 150, 48, false},
    {"MAIN_APP_TOOLBAR_EXPORT_ID", "Export animation to video or game engines", "Export", 100,
     48, false},
    {"MAIN_APP_TOOLBAR_GHOSTING_ID",
     "Overlays the next and previous frames of the animation. Also known as Onion Skinning.", "Ghosting",
     115, 48, false},
    {"MAIN_APP_TOOLBAR_POST_PROCESS_ID", "Runs Video Post Process Effects on the animation", "Post Process",
     135, 48, false},
    {"MAIN_APP_TOOLBAR_ANIM_GRAPH_ID", "Displays the Animation Rig Graph for your Character", "Anim Rig Graph",
     160, 48, false},
};

// One segmented control of the item table: its segments, the segment chosen
// and the one disabled (-1: none).
struct SegmentItem {
    const char* identifier;
    const char* tip;
    std::vector<const char*> segments;
    int selected;
    int disabled;
};

const std::vector<SegmentItem>& segmentItems() {
    // For example, the bone mode control starts on Region with Test (segment 2) disabled until the
    // test-available notification enables it.
    static const std::vector<SegmentItem> items = {
        {"MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID", "Switch between region and bone editing modes",
         {"Region", "Bone", "Test"}, 0, 2},
        {"MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID", "Transform modes for selected entity",
         {"Translate", "Rotate", "Scale"}, 0, -1},
        {"MAIN_APP_TOOLBAR_BONE_EDIT_ID", "Bone Edit operations", {"Create", "Select", "Weight"}, 1, 2},
        {"MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID", "Bone Weighting operations", {"Manual", "Auto"}, 1, -1},
    };
    return items;
}

// Dynamic property that records each control's identifier, read back by toolbarItemIdentifiers.
const char* const kIdentifierProperty = "toolbarItemIdentifier";

} // namespace

void MainWindowController::createTextureToolBar() {
    for (const char* id : {"MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID", "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID",
                           "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID", "MAIN_APP_TOOLBAR_SPINNER_ID"}) {
        insertToolbarItem(id);
    }
}

void MainWindowController::createBoneToolBar() {
    for (const char* id : {"MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID", "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID",
                           "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID"}) {
        insertToolbarItem(id);
    }
    // The bone edit mode is set to 1 each time the rig toolbar is built.
    EngineAppUtilities::setBoneEditMode(1);
}

void MainWindowController::createRigToolBar() {
    for (const char* id : {"MAIN_APP_TOOLBAR_PLAYBACK_ID", "MAIN_APP_TOOLBAR_ANIM_CLIP_ID",
                           "MAIN_APP_TOOLBAR_EXPORT_ID", "MAIN_APP_TOOLBAR_GHOSTING_ID",
                           "MAIN_APP_TOOLBAR_POST_PROCESS_ID", "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID",
                           "MAIN_APP_TOOLBAR_SPINNER_ID"}) {
        insertToolbarItem(id);
    }
}

bool MainWindowController::insertToolbarItem(const QString& identifier) {
    QWidget* control = nullptr;
    // The transport widget is the same object each time: removeToolbarItemsFrom hides it and keeps
    // it instead of deleting it.
    if (identifier == "MAIN_APP_TOOLBAR_PLAYBACK_ID") {
        control = playback_view->viewWidget();
        control->setToolTip("Playback Controls");
        control->setMinimumSize(250, 46);
    } else if (identifier == "MAIN_APP_TOOLBAR_SPINNER_ID") {
        // The bake's progress: a determinate bar with its Stop button, hidden
        // while nothing bakes.
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        bakeProgressBar = new QProgressBar;
        bakeProgressBar->setObjectName("bakeProgressBar");
        bakeProgressBar->setFixedWidth(140);
        bakeProgressBar->setFormat("Baking %p%");
        stopBakeBtn = new QToolButton;
        stopBakeBtn->setObjectName("stopBakeButton");
        stopBakeBtn->setText("Stop");
        stopBakeBtn->setToolTip("Stop the bake; the last complete bake stays on screen");
        QObject::connect(stopBakeBtn, &QToolButton::clicked, this, [this] { rig_render_view->stopCacheCompute(); });
        row->addWidget(bakeProgressBar);
        row->addWidget(stopBakeBtn);
        control = holder;
        // The progress row's visibility follows whether a bake is already running; it is set again
        // once the holder is in the toolbar and shown.
        showProgressIndicator(rig_render_view->isBaking());
    } else {
        // An identifier matches at most one entry of the two tables; an unknown one leaves control
        // null, and nothing is added.
        for (const ButtonItem& item : kButtonItems) {
            if (identifier != item.identifier) {
                continue;
            }
            auto* button = new QToolButton;
            button->setText(item.title);
            button->setToolTip(item.tip);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(true);
            button->setCheckable(item.onOff);
            button->setMinimumSize(item.width, item.height);
            control = button;
        }
        for (const SegmentItem& item : segmentItems()) {
            if (identifier != item.identifier) {
                continue;
            }
            auto* segments = new QWidget;
            segments->setToolTip(item.tip);
            segments->setFixedWidth(300);
            auto* row = new QHBoxLayout(segments);
            row->setContentsMargins(0, 0, 0, 0);
            auto* group = new QButtonGroup(segments);
            group->setExclusive(true);
            // Segment ids are their indices, which idClicked hands to the handlers; Rotate, for
            // example, is 1.
            for (size_t i = 0; i < item.segments.size(); ++i) {
                auto* segment = new QToolButton;
                segment->setText(item.segments[i]);
                segment->setCheckable(true);
                segment->setChecked(static_cast<int>(i) == item.selected);
                segment->setEnabled(static_cast<int>(i) != item.disabled);
                segment->setFixedWidth(96);
                group->addButton(segment, static_cast<int>(i));
                row->addWidget(segment);
            }
            // Only the bone mode and bone edit groups are kept in fields; the others are reached
            // through their handlers alone.
            if (identifier == "MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID") {
                boneModeSegmentControl = group;
                QObject::connect(group, &QButtonGroup::idClicked, this,
                                 [this](int segment) { boneModeSelect(segment); });
            } else if (identifier == "MAIN_APP_TOOLBAR_BONE_EDIT_ID") {
                boneEditSegmentControl = group;
                QObject::connect(group, &QButtonGroup::idClicked, this,
                                 [this](int segment) { boneEditMode(segment); });
            } else if (identifier == "MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID") {
                QObject::connect(group, &QButtonGroup::idClicked, this,
                                 [this](int segment) { boneWeightMode(segment); });
            } else if (identifier == "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID") {
                QObject::connect(group, &QButtonGroup::idClicked, this,
                                 [this](int segment) { transformBoneRegion(segment); });
            }
            control = segments;
        }
    }
    if (control == nullptr) {
        return false;
    }
    control->setProperty(kIdentifierProperty, identifier);
    if (identifier == "MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID") {
        // These identifiers come from the button table, so the control is a QToolButton.
        pictureBtn = static_cast<QToolButton*>(control);
        QObject::connect(pictureBtn, &QToolButton::clicked, this, [this] { pictureBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID") {
        QObject::connect(static_cast<QToolButton*>(control), &QToolButton::clicked, this,
                         [this] { remeshBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID") {
        remeshBoundaryBtn = static_cast<QToolButton*>(control);
        // Only a click that turns Boundary Remesh on starts the selection remesh; turning it off
        // does nothing here.
        QObject::connect(remeshBoundaryBtn, &QToolButton::clicked, this, [this](bool on) {
            if (on) {
                remeshSelectionBtnClick();
            }
        });
    } else if (identifier == "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID") {
        QObject::connect(static_cast<QToolButton*>(control), &QToolButton::clicked, this,
                         [this] { addRegionBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_ANIM_CLIP_ID") {
        QObject::connect(static_cast<QToolButton*>(control), &QToolButton::clicked, this,
                         [this] { animClipBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_EXPORT_ID") {
        exportBtn = static_cast<QToolButton*>(control);
        QObject::connect(exportBtn, &QToolButton::clicked, this, [this] { exportBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_GHOSTING_ID") {
        ghostBtn = static_cast<QToolButton*>(control);
        QObject::connect(ghostBtn, &QToolButton::clicked, this, [this] { ghostBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_POST_PROCESS_ID") {
        postProcessBtn = static_cast<QToolButton*>(control);
        QObject::connect(postProcessBtn, &QToolButton::clicked, this, [this] { postProcessBtnClick(); });
    } else if (identifier == "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID") {
        animGraphBtn = static_cast<QToolButton*>(control);
        QObject::connect(animGraphBtn, &QToolButton::clicked, this, [this] { animRigGraphClick(); });
    }
    // The control is shown explicitly because the transport widget was hidden when it was last
    // removed.
    mainToolBar->addWidget(control)->setVisible(true);
    control->show();
    if (identifier == "MAIN_APP_TOOLBAR_SPINNER_ID") {
        showProgressIndicator(rig_render_view->isBaking());
    }
    // A control inserted while editing is off starts off too.
    if (playbackWorkers_ > 0 && (control == exportBtn || control == ghostBtn || control == postProcessBtn)) {
        control->setEnabled(false);
    }
    return true;
}

void MainWindowController::removeToolbarItemsFrom(int first) {
    const QList<QAction*> items = mainToolBar->actions();
    // Walks backwards from the last item, so a removal never shifts an item still to visit; first
    // 1 keeps the main-mode button.
    for (int i = static_cast<int>(items.size()) - 1; i >= first; --i) {
        QWidget* control = mainToolBar->widgetForAction(items[i]);
        mainToolBar->removeAction(items[i]);
        // The transport widget goes back to the window, hidden, rather than being deleted.
        if (control != nullptr && control == playback_view->viewWidget()) {
            control->setParent(this);
            control->hide();
            continue;
        }
        if (control == nullptr) {
            continue;
        }
        // The fields that point into the control go with it.
        for (QToolButton** button : {&pictureBtn, &remeshBoundaryBtn, &exportBtn, &ghostBtn, &postProcessBtn,
                                     &animGraphBtn, &stopBakeBtn}) {
            // isAncestorOf covers buttons nested in a holder, such as Stop inside the progress
            // row.
            if (*button != nullptr && (*button == control || control->isAncestorOf(*button))) {
                *button = nullptr;
            }
        }
        if (bakeProgressBar != nullptr && control->isAncestorOf(bakeProgressBar)) {
            bakeProgressBar = nullptr;
        }
        for (QButtonGroup** group : {&boneModeSegmentControl, &boneEditSegmentControl}) {
            // The groups were created with their segment widget as parent, so they match on that
            // parent.
            if (*group != nullptr && (*group)->parent() == control) {
                *group = nullptr;
            }
        }
        // Deletion waits for the event loop, so a control still inside its current event is not
        // destroyed mid-call.
        control->deleteLater();
    }
}

QStringList MainWindowController::toolbarItemIdentifiers() const {
    QStringList identifiers;
    const QList<QAction*> items = mainToolBar->actions();
    // Starts at 1 to leave out the main-mode button; an item with no widget gives an empty string.
    for (int i = 1; i < items.size(); ++i) {
        QWidget* control = mainToolBar->widgetForAction(items[i]);
        identifiers << (control != nullptr ? control->property(kIdentifierProperty).toString() : QString());
    }
    return identifiers;
}

void MainWindowController::enableToolbarItems(bool enable) {
    for (QAction* item : mainToolBar->actions()) {
        if (QWidget* control = mainToolBar->widgetForAction(item)) {
            control->setEnabled(enable);
        }
    }
}

void MainWindowController::showProgressIndicator(bool show) {
    if (bakeProgressBar == nullptr) {
        return;
    }
    if (!show) {
        // Hiding resets the bar, so the next bake starts empty.
        bakeProgressBar->reset();
    }
    bakeProgressBar->setVisible(show);
    stopBakeBtn->setVisible(show);
}

void MainWindowController::showBakeProgress(const BakeProgress& progress) {
    switch (progress.state) {
    case BakeProgress::State::Running:
        // A report about an earlier stopped or failed bake no longer holds.
        if (statusBar()->currentMessage().startsWith("Bake ")) {
            statusBar()->clearMessage();
        }
        showProgressIndicator(true);
        if (bakeProgressBar != nullptr) {
            // The range is at least 1 and the value is capped to it: 0 frames to bake gives range
            // 0..1, and 130 done of 120 shows 120.
            bakeProgressBar->setRange(0, std::max(1, progress.framesToBake));
            bakeProgressBar->setValue(std::min(progress.framesDone, std::max(1, progress.framesToBake)));
        }
        break;
    case BakeProgress::State::Finished:
        showProgressIndicator(false);
        break;
    case BakeProgress::State::Stopped:
        showProgressIndicator(false);
        // A stopped bake's message clears after 8 seconds; a failure's stays until another message
        // replaces it or the next bake's first report clears it.
        statusBar()->showMessage(
            QString("Bake stopped after %1 of %2 frames: the last complete bake is shown")
                .arg(progress.framesDone)
                .arg(progress.framesToBake),
            8000);
        break;
    case BakeProgress::State::Failed:
        showProgressIndicator(false);
        statusBar()->showMessage(QString("Bake failed: %1. The last complete bake is shown")
                                     .arg(QString::fromStdString(progress.failure)));
        break;
    }
}

bool MainWindowController::rigEditModeBlocksToolbar() const {
    // With no animate view, mode 100 is assumed, which blocks nothing.
    const int rigMode = rig_render_view != nullptr ? rig_render_view->getRigMode() : 100;
    return rigMode == 101 || rigMode == 104 || rigMode == 107;
}

void MainWindowController::exportBtnClick() {
    if (rigEditModeBlocksToolbar()) {
        return;
    }
    showExportModePopover(true);
}

void MainWindowController::ghostBtnClick() {
    WindowController* ghosting =
        delegate_ != nullptr ? delegate_->utilityWindow("getGhostingWindowController") : nullptr;
    if (ghosting != nullptr) {
        ghosting->showWindow();
    }
}

void MainWindowController::postProcessBtnClick() { showVideoPostProcess(true); }

void MainWindowController::animRigGraphClick() { showAnimLayoutDialog(true); }

void MainWindowController::showAnimLayoutDialog(bool show) {
    WindowController* layout = delegate_ != nullptr ? delegate_->getAnimLayoutWindow() : nullptr;
    if (layout == nullptr) {
        return;
    }
    if (show) {
        layout->showWindow();
    } else {
        layout->orderOut();
    }
}

// ---- Playing and baking -------------------------------------------------------

void MainWindowController::startPlayBackWorker() {
    ++playbackWorkers_;
    setEditingControlsEnabled(false);
    validateMenuItems();
}

void MainWindowController::endPlayBackWorker() {
    // A bake that ends while the animation still plays leaves editing off.
    playbackWorkers_ = std::max(0, playbackWorkers_ - 1);
    if (playbackWorkers_ == 0) {
        setEditingControlsEnabled(true);
    }
    validateMenuItems();
}

void MainWindowController::setEditingControlsEnabled(bool enable) {
    motor_edit_holder_view->enableView(enable);
    parts_view->enableView(enable);
    for (QToolButton* button : {exportBtn, ghostBtn, postProcessBtn}) {
        if (button != nullptr) {
            button->setEnabled(enable);
        }
    }
    // The panes take a disable flag, hence the negation.
    timeline_view->getKnotHolderView()->disableView(!enable);
    timeline_view->getSplineHolderView()->disableView(!enable);
    mainModeButton->setEnabled(enable);
}

void MainWindowController::enablePlaybackUIOnMainQueue(bool enable) {
    // The counter and the transport UI change only on the main queue; enable false counts as a
    // start and true as an end.
    MainQueue::async(this, [this, enable] {
        if (enable) {
            endPlayBackWorker();
        } else {
            startPlayBackWorker();
        }
        playback_view->enableUI(enable);
    });
}

void MainWindowController::updateToTimeOnMainQueue(float frame) {
    MainQueue::async(this, [this, frame] { rig_render_view->updateToTime(frame); });
}

QAction* MainWindowController::menuAction(const QString& actionName) const {
    // Searches every QAction child by object name and returns the first match, or null.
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
        MenuRule rule;
        std::function<void()> run;
    };
    // Each entry gives its menu, title, action name, field name and enable rule; Revert to Saved
    // has rule Never and no handler.
    const std::vector<Item> items = {
        {"&File", "New Project...", "newDocument:", "createNewDocItem", MenuRule::CreateNew, [this] { newDocument(); }},
        {"&File", "Open Project...", "openDocument:", "openDocItem", MenuRule::OpenSaveAs, [this] { openDocument(); }},
        {"&File", "Save", "saveDocument:", "saveDocItem", MenuRule::Save, [this] { saveDocument(); }},
        {"&File", "Save As...", "saveDocumentAs:", "saveAsDocItem", MenuRule::OpenSaveAs, [this] { saveDocumentAs(); }},
        {"&File", "Restore Previous Checkpoint...", "restorePrevious:", "restorePreviousItem", MenuRule::OpenSaveAs,
         [this] { restorePrevious(); }},
        {"&File", "Revert to Saved", "myRevertToSaved:", "revertItem", MenuRule::Never, nullptr},
        {"&File", "Preferences...", "showPreferences:", "preferencesItem", MenuRule::Always,
         [this] {
             if (delegate_ != nullptr && delegate_->getPreferencesWindowController() != nullptr) {
                 delegate_->getPreferencesWindowController()->showWindow();
             }
         }},
        {"&File", "Quit", "terminate:", "quitItem", MenuRule::Application,
         [this] {
             if (delegate_ != nullptr) {
                 delegate_->terminate();
             } else {
                 close();
             }
         }},
        {"&Edit", "Undo", "myUndo:", "undoMenuItem", MenuRule::Undo, [this] { myUndo(); }},
        {"&Edit", "Redo", "myRedo:", "redoMenuItem", MenuRule::Redo, [this] { myRedo(); }},
        {"&Mode", "Meshing", "myModeMeshing:", "meshingItem", MenuRule::ModeSwitch, [this] { switchMainMode(0); }},
        {"&Mode", "Rig", "myModeRig:", "rigItem", MenuRule::ModeSwitch, [this] { switchMainMode(1); }},
        {"&Mode", "Animate", "myModeAnimate:", "animateItem", MenuRule::ModeAnimate,
         [this] { myModeAnimate(); }},
        {"&Help", "About Vellix", "aboutAction:", "aboutItem", MenuRule::Always,
         [this] {
             if (delegate_ != nullptr) {
                 delegate_->aboutAction();
             }
         }},
    };
    for (const Item& item : items) {
        addMenuEntry(mainMenu(item.menu), item.title, item.action, item.outlet, item.rule, item.run);
    }
}

void MainWindowController::closeEvent(QCloseEvent* event) {
    // Closing goes ahead when already approved, with no delegate, or when the delegate agrees to
    // terminate; the approval is remembered, so a later close is accepted without asking.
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
    // Every activation after the views exist reaches windowDidBecomeMain; the start-up work behind
    // it runs only once.
    if (event->type() == QEvent::WindowActivate && viewsBuilt_) {
        windowDidBecomeMain();
    }
    return QMainWindow::event(event);
}
