/*
 * Builds the rig mode's side lists: a bone tree and a flat region list, each a PartListView fed by
 * a source that reads the document's rig again on every rebuild, plus a tab holder that switches
 * between them with no tab bar. When the user selects rows, the selection goes to the rig view
 * through the host's rigView callback. Rig-side notifications come back as queued rebuilds and
 * reselections, so each list mirrors the rig view's selection instead of keeping its own. Renames
 * pass acceptedRename's uniqueness test, take an undo checkpoint, then apply the new name.
 * boneTreeRows is shared with the animate mode's bone list.
 */
#include "app/panels/RigListViews.h"

#include "app/panels/PanelAnimateView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// Visibility is looked up by group and row name, so separate groups let a bone and a region with
// the same name be hidden independently.
constexpr const char* kRigBoneGroup = "rigBones";
constexpr const char* kRigRegionGroup = "rigRegions";

// Looked up on every call, so a rig that is replaced or closed is seen at the next rebuild; null
// while there is none.
meshBoneComposition* currentRig() { return EngineAppUtilities::getBoneComposition(); }

// Null when there is no rig or it has no root bone; callers treat either case as nothing to act
// on.
meshBone* currentRoot() {
    meshBoneComposition* rig = currentRig();
    return rig == nullptr ? nullptr : rig->getRootBone();
}

// Rows hold raw meshBone pointers in row.object, which is why the rows are rebuilt from the rig on
// each reload rather than kept.
class RigBoneSource : public PartListSource {
public:
    explicit RigBoneSource(std::function<RigViewInterface*()> rigView) : rigView_(std::move(rigView)) {}

    std::vector<PartRow> buildRows() override { return boneTreeRows(currentRig()); }
    std::vector<std::pair<PartColumn, QString>> columns() const override {
        return {{PartColumn::Visible, "Visible"}, {PartColumn::MainName, "Bones"}};
    }
    std::string visibilityGroup() const override { return kRigBoneGroup; }
    void visibilityChanged() override { NotificationCenter::post(MAIN_NOTIFY_RIG_VIS_CHANGE, this); }

    // Returns false, changing nothing, when the bone or root is missing, the name is refused, or
    // the draw lock is not obtained.
    bool renamePart(const PartRow& row, const std::string& typed) override {
        auto* bone = static_cast<meshBone*>(row.object);
        meshBone* root = currentRoot();
        if (bone == nullptr || root == nullptr) {
            return false;
        }
        const std::string oldName = bone->getName();
        // Trimmed before the uniqueness test: " arm " must not become a
        // second "arm" (bone names key weights and motors).
        std::optional<std::string> name = acceptedRename(
            typed, oldName, [root](const std::string& text) { return root->getChildByName(text) != nullptr; });
        if (!name) {
            return false;
        }
        // rigView_ may be empty; the lock is then built on null, and if it does not own, no
        // checkpoint is taken and the name is unchanged.
        RigViewInterface* view = rigView_ ? rigView_() : nullptr;
        {
            // The rig view draws the bone's name and walks the tree by name.
            PanelDrawLock lock(view == nullptr ? nullptr : view->getDrawLock());
            if (!lock.owns()) {
                return false;
            }
            // The checkpoint is taken inside the lock and before setName, so it is recorded while
            // the bone still has its old name.
            EngineAppUtilities::addUndoCheckpoint(1, false, true);
            bone->setName(*name);
        }
        // Runs after the lock is released and gets both names; without a rig view this step is
        // skipped even though the bone is already renamed.
        if (view != nullptr) {
            view->renameTriPackagesBone(oldName, *name);
        }
        return true;
    }

private:
    std::function<RigViewInterface*()> rigView_;
};

// Flat rows, one per tri package in the rig's order, with parent -1 and no children; the region
// view relies on a row's position equalling the package index the rig view uses.
class RigRegionSource : public PartListSource {
public:
    explicit RigRegionSource(std::function<RigViewInterface*()> rigView) : rigView_(std::move(rigView)) {}

    std::vector<PartRow> buildRows() override {
        std::vector<PartRow> rows;
        if (meshBoneComposition* rig = currentRig()) {
            for (meshTriPackage* package : rig->getTriPackages()) {
                rows.push_back(PartRow{package->getName(), package, -1, {}});
            }
        }
        return rows;
    }
    std::vector<std::pair<PartColumn, QString>> columns() const override {
        return {{PartColumn::Visible, "Visible"}, {PartColumn::MainName, "Meshes"}};
    }
    std::string visibilityGroup() const override { return kRigRegionGroup; }
    void visibilityChanged() override { NotificationCenter::post(MAIN_NOTIFY_RIG_VIS_CHANGE, this); }

