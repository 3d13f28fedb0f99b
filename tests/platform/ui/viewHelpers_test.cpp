/*
 * Tests helpers that place Qt widgets using AppKit-style coordinates, where y runs up from the
 * bottom of the container and Qt's y is container height minus (AppKit y plus height). It also
 * tests a read-only label made from a line edit and the NumbersOnly validator for partly typed
 * integers.
 */
#include "platform/ui/numbersOnly.h"
#include "platform/ui/viewLayout.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A container 100 wide and 200 high holding three views.
struct rowFixture {
    // The three views are children of the container, so Qt deletes them along with it.
    rowFixture() {
        container.resize(100, 200);
        for (auto& view : views) {
            view = new QWidget(&container);
        }
    }
    std::vector<QWidget*> list() const { return {views[0], views[1], views[2]}; }
    QWidget container;
    QWidget* views[3] = {};
};

} // namespace

TEST(viewLayout, RowsWrapWhenTheNextViewWouldPassTheContainer) {
    rowFixture rows;
    // AppKit rows start at y 150 (from the bottom) and go down 42 each.
    const QPointF next = layoutViewsInRows(&rows.container, rows.list(), 0, 150, 10, -42, 40, 30);
    // Qt's y is the top edge: 200 - (150 + 30).
    EXPECT_EQ(rows.views[0]->geometry(), QRect(0, 20, 40, 30));
    EXPECT_EQ(rows.views[1]->geometry(), QRect(50, 20, 40, 30));
    EXPECT_EQ(rows.views[2]->geometry(), QRect(0, 62, 40, 30));
    EXPECT_EQ(next, QPointF(50, 108));
}

TEST(viewLayout, WithoutAContainerEveryViewAfterTheFirstStartsARow) {
    rowFixture rows;
    // With no container there is no width to test against, so each view after the first starts a
    // new row, at Qt y 20, 62 and 104. The 400 width is still applied.
    layoutViewsInRows(nullptr, rows.list(), 5, 150, 10, -42, 400, 30);
    EXPECT_EQ(rows.views[0]->pos(), QPoint(5, 20));
    EXPECT_EQ(rows.views[1]->pos(), QPoint(5, 62));
    EXPECT_EQ(rows.views[2]->pos(), QPoint(5, 104));
    // Wider than the container, the first view of a row is placed all the same.
    EXPECT_EQ(rows.views[0]->width(), 400);
}

TEST(viewLayout, SettingTheOriginKeepsTheSize) {
    rowFixture rows;
    rows.views[0]->setGeometry(3, 4, 25, 60);
    // AppKit origin (10, 20) with height 60 in a 200-high container gives Qt y 200-(20+60) = 120.
    setViewOrigin(rows.views[0], 10, 20);
    EXPECT_EQ(rows.views[0]->geometry(), QRect(10, 120, 25, 60));
}

TEST(viewLayout, ATextFieldLabelCannotBeEdited) {
    QLineEdit field("Start Time:");
    makeTextFieldLabel(&field);
    EXPECT_FALSE(field.hasFrame());
    EXPECT_TRUE(field.isReadOnly());
    EXPECT_EQ(field.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(field.text(), "Start Time:");
}

// An empty string or a lone minus is accepted as a number being typed. Letters, a minus after a
// digit, a decimal point and an eleven-digit number are refused. validate reports only Acceptable
// or Invalid for these cases, never Intermediate.
TEST(NumbersOnly, PartialNumbersAreCheckedAsTyped) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},  {"-", true},   {"12", true},  {"-40", true},         {"a", false},
        {"12a", false}, {"1-", false}, {"1.5", false}, {"99999999999", false},
    };
    NumbersOnly formatter;
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(NumbersOnly::isPartialStringValid(text), valid) << '"' << text << '"';
        QString input(text);
        int position = input.size();
        EXPECT_EQ(formatter.validate(input, position), valid ? QValidator::Acceptable : QValidator::Invalid) << text;
    }
}

TEST(NumbersOnly, AFieldRefusesALetter) {
    QLineEdit field;
    NumbersOnly formatter;
    field.setValidator(&formatter);
    field.insert("-4");
    // The validator refuses the insertion, so the text stays as it was.
    field.insert("x");
    EXPECT_EQ(field.text(), "-4");
}
