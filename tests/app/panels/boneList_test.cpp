/*
 * Tests the bone list panel, which puts a rig's bones in a tree model. Each test builds a rig with
 * fillRigDocument, creates a RigPartsView and calls reloadData before reading rows. The tests then
 * check that model edits, selections and visibility toggles reach the EngineAppUtilities document
 * and post notifications, which a NotificationLog counts. They also check that selections made
 * elsewhere flow back into the view and that motors reach the timeline panes. cellOf finds a cell
 * by bone name and column, so no test hard-codes row or column numbers.
 */
#include "panelsFixture.h"

#include "app/panels/PartListView.h"
#include "platform/ui/notificationNames.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The model index of the named bone's cell in a column.
QModelIndex cellOf(const PartListView& list, const std::string& name, PartColumn column) {
    // The row comes from the bone's name and the column number from the PartColumn enum, so tests
    // keep working if columns move.
    PartListModel* model = list.partModel();
    return model->indexOfRow(model->rowOfName(name), model->columnOf(column));
}

// Each pair is a bone name and its parent's position in this list, with -1 for the root. Upper and
// tail hang off root, lower hangs off upper, and hand hangs off lower.
const std::vector<std::pair<std::string, int>> kArm = {{"root", -1}, {"upper", 0}, {"lower", 1}, {"hand", 2},
                                                        {"tail", 0}};

} // namespace

TEST(RigPartsView, ShowsTheBoneTreeWithTheFirstMotorOfEachBone) {
    // The second list names the bones given to one motor. Here lower and hand should both show
    // motor_1 of type meshFKMotor.
    fillRigDocument(kArm, {"lower", "hand"});
    FakePanelAnimateView animate;
    RigPartsView list(&animate);
    list.reloadData();
    PartListModel* model = list.partModel();

    // There is one top-level row, root, with the two children upper and tail in that order. Bone
    // names sit in column 1, whose header reads Bone.
    ASSERT_EQ(model->rowCount(), 1);
    const QModelIndex root = model->index(0, 0);
    ASSERT_EQ(model->rowCount(root), 2);
    EXPECT_EQ(model->data(model->index(1, 1, root), Qt::DisplayRole).toString(), "tail");
    for (const char* bone : {"lower", "hand"}) {
        EXPECT_EQ(model->data(cellOf(list, bone, PartColumn::MotorName), Qt::DisplayRole).toString(), "motor_1");
        EXPECT_EQ(model->data(cellOf(list, bone, PartColumn::MotorType), Qt::DisplayRole).toString(), "meshFKMotor");
    }
    // Upper is driven by no motor, so its motor cell is empty rather than copied from a child.
    EXPECT_TRUE(model->data(cellOf(list, "upper", PartColumn::MotorName), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Bone");
}

TEST(RigPartsView, AChildNamedLikeItsParentIsItsOwnRow) {
    // A child named spine sits under a root also named spine. Rows are kept by position and are
    // not merged by name, so the model still has three rows.
    fillRigDocument({{"spine", -1}, {"spine", 0}, {"neck", 1}});
    RigPartsView list(nullptr);
    list.reloadData();
    PartListModel* model = list.partModel();
    ASSERT_EQ(model->rows().size(), 3u);
    const QModelIndex top = model->index(0, 0);
    ASSERT_EQ(model->rowCount(top), 1);
    const QModelIndex child = model->index(0, 0, top);
    EXPECT_NE(child, top);
    ASSERT_EQ(model->rowCount(child), 1);
    EXPECT_EQ(model->data(model->index(0, 1, child), Qt::DisplayRole).toString(), "neck");
}

TEST(RigPartsView, RenamesCheckTheTrimmedNameAndRefusalsRecordNoCheckpoint) {
    meshBoneComposition* rig = fillRigDocument(kArm, {"hand"});
    FakePanelAnimateView animate;
    RigPartsView list(&animate);
    list.reloadData();
    PartListModel* model = list.partModel();
    // This baseline is taken before any edit, so the refused edits below can be shown to add no
    // undo checkpoint.
    const size_t undoBefore = EngineAppUtilities::getUndoStackSize(2);

    // The refused edits are: a name that collides with another bone once trimmed, the unchanged
    // name, a blank name, the motor's current name plus a space, a motor name on a bone no motor
    // drives, and any change to the motor type.
    struct Refused {
        const char* bone;
        PartColumn column;
        const char* typed;
    } refused[] = {
        {"tail", PartColumn::MainName, " upper"}, // another bone behind a space
        {"tail", PartColumn::MainName, "tail"},
        {"tail", PartColumn::MainName, "   "},
        {"hand", PartColumn::MotorName, "motor_1 "},
        {"upper", PartColumn::MotorName, "walk"}, // a bone that no motor drives
        {"hand", PartColumn::MotorType, "meshIKMotor"},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(model->setData(cellOf(list, r.bone, r.column), QString(r.typed), Qt::EditRole)) << r.typed;
    }
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore);
    EXPECT_NE(rig->getRootBone()->getChildByName("tail"), nullptr);
    // A refused edit also queues no reload of the rows.
    EXPECT_FALSE(model->reloadQueued());

    // The log starts only after the refusals, so it counts just the two accepted edits below.
    NotificationLog log({MAIN_NOTIFY_ANIM_CLEAR_INTERPS});
    // Surrounding spaces are trimmed, so tail becomes tail_2. Each accepted edit adds one undo
    // checkpoint, but only one interpolator-clear notice is expected in total.
    ASSERT_TRUE(model->setData(cellOf(list, "tail", PartColumn::MainName), QString("  tail_2 "), Qt::EditRole));
    ASSERT_TRUE(model->setData(cellOf(list, "hand", PartColumn::MotorName), QString(" wave"), Qt::EditRole));
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), undoBefore + 2);
    EXPECT_NE(rig->getRootBone()->getChildByName("tail_2"), nullptr);
    EXPECT_NE(EngineAppUtilities::getBonesMotorManager()->findMotor("wave"), nullptr);
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_CLEAR_INTERPS), 1);
    // The rows pick up tail_2 only after pending events run, because the reload is queued rather
    // than done inside setData.
    QCoreApplication::processEvents();
    EXPECT_GE(model->rowOfName("tail_2"), 0);
    EXPECT_EQ(model->data(cellOf(list, "hand", PartColumn::MotorName), Qt::DisplayRole).toString(), "wave");
}