    // Unlike the bone rename, this needs a rig view, takes no draw lock, and applies the change by
    // name through renameTriPackage.
    bool renamePart(const PartRow& row, const std::string& typed) override {
        meshBoneComposition* rig = currentRig();
        RigViewInterface* view = rigView_ ? rigView_() : nullptr;
        if (rig == nullptr || view == nullptr) {
            return false;
        }
        std::optional<std::string> name = acceptedRename(
            typed, row.name, [rig](const std::string& text) { return meshBoneUtil::findTriPackage(rig, text) != nullptr; });
        if (!name) {
            return false;
        }
        EngineAppUtilities::addUndoCheckpoint(1, false, true);
        view->renameTriPackage(row.name, *name);
        return true;
    }

private:
    std::function<RigViewInterface*()> rigView_;
};

// The outlines: each hands the user's selection to its list.
class RigPartOutline : public PartListView {
public:
    // The flag is passed on to PartListView: the bone outline gets false and the region outline
    // true, matching the single bone versus the region group each one forwards.
    RigPartOutline(std::unique_ptr<PartListSource> source, bool multiple,
                   std::function<void(const std::vector<const PartRow*>&)> selected)
        : PartListView(std::move(source), multiple), selected_(std::move(selected)) {}

protected:
    // Every selection change reaches the owning view's callback, including an empty selection,
    // which the views use to disable their buttons.
    void rowsSelected(const std::vector<const PartRow*>& rows) override { selected_(rows); }

private:
    std::function<void(const std::vector<const PartRow*>&)> selected_;
};

// The button is owned by its Qt parent. A null image sets no property and leaves a text-only
// button.
QPushButton* makeButton(const QString& title, const char* image, const QString& toolTip, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    // The toolbar images are not packaged: the name stays with the button.
    if (image != nullptr) {
        button->setProperty("toolbarImage", QString(image));
    }
    button->setToolTip(toolTip);
    return button;
}

} // namespace

// Row i is bones[i], and children and parent hold row indexes. For example, with bones [root, a,
// b] and a and b under root: rows[0].children = {1, 2}, rows[1].parent = rows[2].parent = 0, and
// root keeps -1. Each child must be in getAllBones, because rowOfBone.at throws std::out_of_range
// otherwise.
std::vector<PartRow> boneTreeRows(meshBoneComposition* rig) {
    std::vector<PartRow> rows;
    if (rig == nullptr || rig->getRootBone() == nullptr) {
        return rows;
    }
    // Walked by pointer, each bone before its children: a bone that bears
    // its parent's name still gets its own row under that parent.
    std::vector<meshBone*> bones = rig->getAllBones();
    std::unordered_map<const meshBone*, int> rowOfBone;
    for (meshBone* bone : bones) {
        rowOfBone.emplace(bone, static_cast<int>(rows.size()));
        rows.push_back(PartRow{bone->getName(), bone, -1, {}});
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        for (meshBone* child : bones[i]->getChildren()) {
            const int childRow = rowOfBone.at(child);
            rows[i].children.push_back(childRow);
            rows[static_cast<size_t>(childRow)].parent = static_cast<int>(i);
        }
    }
    return rows;
}

// ---- Bones --------------------------------------------------------------------------

