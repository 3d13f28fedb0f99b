/*
 * Tests the part list model, the part list view and the rename rule over TableSource, a
 * PartListSource whose rows come from a (name, parent index) table that tests change between
 * reloads. The tests cover several behaviours. Renames are trimmed before the duplicate check, and
 * the tree is shaped from parent indices. Name lookup returns the first matching row, and edits
 * defer the rebuild to the event loop. Visibility is kept by name in the source's group, and the
 * view restores its selection by name after a rebuild.
 */
#include "app/panels/PartListModel.h"
#include "app/panels/PartListView.h"

#include "EngineCore/document/EngineAppUtilities.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Rows from a list the test changes: (name, parent index).
class TableSource : public PartListSource {
public:
    // Entries are (name, parent index) with -1 for a top-level row; a parent index must be a valid
    // index in this table.
    std::vector<std::pair<std::string, int>> parts;
    // Counts successful renames, so a test can tell when queued edits actually reached the source.
    int renames = 0;

    // Two passes: the rows are built first, then each row's index is appended to its parent's
    // children; for {"root",-1},{"a",0}, root's children become {1}.
    std::vector<PartRow> buildRows() override {
        std::vector<PartRow> rows;
        for (const auto& part : parts) {
            rows.push_back(PartRow{part.first, nullptr, part.second, {}});
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].parent >= 0) {
                rows[static_cast<size_t>(rows[i].parent)].children.push_back(static_cast<int>(i));
            }
        }
        return rows;
    }
    std::vector<std::pair<PartColumn, QString>> columns() const override {
        return {{PartColumn::Visible, "Visible"}, {PartColumn::MainName, "Part"}};
    }
    std::string visibilityGroup() const override { return "testParts"; }
    // Renames the first entry whose name matches the row's and returns false when no entry
    // matches.
    bool renamePart(const PartRow& row, const std::string& typed) override {
        for (auto& part : parts) {
            if (part.first == row.name) {
                part.first = typed;
                ++renames;
                return true;
            }
        }
        return false;
    }
};

} // namespace

// The candidate is compared after trimming, so surrounding white space cannot sneak past the
// duplicate or own-name checks.
TEST(PartRename, TrimsBeforeTheDuplicateTest) {
    const auto taken = [](const std::string& name) { return name == "Bone_1" || name == "Bone_2"; };
    struct Case {
        const char* typed;
        const char* expected; // nullptr: refused
    } cases[] = {
        {" Bone_1", nullptr},      // another bone's name behind a space
        {"Bone_2\t", nullptr},     // the same at the end
        {"  Bone_0  ", nullptr},   // its own name
        {" \t ", nullptr},         // white space only
        {"", nullptr},
        {"  arm ", "arm"},         // stored without the spaces
        {"Bone_10", "Bone_10"},
    };
    for (const Case& c : cases) {
        // "Bone_0" is the part's current name; taken reports the other parts' names.
        std::optional<std::string> result = acceptedRename(c.typed, "Bone_0", taken);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << '"' << c.typed << '"';
        } else {
            ASSERT_TRUE(result.has_value()) << '"' << c.typed << '"';
            EXPECT_EQ(*result, c.expected);
        }
    }
}

