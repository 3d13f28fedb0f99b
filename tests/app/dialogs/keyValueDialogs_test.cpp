// The expression sheet and the value dialog, opened from the key pane the way
// a user opens them: a cell clicked, the key or calculator button pressed,
// text typed and Return, Escape or a button pressed.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "app/dialogs/DataInputWindowController.h"
#include "app/dialogs/ExpressionWindowController.h"
#include "platform/ui/sheetDialog.h"
#include "tests/app/timeline/keyPaneFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

namespace {

using keyrows::curveOf;
using keyrows::keyFrames;

// Key-pane fixture whose pane opens fixture-owned dialog controllers, so the tests can read and
// drive the sheets directly.
class KeyValueDialogsTest : public KeyPaneTest {
protected:
    void SetUp() override {
        KeyPaneTest::SetUp();
        // The two factories hand back the fixture's members, so the pane's calculator and key
        // buttons open these same controllers every time.
        pane->setDialogs({[this]() -> ExpressionWindowInterface* { return &expression; },
                          [this]() -> DataInputWindowInterface* { return &dataInput; }});
    }

    // Any running sheet is ended with the cancel code and detached before the base teardown. Qt
    // deletes children along with their parent, and detaching keeps the pane's window from taking
    // the sheet down while the controller members still refer to it.
    void TearDown() override {
        // The sheets belong to the controllers, not to the pane's window.
        for (WindowController* controller : {static_cast<WindowController*>(&expression),
                                             static_cast<WindowController*>(&dataInput)}) {
            // Yields null when a controller's window is not a SheetDialog, and that controller is
            // skipped.
            if (auto* sheet = dynamic_cast<SheetDialog*>(controller->window())) {
                sheet->endSheet(kSheetCancel);
                sheet->setParent(nullptr);
            }
        }
        KeyPaneTest::TearDown();
    }

    SheetDialog* sheetOf(WindowController& controller) { return static_cast<SheetDialog*>(controller.window()); }

    // Clicks the key's cell and the calculator button; the sheet opens on the main queue.
    void openCalculator(meshBonesMotor* motor, int frame) {
        clickCell(row(motor->getName(), "angle"), frame);
        press("calcBtn");
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheetOf(expression)->isSheetRunning());
    }

    // The field is cleared first so the typed text replaces any earlier entry. The time-aware box
    // is set on every call because one sheet is reused across several cases.
    void typeExpression(const QString& text, bool timeAware) {
        QLineEdit* field = expression.getExpressionTextField();
        field->clear();
        QTest::keyClicks(field, text);
        expression.getTimeAwareBtn()->setChecked(timeAware);
    }

    ExpressionWindowController expression;
    DataInputWindowController dataInput;
};

} // namespace

TEST_F(KeyValueDialogsTest, TimesTwoOverTheFirstTenFramesDoublesOnlyThePointsThere) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 5.f, 20.f});
    showMotor(motor);
    const std::vector<glm::vec2> before = curveOf(motor)->getPoints();
    // The sheet opens with the whole range 0 to 280; shortening the end to 10 limits the
    // expression to the first ten frames.
    openCalculator(motor, 5);
    EXPECT_EQ(expression.getTargetLabel()->text().toStdString(), motor->getName() + "/angle");
    EXPECT_EQ(expression.getStartTimeText()->text(), "0");
    EXPECT_EQ(expression.getEndTimeText()->text(), "280");
    expression.getEndTimeText()->setText("10");
    typeExpression("x*2", false);
    QTest::mouseClick(expression.window()->findChild<QPushButton*>("okBtn"), Qt::LeftButton);

    EXPECT_FALSE(sheetOf(expression)->isSheetRunning());
    const std::vector<glm::vec2>& after = curveOf(motor)->getPoints();
    ASSERT_EQ(after.size(), before.size());
    // Points whose x lies in 0..10 must be doubled and all others left as they were, and the point
    // count must not change.
    for (size_t i = 0; i < before.size(); ++i) {
        const bool inside = before[i].x >= 0.f && before[i].x <= 10.f;
        EXPECT_FLOAT_EQ(after[i].y, inside ? 2.f * before[i].y : before[i].y) << i;
    }
    // One accepted expression adds exactly one entry to undo stack 2 and exactly one recompute
    // request.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    EXPECT_EQ(view.recomputeRequests, 1);
    EXPECT_TRUE(alerts->alerts.empty());
}