TEST(RigPartsView, SelectingRowsPutsOnlyVisibleBonesInTheDocument) {
    meshBoneComposition* rig = fillRigDocument(kArm, {"hand"});
    EngineAppUtilities::setItemVisible("animateBones", "tail", false);
    RigPartsView list(nullptr);
    list.reloadData();
    NotificationLog log({MAIN_NOTIFY_BONE_SELECTION_CHANGE, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE});

    QItemSelection selection;
    for (const char* bone : {"hand", "tail"}) {
        const QModelIndex index = cellOf(list, bone, PartColumn::Visible);
        // Spanning from the Visible cell to column 3 selects the whole row of each bone.
        selection.select(index, index.siblingAtColumn(3));
    }
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    // The view keeps the hidden tail selected, but only the visible hand reaches the document's
    // selected bones.
    EXPECT_EQ(list.selectedNames().size(), 2u); // both rows stay selected
    ASSERT_EQ(EngineAppUtilities::getSelectedBones().size(), 1u);
    EXPECT_EQ(EngineAppUtilities::getSelectedBones().front(), rig->getRootBone()->getChildByName("hand"));
    EXPECT_GE(log.count(MAIN_NOTIFY_BONE_SELECTION_CHANGE), 1);
    EXPECT_GE(log.count(MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE), 1);
    // The one motor of the selected bones becomes the selected motor.
    ASSERT_NE(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor()->getName(), "motor_1");
}

