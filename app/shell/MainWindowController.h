#pragma once
// The main window: the three main modes in one tab view (0 meshing, 1 rig, 2
// animate), each a split view of its editing view, lists and panels; the
// first activation (open the project handed over at start, or the start
// screen); the refocusing of a mode; and the project actions (create, open,
// load, save, undo, redo).
//
// Everything here runs on the main thread.

#include "app/shell/MainWindowMenus.h"
#include "app/shell/ProjectDocumentServices.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class MainSplitView;
class ShellAppDelegate;
class WindowController;
class PartsViewInterface;
class MotorEditHolderInterface;
class MotorPanelInterface;
class PathEditView;
class GuideEditView;
class WarpEditView;
class ForceEditView;

class MainWindowController : public QMainWindow {
public:
    // How long stopAllRenders waits, by default, for a view to finish the
    // frame it is drawing.
    static constexpr int kDrawStopWaitMs = 2000;

    MainWindowController(ShellAppDelegate* delegate, std::unique_ptr<ProjectDocumentServices> services);
    ~MainWindowController() override;

    ProjectDocumentServices& documentServices() { return *services_; }

    // ---- Layout ---------------------------------------------------------------
    void awakeFromNib();
    void windowDidLoad();
    void initAllViews();
    void createMainTabView();
    void addMainTabViewItem(QWidget* splitView);
    void createTextureSplitView();
    void createBoneSplitView();
    void createRigSplitView();
    // The registered panel of the slot, or an empty page.
    MotorPanelInterface* createMotorPanel(const char* className, const char* title);
    // 11 manual weighting, 12 automatic; any other value only removes the weighting tab.
    void swapBoneSplitView(int value);
    // Stops the three views and the layer-order window, then waits (bounded)
    // until no view is inside a frame. False when a view kept its draw lock
    // past the wait.
    bool stopAllRenders();
    void setDrawStopWait(int milliseconds) { drawStopWaitMs_ = milliseconds; }
    // Starts the drawing of the current main mode's view again.
    void resumeModeDrawing();
    void focusSplitView();
    void focusSplitViewWorker();
    // The first time the window becomes main: the start-up project or the start screen.
    void windowDidBecomeMain();
    void didBecomeMainHelper();
    void loadFileOnStart();
    void showStartScreen();
    void setAllowMenus(bool allow);
    bool getAllowMenus() const { return allowMenus_; }
    void showMainModePopover(bool show);
    // Closes the post-process, layout and layer-order windows first; then
    // shows or closes the export popover (rendered output, game engine, cancel).
    void showExportModePopover(bool show);
    void showVideoPostProcess(bool show);
    // The toolbar's "Animation Clips" button: the clip manager as a sheet.
    void animClipBtnClick();
    void reloadRegionsDisplayTables();
    // The sprite-swap window as a sheet of the main window.
    void showSpriteSwapWindow();
    // Mode switch of the main-mode popover (0 meshing, 1 rig, 2 animate).
    void switchMainMode(int mode);
    void updateMainModeButtons();
    void resetMainModeButton();
    void setPlaybackToStartTime();
    void refreshRigRenderView();
    void refreshRigDataView();

    // ---- Toolbar ------------------------------------------------------------
    // The item sets after the main-mode button (item 0) of each main mode.
    void createTextureToolBar();
    void createBoneToolBar();
    void createRigToolBar();
    // Builds a fresh control for the identifier and appends its item; false
    // for an identifier the toolbar does not know.
    bool insertToolbarItem(const QString& identifier);
    // The identifiers of the items after item 0, in toolbar order.
    QStringList toolbarItemIdentifiers() const;
    void enableToolbarItems(bool enable);
    // The bake's progress bar and Stop button (the spinner item), shown or
    // hidden; a hidden bar is reset.
    void showProgressIndicator(bool show);
    void showBakeProgress(const BakeProgress& progress);
    QProgressBar* getBakeProgressBar() { return bakeProgressBar; }
    QToolButton* getStopBakeButton() { return stopBakeBtn; }
    QToolButton* getMainModeButton() { return mainModeButton; }
    QFrame* getMainModePopover() { return mainModePopover; }
    QToolButton* getExportButton() { return exportBtn; }
    QButtonGroup* getBoneModeSegmentControl() { return boneModeSegmentControl; }
    QToolButton* getPictureButton() { return pictureBtn; }
    QToolButton* getRemeshBoundaryButton() { return remeshBoundaryBtn; }