TEST_F(KeyValueDialogsTest, FailingExpressionsKeepTheSheetOpenTheCurveAndTheUndoStack) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    showMotor(motor);
    // Adding a checkpoint first gives a baseline stack size of 1, so any entry pushed by a failing
    // case would show up as 2.
    EngineAppUtilities::addUndoCheckpoint(2, true, true);
    openCalculator(motor, 0);
    struct Case {
        const char* text;
        bool timeAware;
    };
    // t is not defined in plain mode; 1/x is infinite at a key valued 0.
    curveOf(motor)->getPoints()[0].y = 0.f;
    // The snapshot is taken after the zeroing, so each comparison also covers that edited point.
    const std::vector<glm::vec2> zeroed = curveOf(motor)->getPoints();
    // "x +" is a syntax error even in time-aware mode. Alerts are cleared for each case so each
    // failure must raise exactly one alert.
    for (const Case& c : {Case{"t", false}, Case{"1/x", false}, Case{"x +", true}}) {
        alerts->alerts.clear();
        typeExpression(c.text, c.timeAware);
        QTest::mouseClick(expression.window()->findChild<QPushButton*>("okBtn"), Qt::LeftButton);
        ASSERT_EQ(alerts->alerts.size(), 1u) << c.text;
        EXPECT_EQ(alerts->alerts[0].messageText, "Error in expression!");
        EXPECT_FALSE(alerts->alerts[0].informativeText.isEmpty());
        EXPECT_TRUE(sheetOf(expression)->isSheetRunning()) << c.text;
        EXPECT_EQ(curveOf(motor)->getPoints(), zeroed) << c.text;
        EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u) << c.text;
    }
    // None of the rejected expressions may request a recompute.
    EXPECT_EQ(view.recomputeRequests, 0);

    // Escape ends the sheet with the cancel code and changes nothing.
    int code = 0;
    // The open sheet is ended and begun again, so the finished handler connected afterwards sees
    // only the Escape result.
    sheetOf(expression)->endSheet(kSheetCancel);
    expression.beginSheet(pane.get(), &view);
    QObject::connect(sheetOf(expression), &QDialog::finished, [&code](int result) { code = result; });
    QTest::keyClick(expression.getExpressionTextField(), Qt::Key_Escape);
    EXPECT_FALSE(sheetOf(expression)->isSheetRunning());
    EXPECT_EQ(code, kSheetCancel);
    EXPECT_EQ(curveOf(motor)->getPoints(), zeroed);
}

TEST_F(KeyValueDialogsTest, ValueDialogShowsTheHelpPageReturnEntersEscapeCancels) {
    meshBonesMotor* motor = keyrows::addMotor(0, {0.f, 10.f});
    // The registered help text is what the value dialog's description view must show for the angle
    // property.
    registerPropertyHelp(motor->getTypeName(), "angle", "Turns the bone.", "Any angle");
    showMotor(motor);
    clickCell(row(motor->getName(), "angle"), 10);

    // Escape: nothing entered, nothing changed.
    press("keyBtn");
    ASSERT_TRUE(sheetOf(dataInput)->isSheetRunning());
    EXPECT_TRUE(dataInput.getDescripView()->toPlainText().contains("Turns the bone."));
    // The field opens holding the key's current value, written with three decimals.
    EXPECT_EQ(dataInput.getInputTextVal()->text(), "1.500");
    QTest::keyClick(dataInput.getInputTextVal(), Qt::Key_Escape);
    EXPECT_FALSE(sheetOf(dataInput)->isSheetRunning());
    EXPECT_FALSE(dataInput.valueWasEntered());
    EXPECT_FLOAT_EQ(curveOf(motor)->getPointValueAtFrame(10.f), 1.5f);
    // Undo stack 2 stays at 0 here because this test adds no checkpoint before the Escape.
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 0u);

    // Typed text that is no number cannot be entered; Return with a number keys it.
    press("keyBtn");
    QLineEdit* field = dataInput.getInputTextVal();
    field->clear();
    QTest::keyClicks(field, "abc");
    // The letters never reach the field, and Return on the empty field leaves the sheet open.
    EXPECT_EQ(field->text(), "");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sheetOf(dataInput)->isSheetRunning());
    QTest::keyClicks(field, "-3.25");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(sheetOf(dataInput)->isSheetRunning());
    EXPECT_TRUE(dataInput.valueWasEntered());
    EXPECT_FLOAT_EQ(curveOf(motor)->getPointValueAtFrame(10.f), -3.25f);
    // The pane's value text shows the new value, and one undo entry records the change.
    EXPECT_EQ(pane->getValueText(), "-3.25");
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
    EXPECT_TRUE(alerts->prompts.empty());

    // A new showing does not reuse the earlier answer: Cancel changes nothing.
    press("keyBtn");
    // The entered flag is cleared each time the sheet is shown, so the earlier "-3.25" answer is
    // not applied again.
    EXPECT_FALSE(dataInput.valueWasEntered());
    QTest::mouseClick(dataInput.window()->findChild<QPushButton*>("cancelBtn"), Qt::LeftButton);
    EXPECT_FALSE(dataInput.valueWasEntered());
    EXPECT_EQ(EngineAppUtilities::getUndoStackSize(2), 1u);
}