TEST(RigPartsView, FollowsBoneSelectionsMadeElsewhereWithoutWritingThemBack) {
    meshBoneComposition* rig = fillRigDocument(kArm);
    RigPartsView list(nullptr);
    list.reloadData();
    NotificationLog log({MAIN_NOTIFY_BONE_SELECTION_CHANGE});

    EngineAppUtilities::getSelectedBones() = {rig->getRootBone()->getChildByName("lower"),
                                              rig->getRootBone()->getChildByName("tail")};
    // Posting the user-selection notice makes the list copy the document's selected bones into its
    // own selection.
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, nullptr);
    std::vector<std::string> names = list.selectedNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"lower", "tail"}));
    // Upper is expanded so that its selected child lower can be seen.
    EXPECT_TRUE(list.isExpanded(list.partModel()->indexOfRow(list.partModel()->rowOfName("upper"))));
    // Following an outside selection posts no selection change back and leaves the document's two
    // bones as they were.
    EXPECT_EQ(log.count(MAIN_NOTIFY_BONE_SELECTION_CHANGE), 0);
    EXPECT_EQ(EngineAppUtilities::getSelectedBones().size(), 2u);

    EngineAppUtilities::getSelectedBones().clear();
    // An empty document selection clears every selected row.
    NotificationCenter::post(MAIN_NOTIFY_BONE_USER_SELECTION_CHANGE, nullptr);
    EXPECT_TRUE(list.selectedNames().empty());
}

TEST(RigPartsView, ARigDroppedFromTheDocumentEmptiesTheRows) {
    fillRigDocument(kArm);
    RigPartsView list(nullptr);
    list.reloadData();
    ASSERT_EQ(list.partModel()->rowCount(), 1);
    QSignalSpy resets(list.partModel(), &QAbstractItemModel::modelReset);

    EngineAppUtilities::resetDocumentState(); // the bones the rows pointed at are gone
    // With the composition gone, a reload resets the model exactly once, leaves no rows and no
    // longer resolves names to bones.
    EngineAppUtilities::setBoneComposition(nullptr);
    list.reloadData();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(list.partModel()->rowCount(), 0);
    EXPECT_EQ(list.getData("hand"), nullptr);
}

TEST(RigPartsView, HidingABoneTellsTheAnimateView) {
    fillRigDocument(kArm);
    RigPartsView list(nullptr);
    list.reloadData();
    NotificationLog log({MAIN_NOTIFY_ANIM_VIS_CHANGE});
    // Unchecking the Visible cell through CheckStateRole hides only that bone and posts one
    // visibility notice.
    ASSERT_TRUE(list.partModel()->setData(cellOf(list, "hand", PartColumn::Visible), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(EngineAppUtilities::isItemVisible("animateBones", "hand"));
    EXPECT_TRUE(EngineAppUtilities::isItemVisible("animateBones", "tail"));
    EXPECT_EQ(log.count(MAIN_NOTIFY_ANIM_VIS_CHANGE), 1);
}

TEST(RigPartsView, BonesOfOneMotorFocusItInThePanesAndBonesOfTwoShowBothWithNoneInFocus) {
    fillRigDocument(kArm, {"lower", "hand"});
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    // A second FK motor, motor_2, drives tail, so hand and tail belong to different motors.
    std::unique_ptr<meshBonesMotor> tailMotor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
    tailMotor->addBones({rig->getRootBone()->getChildByName("tail")});
    tailMotor->setName("motor_2");
    meshBonesMotor* second = EngineAppUtilities::getBonesMotorManager()->addMotor(std::move(tailMotor));
    meshBonesMotor* first = EngineAppUtilities::getBonesMotorManager()->findMotor("motor_1");
    FakePanelAnimateView animate;
    FakeTimeline timeline;
    RigPartsView list(&animate, timeline.access());
    list.reloadData();
    list.resize(300, 300);
    list.show();
    QCoreApplication::processEvents();

    // Selecting hand alone makes motor_1 the selected motor, puts it alone in the key pane and
    // highlights it in the curve pane.
    list.selectionModel()->select(cellOf(list, "hand", PartColumn::MainName),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), first);
    EXPECT_EQ(timeline.keys.motors, std::vector<interpolatorManager*>{first});
    EXPECT_EQ(timeline.curves.highlighted, "motor_1");

    // Adding tail brings in two motors, so no motor is selected or highlighted and both panes list
    // motor_1 then motor_2.
    list.selectionModel()->select(cellOf(list, "tail", PartColumn::MainName),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(EngineAppUtilities::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(timeline.keys.motors, (std::vector<interpolatorManager*>{first, second}));
    EXPECT_EQ(timeline.curves.motors, (std::vector<interpolatorManager*>{first, second}));
    EXPECT_EQ(timeline.keys.highlighted, "");
    EXPECT_EQ(timeline.curves.highlighted, "");
}
