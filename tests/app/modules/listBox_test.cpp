// The list box and the dialog base: selection by clicks in both modes, the
// callback running unlocked, scrolling, item edits; a dialog's confirm and its
// deferred removal.
#include "app/modules/GeneralDialog.h"
#include "app/modules/ListBox.h"
#include "tests/app/modules/widgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nanogui::ListBox;
using nanogui::Vector2i;

namespace {

// Each test gets a 150 x 100 list box at (10, 10) on the fixture's screen. Its selection callback
// counts its calls and stores the selection seen at each call, so tests can check both how many
// notifications came and what each one saw.
class ListBoxTest : public vxtest::WidgetScreenTest {
protected:
    void SetUp() override {
        WidgetScreenTest::SetUp();
        list = new ListBox(screen.get(), "rows");
        list->setPosition({10, 10});
        list->setFixedSize({150, 100});
        // The fixed size and the current size are both set, so the box already has its 150 x 100
        // area before any click is routed to it.
        list->setSize({150, 100});
        list->setSelectionCallback([this] {
            ++notified;
            // The selection is read inside the callback, so each entry of seen is the selection as
            // it stood at that call, not the final one.
            seen.push_back(list->selectedIndices());
        });
    }
    void addRows(std::initializer_list<const char*> rows) {
        for (const char* row : rows) {
            list->addItem(row);
        }
        // The rows only get their layout at a draw, so contentHeight is read after it. The row
        // height is an average: for example, three rows filling 60 px give 20 px each.
        drawFrame();
        rowHeight = list->contentHeight() / static_cast<float>(list->itemCount());
    }
    // A press in the middle of a row, answered at the next draw.
    void clickRow(int row) { clickAt(40, 10 + static_cast<int>((row + 0.5f) * rowHeight)); }
    // Moves the pointer, presses and releases, then draws. Assertions made after clickAt therefore
    // already see the list's answer to the click.
    void clickAt(int x, int y) {
        screen->cursorPosCallbackEvent(x, y);
        screen->mouseButtonCallbackEvent(0, 1, 0);
        screen->mouseButtonCallbackEvent(0, 0, 0);
        drawFrame();
    }

    // The screen holds the widget; the test keeps only this raw pointer to it.
    ListBox* list = nullptr;
    int notified = 0;
    std::vector<std::vector<int>> seen;
    // Stays 0 until addRows has run, so clickRow is only meaningful after addRows.
    float rowHeight = 0.f;
};

// Clicking the selected row again calls back twice: first with the row still selected, then with
// nothing selected. With no selection, firstSelected gives -1.
TEST_F(ListBoxTest, SingleModeSelectsAndAClickOnTheFirstSelectedRowNotifiesTwiceAndDeselects) {
    addRows({"alpha", "beta", "gamma"});
    // Guards the click positions: with a zero row height, every clickRow would land on the top
    // edge of the box.
    ASSERT_GT(rowHeight, 5.f);
    clickRow(1);
    EXPECT_EQ(list->selectedIndices(), std::vector<int>{1});
    EXPECT_EQ(notified, 1);
    clickRow(2);
    EXPECT_EQ(list->selectedIndices(), std::vector<int>{2});
    EXPECT_EQ(list->selectedItems(), std::vector<std::string>{"gamma"});

    // Resets the counters so that only the repeated click on row 2 is counted.
    seen.clear();
    notified = 0;
    clickRow(2);
    EXPECT_EQ(notified, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::vector<int>{2});
    EXPECT_TRUE(seen[1].empty());
    EXPECT_EQ(list->firstSelected(), -1);
}

// In Toggle mode each click flips one row and calls back once, so four clicks give four
// notifications.
TEST_F(ListBoxTest, ToggleModeAddsAndRemovesRows) {
    addRows({"alpha", "beta", "gamma"});
    list->setSelectionMode(ListBox::Toggle);
    clickRow(0);
    clickRow(2);
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{0, 2}));
    clickRow(2);
    EXPECT_EQ(list->selectedIndices(), std::vector<int>{0});
    clickRow(0);
    EXPECT_TRUE(list->selectedIndices().empty());
    EXPECT_EQ(notified, 4);
}

TEST_F(ListBoxTest, ClickBelowTheRowsClearsTheSelectionAndNotifiesOnce) {
    addRows({"alpha", "beta"});
    // setSelected does not notify: the single count below comes from the click alone.
    list->setSelected(0);
    // y = 100 is inside the box, which spans 10 to 110, but below the two rows.
    clickAt(40, 100);
    EXPECT_TRUE(list->selectedIndices().empty());
    EXPECT_EQ(notified, 1);
}

TEST_F(ListBoxTest, ClickOnAnEmptyListIsAnsweredAtOnceNotKeptForLaterRows) {
    // No rows exist yet. The click is still answered at the draw that clickAt runs, and the rows
    // added later are not selected by it.
    clickAt(40, 15);
    EXPECT_EQ(notified, 1);
    addRows({"alpha", "beta"});
    drawFrame();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(list->selectedIndices().empty());
}

TEST_F(ListBoxTest, SelectionCallbackMayReadAndChangeTheList) {
    addRows({"alpha", "beta"});
    std::vector<std::string> read;
    // Replaces the fixture's callback, so notified and seen stay untouched in this test.
    list->setSelectionCallback([&] {
        read = list->selectedItems();
        list->addItem("added by the callback");
    });
    clickRow(1);
    EXPECT_EQ(read, std::vector<std::string>{"beta"});
    EXPECT_EQ(list->itemCount(), 3u);
    // The draw that ran the callback laid out the new row as well.
    EXPECT_NEAR(list->contentHeight(), 3 * rowHeight, 0.5f);
}