    // ---- Rig and mesh toolbar controls (MainWindowToolbarControls.cpp) -------
    // Segments of the rig mode's transform control: 0, 1, 2 set the rig
    // view's transform mode to 1 translate, 2 rotate, 3 scale.
    void transformBoneRegion(int segment);
    // The bone-mode control: 0 Region, 1 Bone, 2 Test. Every item after the
    // control goes; the sub-mode's own items come in.
    void boneModeSelect(int segment);
    // The bone edit control: 0 Create, 1 Select, 2 Weight (which appends the
    // weighting item at the end of the toolbar).
    void boneEditMode(int segment);
    // The weighting control: 0 Manual, 1 Auto.
    void boneWeightMode(int segment);
    // Segment 2 (Weight) of every bone edit control.
    void setEnableBoneWeightMode(bool enable);
    // After undo and redo: the rig sub-mode's controls are run again.
    void resetBoneEditSegmentControl();
    QButtonGroup* getBoneEditSegmentControl() { return boneEditSegmentControl; }
    // The picture button's menu: one picture, or several through the image packer.
    void pictureBtnClick();
    void singleImportPictureClick();
    void multipleImportPictureClick();
    // Copies the picture into the project as a fresh character image and
    // shows it; false, with the reason shown, when it cannot be copied.
    bool importSinglePicture(const QString& path);
    // The remesh sheet over the whole image.
    void remeshBtnClick();
    // The remesh sheet for the selected region.
    void remeshRegionSheet();
    // Boundary drawing (mesh mode 1) and sculpting (mesh mode 2): the toolbar
    // and the region list are off until restoreNormalTextureMeshMode.
    void remeshSelectionBtnClick();
    void switchTextureSculptMeshMode();
    // Queued on the main thread: toolbar and list on, tool tab 0, mesh mode 0,
    // outlines hidden, "Boundary Remesh" off, the selection announced again.
    void restoreNormalTextureMeshMode();
    // The add-region sheet; on OK the rig view adds the picked regions.
    void addRegionBtnClick();
    void exportBtnClick();
    void ghostBtnClick();
    void postProcessBtnClick();
    void animRigGraphClick();
    void showAnimLayoutDialog(bool show);

    // ---- Playing and baking -------------------------------------------------
    // Editing is off while anything plays or bakes: every start counts once,
    // every end takes one off, and editing comes back at zero.
    void startPlayBackWorker();
    void endPlayBackWorker();
    int playbackWorkerCount() const { return playbackWorkers_; }
    // Callable from any thread: queued on the main thread.
    void enablePlaybackUIOnMainQueue(bool enable);
    void updateToTimeOnMainQueue(float frame);

    // ---- Project actions ----------------------------------------------------
    static std::string getCharacterFilePath(const std::string& folder);
    static std::string getCharacterTmpWorkPath(const std::string& folder);
    static std::string getCharacterArchivePath(const std::string& folder);
    static std::string getCharacterRestoreFilePath(const std::string& folder);
    static std::pair<std::string, std::string> getCharacterSpriteAtlasFilePath(const std::string& folder);