BoneBoneView::BoneBoneView(RigListHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
    setObjectName("BoneBoneView");
    // The selection callback enables Delete for any selected row, then asks the rig view to select
    // the first row's bone.
    outline_ = new RigPartOutline(std::make_unique<RigBoneSource>(host_.rigView), false,
                                  [this](const std::vector<const PartRow*>& rows) {
                                      removeBtn_->setEnabled(!rows.empty());
                                      RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
                                      meshBone* root = currentRoot();
                                      if (rows.empty() || view == nullptr || root == nullptr) {
                                          return;
                                      }
                                      // The rig view selects by name, so a row whose name
                                      // getChildByName does not resolve from the root is not
                                      // passed on.
                                      if (root->getChildByName(rows.front()->name) != nullptr) {
                                          view->delaySelectBoneByName(rows.front()->name, false);
                                      }
                                  });
    outline_->setObjectName("boneOutlineView");
    auto* pane = new QWidget;
    // Label, combo and buttons are placed at fixed pixel positions in the pane with no layout; the
    // combo sits at x 170, right of the label.
    boneRegionCreateText_ = new QLabel("Create with Weight Region:", pane);
    boneRegionCreateText_->setGeometry(0, 2, 200, 35);
    boneRegionCreateCombo_ = new QComboBox(pane);
    boneRegionCreateCombo_->setGeometry(170, 0, 120, 25);
    // Starts disabled; only enableRegionCreateCombo turns it on.
    boneRegionCreateCombo_->setEnabled(false);
    rigTemplateBtn_ = makeButton("Run Rig Template", nullptr, "Run Rig Template", pane);
    rigTemplateBtn_->setGeometry(0, 30, 120, 35);
    // Off while the program has no rig template window to run.
    rigTemplateBtn_->setEnabled(static_cast<bool>(host_.runRigTemplate));
    removeBtn_ = makeButton("Delete", "ui-toolbar-delete-button.png", "Remove the bone.", pane);
    removeBtn_->setGeometry(0, 70, 120, 35);
    removeBtn_->setEnabled(false);
    splitView_ = new QSplitter(Qt::Vertical, this);
    splitView_->addWidget(outline_);
    splitView_->addWidget(pane);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitView_);

    // activated fires only on a user's pick, not on setCurrentIndex, so rebuilding the combo never
    // sends a name. Index 0 sends an empty string; any other index sends that entry's region name.
    connect(boneRegionCreateCombo_, &QComboBox::activated, this, [this](int index) {
        RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
        if (view == nullptr || boneRegionCreateCombo_->count() == 0) {
            return;
        }
        // "All Regions": the new bone affects every region.
        view->setCreateBoneRegionName(index > 0 ? boneRegionCreateCombo_->itemText(index).toStdString()
                                                : std::string());
    });
    connect(rigTemplateBtn_, &QPushButton::clicked, this, [this] {
        if (host_.runRigTemplate) {
            host_.runRigTemplate();
        }
    });
    connect(removeBtn_, &QPushButton::clicked, this, [this] { removeClick(); });

    // Goes through reloadData, which queues the rebuild and then the reselection.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_RIG_BONE_CHANGE,
                                    [this](const NotificationCenter::Notification&) { reloadData(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        // Deferred to the event loop so it runs after the poster
                                        // returns; Qt drops the call if this view is destroyed
                                        // first.
                                        QTimer::singleShot(0, this, [this] { updateSelectedBone(); });
                                    });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        QTimer::singleShot(0, this, [this] {
                                            // Rebuild before select, so the newly created bone
                                            // already has a row when the rig view's selection is
                                            // applied.
                                            reloadDataWorker();
                                            updateSelectedBone();
                                        });
                                    });
    // The first fill is synchronous; the bone selection is applied only later, from a notification
    // or reloadData.
    reloadDataWorker();
}

// Without this, observers capturing this would run after destruction.
BoneBoneView::~BoneBoneView() { NotificationCenter::removeObservers(this); }

void BoneBoneView::reloadData() {
    // Each call queues its own rebuild; several calls in one turn are not merged into one.
    QTimer::singleShot(0, this, [this] {
        reloadDataWorker();
        updateSelectedBone();
    });
}

void BoneBoneView::reloadDataWorker() {
    outline_->reloadData();
    reloadBoneRegionCombo();
}

const PartRow* BoneBoneView::getData(const std::string& name) const { return outline_->getData(name); }

void BoneBoneView::updateSelectedBone() {
    // Outside main mode 1 the outline keeps whatever selection it has.
    if (EngineAppUtilities::getMainMode() != 1) {
        return;
    }
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    const std::string bone = view == nullptr ? std::string() : view->getSelectedBoneName();
    // No rig view or an empty name clears the outline's selection.
    outline_->selectNames(bone.empty() ? std::vector<std::string>{} : std::vector<std::string>{bone});
    // Enabled from the outline's selection after selectNames, not from the rig view's name,
    // because that name may match no row.
    removeBtn_->setEnabled(!outline_->selectedNames().empty());
}