// The steps are cumulative and start from 0. -1 gives 0.005, so the speed is 0.005 per unit, and a
// positive delta scrolls back. The result is clamped to 0..100: -30000 would give 150 but stops at
// 100, and 4000 then takes 100 - 20 = 80.
TEST_F(ListBoxTest, ScrollMovesByTheSpeedAndStaysWithinZeroToHundred) {
    const struct {
        float deltaY;
        float scroll;
    } steps[] = {{-1.f, 0.005f}, {1.f, 0.f}, {5.f, 0.f}, {-30000.f, 100.f}, {-10.f, 100.f}, {4000.f, 80.f}};
    // Puts the pointer inside the box so that the scroll events reach the list.
    screen->cursorPosCallbackEvent(40, 40);
    for (const auto& step : steps) {
        // The list reports each scroll as handled, even when the clamp leaves the value unchanged.
        EXPECT_TRUE(screen->scrollCallbackEvent(0, step.deltaY));
        EXPECT_NEAR(list->scroll(), step.scroll, 1e-4f) << step.deltaY;
    }
}

TEST_F(ListBoxTest, PressOnTheScrollbarJumpsTheScrollAndSelectsNothing) {
    addRows({"alpha", "beta", "gamma"});
    // x = 155 is 5 px inside the right edge. y = 35 is 25 px down the 100-px box, which gives a
    // scroll of 25.
    clickAt(10 + 150 - 5, 10 + 25);
    EXPECT_NEAR(list->scroll(), 25.f, 1e-4f);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(list->selectedIndices().empty());
}

TEST_F(ListBoxTest, ItemEditsKeepOrClearTheSelectionAsTheyShould) {
    addRows({"alpha", "beta", "gamma"});
    list->setSelected(1);
    // Indices that are out of range, on either side, are ignored and leave the selection as it
    // was.
    list->removeItem(7);
    list->removeItem(-1);
    EXPECT_EQ(list->itemCount(), 3u);
    EXPECT_EQ(list->selectedIndices(), std::vector<int>{1});
    // Removing a row before the selected one clears the selection instead of shifting it.
    list->removeItem(0);
    EXPECT_EQ(list->itemCount(), 2u);
    EXPECT_TRUE(list->selectedIndices().empty());

    // With false, the call only adds the row, so repeating it keeps one selected entry. With true,
    // a selected row is taken out.
    list->toggleSelected(0, false);
    list->toggleSelected(0, false);
    EXPECT_EQ(list->selectedIndices(), std::vector<int>{0});
    list->toggleSelected(0, true);
    EXPECT_TRUE(list->selectedIndices().empty());

    list->setHighlighted({"beta"});
    list->setSelected(1);
    // clearItems drops the rows and the selection, with a highlight set as well.
    list->clearItems();
    EXPECT_EQ(list->itemCount(), 0u);
    EXPECT_TRUE(list->selectedIndices().empty());
}

// A minimal dialog. It builds one list box in createCustomGui, so the test can see that setup
// built the custom part, and it reports its destruction through a flag the test owns.
class ConfirmDialog : public nanogui::GeneralDialog {
public:
    ConfirmDialog(nanogui::Widget* parent, bool* destroyedFlag)
        : GeneralDialog(parent, "Confirm"), destroyed(destroyedFlag) {}
    // Writes through the test's pointer, so that bool must outlive the dialog. The test's local
    // does, since it lives past the draw that deletes the dialog.
    ~ConfirmDialog() override { *destroyed = true; }
    ListBox* rows = nullptr;

protected:
    void createCustomGui() override {
        rows = new ListBox(this, "rows");
        rows->setFixedSize({80, 40});
    }

private:
    bool* destroyed;
};

TEST_F(ListBoxTest, DialogIsBuiltCentredModalAndFocusedAndConfirmClosesItAtTheNextDraw) {
    bool destroyed = false;
    auto* dialog = new ConfirmDialog(screen.get(), &destroyed);
    // A draw comes before setup, so the screen has its 200 x 200 size when the dialog is centred.
    drawFrame();
    dialog->setup();
    ASSERT_NE(dialog->rows, nullptr);
    EXPECT_TRUE(dialog->modal());
    EXPECT_TRUE(dialog->focused());
    const Vector2i size = dialog->size();
    ASSERT_GT(size.x(), 80);
    // Centred on the 200 x 200 screen. For example, a 120 x 80 dialog would be placed at (40, 60).
    EXPECT_EQ(dialog->position(), Vector2i((200 - size.x()) / 2, (200 - size.y()) / 2));

    // Modal: a press beside it is refused.
    screen->cursorPosCallbackEvent(1, 1);
    EXPECT_FALSE(screen->mouseButtonCallbackEvent(0, 1, 0));

    std::vector<int> results;
    dialog->setResultCallback([&](int result) { results.push_back(result); });
    // The result reaches the callback at once, as 1, but the dialog itself is only removed at the
    // following draw, which also leaves nothing focused.
    dialog->confirm();
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_FALSE(destroyed);
    drawFrame();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(screen->focusPath().empty());
}

} // namespace