    bool saveProjectFromPath(const std::string& folder);
    // Saves the open project when it has changed since it was last saved;
    // true when nothing is left unsaved.
    bool tryToSaveProject();
    void saveDocument();
    void saveDocumentAs();
    // False, with the reason shown, when the folder cannot be created or the
    // project cannot be written; the open project is then left as it was.
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath);
    void newDocument();
    // The project folder picked in the open panel (a sheet of the parent);
    // empty when cancelled. The main window and the start screens ask alike.
    static QString chooseProjectToOpen(QWidget* sheetParent);
    void openDocument();
    bool loadProjectFromPath(const std::string& folder, bool useRestore);
    // Restores the recorded change at index of the archive and loads it.
    bool restoreProject(const std::string& archivePath, int index);
    // Shows the checkpoint window with the open project's change list.
    void restorePrevious();
    void myUndo();
    void myRedo();
    void undoOrRedoOperation(bool undo);
    void sendGlobalRefreshMsgs();

    // ---- Accessors ----------------------------------------------------------
    QTabWidget* getMainTabView() { return main_tab_view; }
    MainSplitView* getTextureSplitView() { return textureSplitView; }
    MainSplitView* getTextureSplitOperView() { return textureSplitOperView; }
    MainSplitView* getBoneSplitView() { return boneSplitView; }
    MainSplitView* getRigSplitView() { return rigSplitView; }
    MainSplitView* getRigColumnSplitView() { return rigColumnSplitView; }
    MainSplitView* getRigPropSplitView() { return rigPropSplitView; }
    MeshViewInterface* getTextureRenderView() { return texture_render_view; }
    TextureRegionsViewInterface* getTextureRegionsView() { return texture_regions_view; }
    TextureRegionEditHolderInterface* getTextureRegionEditHolderView() { return texture_region_edit_holder_view; }
    RigViewInterface* getBoneRenderView() { return bone_render_view; }
    RigTabHolderInterface* getBoneTabHolderView() { return bone_tab_holder_view; }
    RigBoneListInterface* getBoneBoneView() { return bone_bone_view; }
    RigRegionListInterface* getBoneRegionView() { return bone_region_view; }
    ShellAppDelegate* getDelegate() const { return delegate_; }
    AnimateViewInterface* getRigRenderView() { return rig_render_view; }
    TimelineViewInterface* getTimelineView() { return timeline_view; }
    PartsViewInterface* getPartsView() { return parts_view; }
    MotorEditHolderInterface* getMotorEditHolderView() { return motor_edit_holder_view; }
    MotorPanelInterface* getMotorEditView() { return motor_edit_view; }
    MotorPanelInterface* getDeformMotorEditView() { return deform_motor_edit_view; }
    ForceEditView* getForceEditView() { return force_edit_view; }
    PlaybackViewInterface* getPlaybackView() { return playback_view; }
    QToolBar* getMainToolBar() { return mainToolBar; }
    QFrame* getExportModePopover() { return exportModePopover; }
    // The menu items by their action names ("saveDocument:").
    QAction* menuAction(const QString& actionName) const;

    // ---- Menus (MainWindowMenus.cpp) ------------------------------------------
    // The View, Rig, Animate and Tools menus, after File, Edit and Mode.
    void createAdditionalMenus();
    void createMotionEnhanceMenu();
    // Check marks of the Mode items, the bone edit items and the rig sub-mode items.
    void updateModeMenuStates();
    void updateRigMenuStates();
    void updateRigSwitchMenuStates();
    // The enabling rule of one item; false for an item the window did not build.
    bool validateMenuItem(const QAction* item) const;
    // The rule over every item, each enabled or disabled accordingly.
    void validateMenuItems();
    MenuState currentMenuState() const;
    // The Motion Enhance items; an item's place is its motor's place.
    const std::vector<QAction*>& getMenuMotionEnhanceList() const { return menuMotionEnhanceList; }
    void myViewMenuZoomIn();
    void myViewMenuZoomOut();
    // The view of the current main mode divides its camera size by the factor.
    void zoomModeView(float factor);
    void myRigMenuSwitchRegion();
    void myRigMenuSwitchBone();
    void myRigMenuSwitchTest();
    void myRigMenuCreateBone();
    void myRigMenuSelectBone();
    void myRigMenuWeightBone();
    // dx, dy: -1, 0 or 1 (left/right, down/up).
    void nudge(int dx, int dy);

    // ---- Rig menu actions (MainWindowRigActions.cpp) ------------------------------
    void myRigMenuTransform();
    // Translate -> Scale -> Rotate -> Translate.
    void myRigMenuSwitchTransform();
    void myRigMenuMoveFront();
    void myRigMenuMoveBack();
    void myRigMenuOverlayReference();
    void myRigMenuTransfer();
    // The rig mode's nudge of the selected region (translate mode only).
    void rigNudge(int dx, int dy);
    // Refuses, with its alert, a rig without a root bone or regions.
    void myModeAnimate();

    // ---- Animate menu actions (MainWindowAnimateActions.cpp) ----------------------
    void myAnimMenuPlayStepForward();
    void myAnimMenuPlayStepBackward();
    void myAnimMenuPlayStepPlayStop();
    void myAnimMenuJumpStart();
    void myAnimMenuJumpEnd();
    void myAnimMenuJumpNextKeyFrame();
    void myAnimMenuJumpPrevKeyFrame();
    void myAnimMenuAddCurKeyFrameKnots();
    void myAnimMenuRemoveSelectedKnots();
    void myAnimMenuCopyKnots();
    void myAnimMenuCutKnots();
    void myAnimMenuPasteKnots();
    void myAnimMenuKnotsSelectCurTime();
    void myAnimMenuRemoveAllKnotsInRange();
    void myAnimMenuCopySelectedMotor();
    void myAnimMenuPasteSelectedMotor();
    void myAnimMenuFixBoneChain();
    void myAnimFixInvalidBoneMotors();
    void runFixInvalidBoneMotors();
    void myAnimMenuLoopAnalysis();
    void myAnimMenuPreview();
    void myAnimGuideCanvas();
    void myAnimAnchorPoint();
    void myAnimLighting();
    void myAnimRigLayout();
    void myAnimLayerOrder();
    void showAnimLayerOrderDialog(bool show);
    void myAnimMenuAnimCapture();
    void myAnimMenuPoseCapture();
    void myAnimMenuBoneTrack();
    void myAnimMenuMouseRecord();
    void myAnimMenuChildrenSelect();
    void myAnimMenuParentSelect();
    void myAnimMenuSoundAssetManager();
    void myAnimMenuSoundKnots();
    void myAnimMotionEnhanceMotor(QAction* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMainMenu();
    // Appends an item to the menu under the rule, keeps it in the delegate
    // under the outlet name and connects it through the rule.
    QAction* addMenuEntry(QMenu* menu, const QString& title, const char* action, const char* outlet, MenuRule rule,
                          std::function<void()> run, std::function<bool()> available = nullptr);
    const MenuEntry* findMenuEntry(const QAction* item) const;
    bool menuEntryEnabled(const MenuEntry& entry, const MenuState& state) const;
    // A menu of the main menu by its title, made on first use.
    QMenu* mainMenu(const QString& title);
    // The toolbar's segmented control of the identifier, null when it is not out.
    QButtonGroup* toolbarSegments(const char* identifier) const;
    // Selects the segment of the control and runs the control's own handler.
    void clickToolbarSegment(const char* identifier, int segment);
    // Runs one of the transport's slots; false when the transport has none.
    bool invokeTransport(const char* slot);
    bool transportHas(const char* slot) const;
    // Shows the window floating above the main window.
    void showFloating(WindowController* window);
    void alertSheet(const QString& message, const QString& informative);
    // Takes the animate view's draw lock (bounded wait), records a light
    // checkpoint of the animate mode (unless the edit records its own) and
    // runs the edit; false, with nothing changed, when a bake kept the lock.
    bool editUnderAnimateDrawLock(const std::function<void()>& edit, bool recordCheckpoint = true);
    // The views and the transport from the registered constructors.
    void createRegisteredViews();
    void buildMainModePopover();
    // Takes out every toolbar item from the index on (the transport is kept
    // by the window, every other control goes with its item).
    void removeToolbarItemsFrom(int first);
    // The remesh sheet over the whole image (true) or the selected region.
    void presentRemeshSheet(bool global);
    // What restoreNormalTextureMeshMode queues; also run when the document is
    // replaced in the middle of a boundary drawing or a sculpt.
    void restoreNormalTextureMeshModeNow();
    void buildExportPopover();
    // In the edit rig modes (deform 101, path 104, warp 107) the main-mode and
    // export buttons do nothing.
    bool rigEditModeBlocksToolbar() const;
    // The controls that reach the document while nothing plays or bakes.
    void setEditingControlsEnabled(bool enable);
    // Stops drawing and drops what the editors show; false (nothing dropped,
    // the reason shown) when a view would not stop.
    bool clearEditors();
    void showProjectError(const QString& message, const QString& detail);
    // Shows what the document services had to tell after an operation.
    void showProjectNotices();
    // Makes the Save As folder (a new one, an empty one or a project
    // folder); false, with the reason shown, for anything else.
    bool prepareSaveAsFolder(const std::string& folder);

    ShellAppDelegate* delegate_;
    std::unique_ptr<ProjectDocumentServices> services_;

    QTabWidget* main_tab_view = nullptr;
    MainSplitView* textureSplitView = nullptr;
    MainSplitView* textureSplitOperView = nullptr;
    MainSplitView* boneSplitView = nullptr;
    MainSplitView* rigSplitView = nullptr;
    MainSplitView* rigColumnSplitView = nullptr;
    MainSplitView* rigPropSplitView = nullptr;

    MeshViewInterface* texture_render_view = nullptr;
    TextureRegionsViewInterface* texture_regions_view = nullptr;
    TextureRegionEditHolderInterface* texture_region_edit_holder_view = nullptr;
    RigViewInterface* bone_render_view = nullptr;
    RigTabHolderInterface* bone_tab_holder_view = nullptr;
    RigBoneListInterface* bone_bone_view = nullptr;
    RigRegionListInterface* bone_region_view = nullptr;
    AnimateViewInterface* rig_render_view = nullptr;
    TimelineViewInterface* timeline_view = nullptr;
    PartsViewInterface* parts_view = nullptr;
    MotorEditHolderInterface* motor_edit_holder_view = nullptr;
    MotorPanelInterface* motor_edit_view = nullptr;
    MotorPanelInterface* deform_motor_edit_view = nullptr;
    PathEditView* path_edit_view = nullptr;
    GuideEditView* guide_edit_view = nullptr;
    WarpEditView* warp_edit_view = nullptr;
    ForceEditView* force_edit_view = nullptr;
    PlaybackViewInterface* playback_view = nullptr;

    QToolBar* mainToolBar = nullptr;
    QToolButton* mainModeButton = nullptr;
    QFrame* mainModePopover = nullptr;
    QToolButton* fullBodyBtn = nullptr;
    QFrame* exportModePopover = nullptr;
    QToolButton* pictureBtn = nullptr;
    QToolButton* remeshBoundaryBtn = nullptr;
    QToolButton* exportBtn = nullptr;
    QToolButton* ghostBtn = nullptr;
    QToolButton* postProcessBtn = nullptr;
    QToolButton* animGraphBtn = nullptr;
    QProgressBar* bakeProgressBar = nullptr;
    QToolButton* stopBakeBtn = nullptr;
    // Region / Bone / Test of the rig mode; segment 2 follows whether the rig can be tested.
    QButtonGroup* boneModeSegmentControl = nullptr;
    QButtonGroup* boneEditSegmentControl = nullptr;
    int playbackWorkers_ = 0;

    std::vector<MenuEntry> menuEntries_;
    std::vector<QAction*> menuMotionEnhanceList;

    int drawStopWaitMs_ = kDrawStopWaitMs;
    bool allowMenus_ = false;
    bool firstTimeRun = false;
    bool viewsBuilt_ = false;
    // Set when the user agreed to close with unsaved changes (or nothing was unsaved).
    bool closeApproved_ = false;
};