// The table {root, a, b, a under b, loose} gives two top-level rows; root has a and b, and b holds
// the second "a".
TEST(PartListModel, RowsFollowTheTreeAndTheFirstRowOfANameWins) {
    auto source = std::make_unique<TableSource>();
    source->parts = {{"root", -1}, {"a", 0}, {"b", 0}, {"a", 2}, {"loose", -1}};
    PartListModel model(std::move(source));
    model.reloadData();

    ASSERT_EQ(model.rowCount(), 2);
    // Column 1 shows the name and column 0 the visibility box, as columns() orders them; children
    // are reached through the column 0 index.
    const QModelIndex root = model.index(0, 1);
    EXPECT_EQ(model.data(root, Qt::DisplayRole).toString(), "root");
    ASSERT_EQ(model.rowCount(root.siblingAtColumn(0)), 2);
    const QModelIndex b = model.index(1, 0, root.siblingAtColumn(0));
    EXPECT_EQ(model.data(b.siblingAtColumn(1), Qt::DisplayRole).toString(), "b");
    EXPECT_EQ(model.parent(b), root.siblingAtColumn(0));
    EXPECT_EQ(model.rowCount(b), 1);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "loose");

    // rowOfName returns table index 1 for "a" although another "a" sits at index 3.
    EXPECT_EQ(model.rowOfName("a"), 1);
    EXPECT_EQ(model.rowOfName("missing"), -1);
    // The index of a row found by name points at that row, also under a parent.
    const QModelIndex second = model.indexOfRow(3);
    EXPECT_EQ(model.parent(second), b);
}

// Both edits succeed, yet the model keeps its old rows until the event loop runs, then resets once
// for the two renames together.
TEST(PartListModel, AnEditQueuesOneRebuildInsteadOfRebuildingUnderTheEditor) {
    auto owned = std::make_unique<TableSource>();
    TableSource* source = owned.get();
    source->parts = {{"root", -1}, {"tip", 0}};
    PartListModel model(std::move(owned));
    model.reloadData();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    const QModelIndex tip = model.index(0, 1, model.index(0, 0));
    ASSERT_TRUE(model.setData(tip, QString("hand"), Qt::EditRole));
    const QModelIndex root = model.index(0, 1);
    ASSERT_TRUE(model.setData(root, QString("hip"), Qt::EditRole));
    // Still the old rows: the editor's index stays valid until the event loop runs.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(model.reloadQueued());
    // The display still reads "tip" because the rebuild is queued, not done.
    EXPECT_EQ(model.data(tip, Qt::DisplayRole).toString(), "tip");

    // Running events performs the queued rebuild: one reset, two renames applied, and the new
    // names found at their table rows.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(source->renames, 2);
    EXPECT_EQ(model.rowOfName("hand"), 1);
    EXPECT_EQ(model.rowOfName("hip"), 0);
}

// Visibility is written under the source's group "testParts", keyed by the row's name.
TEST(PartListModel, VisibilityIsKeptInTheListsGroupByName) {
    auto source = std::make_unique<TableSource>();
    source->parts = {{"root", -1}};
    PartListModel model(std::move(source));
    model.reloadData();
    // Clearing visibility first makes the first read show the never-recorded default.
    EngineAppUtilities::clearVisibility();
    const QModelIndex box = model.index(0, 0);
    EXPECT_EQ(model.data(box, Qt::CheckStateRole).toInt(), Qt::Checked); // never recorded: visible
    ASSERT_TRUE(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(EngineAppUtilities::isItemVisible("testParts", "root"));
    EXPECT_EQ(model.data(box, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.reloadQueued()); // visibility needs no rebuild
}

TEST(PartListView, SelectionIsRestoredByNameAfterARebuild) {
    auto owned = std::make_unique<TableSource>();
    TableSource* source = owned.get();
    source->parts = {{"root", -1}, {"a", 0}, {"b", 0}};
    PartListView view(std::move(owned), true);
    view.reloadData();
    view.selectNames({"b"});
    ASSERT_EQ(view.selectedNames(), std::vector<std::string>{"b"});

    // "b" moves to another row and a new part comes before it.
    source->parts = {{"root", -1}, {"new", 0}, {"a", 0}, {"b", 2}};
    view.reloadData();
    EXPECT_EQ(view.selectedNames(), std::vector<std::string>{"b"});
    ASSERT_NE(view.getData("b"), nullptr);
    // Parent 2 is "a" in the new table, so the restored "b" is the moved row and not the old one.
    EXPECT_EQ(view.getData("b")->parent, 2);

    // Once "b" is gone from the table, nothing is left to restore and the selection comes back
    // empty.
    source->parts = {{"root", -1}};
    view.reloadData();
    EXPECT_TRUE(view.selectedNames().empty());
}