// With no rig, the combo keeps its old items.
void BoneBoneView::reloadBoneRegionCombo() {
    meshBoneComposition* rig = currentRig();
    if (rig == nullptr) {
        return;
    }
    // Blocks the combo's signals while it is cleared and refilled, so the index changes in between
    // are not reported.
    const QSignalBlocker blocker(boneRegionCreateCombo_);
    const int previous = boneRegionCreateCombo_->currentIndex();
    boneRegionCreateCombo_->clear();
    boneRegionCreateCombo_->addItem("All Regions");
    for (meshTriPackage* package : rig->getTriPackages()) {
        boneRegionCreateCombo_->addItem(QString::fromStdString(package->getName()));
    }
    const int packages = static_cast<int>(rig->getTriPackages().size());
    // Item count is packages + 1, so valid indexes are 0 to packages. For example, a previous
    // index of 3 with 2 packages falls back to 0, as does -1 from an empty combo. The index is
    // kept by position, not name, and nothing is sent to the rig view here.
    boneRegionCreateCombo_->setCurrentIndex(previous >= 0 && previous <= packages ? previous : 0);
}

// Refreshes only the combo; the rows are left as they are.
void BoneBoneView::refreshUI() { reloadBoneRegionCombo(); }

void BoneBoneView::enableRegionCreateCombo(bool enable) { boneRegionCreateCombo_->setEnabled(enable); }

// Acts on the rig view's selected bone name, not the outline's selection; with no view or no
// selected bone nothing happens.
void BoneBoneView::removeClick() {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    const std::string bone = view == nullptr ? std::string() : view->getSelectedBoneName();
    if (!bone.empty()) {
        view->removeBone(bone);
    }
}

// ---- Regions ------------------------------------------------------------------------

BoneRegionView::BoneRegionView(RigListHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
    setObjectName("BoneRegionView");
    // The selection callback enables Delete for any selection, and Move Back, Move Front,
    // Duplicate and Transform only when exactly one row is selected.
    outline_ = new RigPartOutline(std::make_unique<RigRegionSource>(host_.rigView), true,
                                  [this](const std::vector<const PartRow*>& rows) {
                                      buttons_[0]->setEnabled(!rows.empty());
                                      for (int i = 1; i <= 4; ++i) {
                                          buttons_[static_cast<size_t>(i)]->setEnabled(rows.size() == 1);
                                      }
                                      RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
                                      if (view == nullptr || rows.empty()) {
                                          return;
                                      }
                                      // Each selected row points into the model's row vector, so
                                      // its distance from the first element is its row index,
                                      // which is also the package index. For example, rows at
                                      // positions 2 and 5 give {2, 5}.
                                      const PartRow* first = outline_->partModel()->rows().data();
                                      std::vector<int> indexes;
                                      for (const PartRow* row : rows) {
                                          indexes.push_back(static_cast<int>(row - first));
                                      }
                                      // A group is registered only for two or more rows; the first
                                      // index is then passed as the initial selection either way.
                                      if (indexes.size() > 1) {
                                          view->addGroupSelectMeshRender(indexes);
                                      }
                                      view->delayInitSelectMeshRender(indexes.front());
                                  });
    outline_->setObjectName("regionOutlineView");
    buttonPane_ = new QWidget;
    // The buttons are used by index everywhere: 0 Delete, 1 Move Back, 2 Move Front, 3 Duplicate,
    // 4 Transform, 5 Global Scale All.
    buttons_ = {
        makeButton("Delete", "ui-toolbar-delete-button.png", "Remove the selected regions.", buttonPane_),
        makeButton("Move Back", "ui-toolbar-up-arrow.png", "Move the draw order of the region upwards.", buttonPane_),
        makeButton("Move Front", "ui-toolbar-down-arrow.png", "Move the draw order of the region downwards.",
                   buttonPane_),
        makeButton("Duplicate", "ui-toolbar-copy-button.png", "Duplicate the selected region.", buttonPane_),
        makeButton("Transform", "ui-toolbar-translate-button.png", "Type in the region's position, angle and scale.",
                   buttonPane_),
        makeButton("Global Scale All", nullptr, "Scale ALL Regions.", buttonPane_),
    };
    // Every button but the last starts disabled; Global Scale All acts on all regions and needs no
    // selection.
    for (size_t i = 0; i + 1 < buttons_.size(); ++i) {
        buttons_[i]->setEnabled(false);
    }
    connect(buttons_[0], &QPushButton::clicked, this, [this] { removeClick(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { moveUpClick(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { moveDownClick(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { dupClick(); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { transformClick(); });
    connect(buttons_[5], &QPushButton::clicked, this, [this] { globalScaleClick(); });
    splitView_ = new QSplitter(Qt::Vertical, this);
    splitView_->addWidget(outline_);
    splitView_->addWidget(buttonPane_);
    connect(splitView_, &QSplitter::splitterMoved, this, [this] { placeButtons(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitView_);

    // The selection is applied after the rebuild: indexes from the rig view
    // refer to the rebuilt rows, never to the rows of before the change.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_RIG_REGION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        QTimer::singleShot(0, this, [this] {
                                            outline_->reloadData();
                                            updateSelectedRegion();
                                        });
                                    });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        QTimer::singleShot(0, this, [this] { updateSelectedRegion(); });
                                    });
    // Rows are filled synchronously; the region selection arrives later through a notification.
    outline_->reloadData();
    // At construction the height may not be final, which is why refreshUI redoes this once on its
    // first call.
    updateSplitView();
}

BoneRegionView::~BoneRegionView() { NotificationCenter::removeObservers(this); }

void BoneRegionView::reloadData() {
    // Unlike the region-change notification, this does not reapply the rig view's selection
    // afterwards.
    QTimer::singleShot(0, this, [this] { outline_->reloadData(); });
}

const PartRow* BoneRegionView::getData(const std::string& name) const { return outline_->getData(name); }

void BoneRegionView::refreshUI() {
    // Only the first refresh resets the splitter, so a position the user drags to later is kept.
    if (firstShown_) {
        updateSplitView();
        firstShown_ = false;
    }
    placeButtons();
}

void BoneRegionView::updateSplitView() {
    // Asks for 400 px of outline and the rest for the buttons, never below 1. For example, a
    // height of 600 gives {400, 200} and a height of 300 gives {400, 1}.
    splitView_->setSizes({400, std::max(1, height() - 400)});
    placeButtons();
}

void BoneRegionView::placeButtons() {
    // Rows of 115 x 35 buttons, 15 apart, a new row 42 lower when the next
    // button would pass the pane's width.
    const int width = std::max(buttonPane_->width(), 115);
    int x = 0;
    int y = 8;
    for (QPushButton* button : buttons_) {
        if (x > 0 && x + 115 > width) {
            x = 0;
            y += 42;
        }
        button->setGeometry(x, y, 115, 35);
        x += 115 + 15;
    }
}

// The outline selects by name, so row indexes are turned into names first; indexes outside the
// current rows are dropped and do not count toward enabling the buttons.
void BoneRegionView::selectRows(const std::vector<int>& rows) {
    const std::vector<PartRow>& all = outline_->partModel()->rows();
    std::vector<std::string> names;
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(all.size())) {
            names.push_back(all[static_cast<size_t>(row)].name);
        }
    }
    outline_->selectNames(names);
    const size_t count = names.size();
    buttons_[0]->setEnabled(count > 0);
    for (int i = 1; i <= 4; ++i) {
        buttons_[static_cast<size_t>(i)]->setEnabled(count == 1);
    }
}

void BoneRegionView::updateSelectedRegion() {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    if (view == nullptr) {
        return;
    }
    // A group count of 0 or 1 is treated as a single selection, and a negative index clears it;
    // otherwise the whole group's ids are selected.
    if (view->getGroupSelectMeshCount() <= 1) {
        const int index = view->getSelectTriDataIndex();
        selectRows(index < 0 ? std::vector<int>{} : std::vector<int>{index});
    } else {
        selectRows(view->getGroupSelectMeshIds());
    }
}

int BoneRegionView::selectedRigRow() const {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    const int index = view == nullptr ? -1 : view->getSelectTriDataIndex();
    const int rows = static_cast<int>(outline_->partModel()->rows().size());
    // The rig view's index is checked against the current rows, because it can name a row that a
    // rebuild has not yet produced.
    return index >= 0 && index < rows ? index : -1;
}

void BoneRegionView::removeClick() {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    if (view == nullptr) {
        return;
    }
    // Below two grouped regions, the single region is removed by its row's name. A group is
    // removed by ids, and the set drops duplicates and sorts them ascending.
    if (view->getGroupSelectMeshCount() < 2) {
        const int row = selectedRigRow();
        if (row >= 0) {
            view->removeTriPackage(outline_->partModel()->rows()[static_cast<size_t>(row)].name);
        }
        return;
    }
    const std::vector<int> ids = view->getGroupSelectMeshIds();
    view->removeAllTriPackages(std::set<int>(ids.begin(), ids.end()));
}

void BoneRegionView::moveSelected(int dir) {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    const int row = selectedRigRow();
    if (view == nullptr || row < 0) {
        return;
    }
    const std::string name = outline_->partModel()->rows()[static_cast<size_t>(row)].name;
    // dir 1 moves toward the back, which is one row up. For example, moving row 3 reloads and
    // selects row 2; selectRows drops an index outside the rows.
    if (view->moveTriPackage(name, dir == 1)) {
        // The rows follow the rig's order; the rig view moved its own
        // selected index the same way.
        outline_->reloadData();
        selectRows({dir == 1 ? row - 1 : row + 1});
    }
}

// 1 means back, upwards in the list.
void BoneRegionView::moveUpClick() { moveSelected(1); }

// 0 means front, downwards in the list.
void BoneRegionView::moveDownClick() { moveSelected(0); }

void BoneRegionView::dupClick() {
    RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr;
    const int row = selectedRigRow();
    if (view != nullptr && row >= 0) {
        // Duplicated by row index, which equals the package index, rather than by name.
        view->duplicateTriPackage(row);
    }
}

void BoneRegionView::transformClick() {
    // Needs both a row selected in the outline and a transform sheet callback from the host.
    if (!outline_->selectedNames().empty() && host_.openTransformSheet) {
        host_.openTransformSheet();
    }
}

void BoneRegionView::globalScaleClick() {
    ValuePromptRequest request;
    request.messageText = "Scale ALL Regions by factor: ( 1.0 is unchanged, 2.0 makes everything twice as large)";
    request.buttons = {"OK", "Cancel"};
    request.proposedValue = "1.0";
    request.sheetParent = nullptr;
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Button 0 is "OK", the first entry in buttons; Cancel or any other result leaves the rig
    // untouched.
    if (result.button != 0) {
        return;
    }
    // Text that is not a number reads as 0; the rig view refuses a zero factor.
    const float factor = result.value.trimmed().toFloat();
    if (RigViewInterface* view = host_.rigView ? host_.rigView() : nullptr) {
        // The same factor is passed for both arguments.
        view->globalScaleAllPackages(factor, factor);
    }
}

// ---- Holder -------------------------------------------------------------------------

BoneTabHolderView::BoneTabHolderView(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
    setObjectName("BoneTabHolderView");
    // The toolbar switches the tabs; no tab row.
    tabs_->tabBar()->hide();
    // Together with the hidden tab bar, the holder shows only the current page.
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    // A change of current tab refreshes the newly shown page.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { updateTabView(tabs_->widget(index)); });
}

void BoneTabHolderView::addHolderView(QWidget* view, const std::string& type) {
    // The type string becomes the tab text, which currentType returns for the current tab.
    tabs_->addTab(view, QString::fromStdString(type));
}

// An index with no page is ignored.
void BoneTabHolderView::setTab(int index) {
    QWidget* view = tabs_->widget(index);
    if (view == nullptr) {
        return;
    }
    if (auto* regions = dynamic_cast<RigRegionListInterface*>(view)) {
        regions->updateSplitView();
    }
    // setCurrentIndex emits currentChanged only on an actual change, so a tab that is already
    // current is refreshed here instead.
    const bool changes = tabs_->currentIndex() != index;
    tabs_->setCurrentIndex(index);
    if (!changes) {
        updateTabView(view);
    }
}

void BoneTabHolderView::updateTabView(QWidget* view) {
    // Bone lists are tested before region lists; a page that is neither is not refreshed.
    if (auto* bones = dynamic_cast<RigBoneListInterface*>(view)) {
        bones->refreshUI();
    } else if (auto* regions = dynamic_cast<RigRegionListInterface*>(view)) {
        regions->refreshUI();
    }
}

int BoneTabHolderView::currentTab() const { return tabs_->currentIndex(); }

// With no tabs the index is -1 and tabText gives an empty string.
std::string BoneTabHolderView::currentType() const { return tabs_->tabText(tabs_->currentIndex()).toStdString(); }

int BoneTabHolderView::tabCount() const { return tabs_->count(); }

// Each removal shifts the later pages down, so the same index is removed until fewer than index +
// 1 tabs remain. For example, 4 tabs and index 2 leaves 2 tabs; a negative index removes none.
void BoneTabHolderView::removeTabsFrom(int index) {
    while (tabs_->count() > index && index >= 0) {
        QWidget* page = tabs_->widget(index);
        tabs_->removeTab(index);
        // removeTab does not delete the page, so it is deleted later, after pending events for it
        // are handled.
        page->deleteLater();
    }
}
