#pragma once
// Key equivalents of the menus: each action's AppKit key and modifier mask,
// and the one rule that turns them into Linux shortcuts:
//   Command -> Ctrl, Option -> Alt, Control -> Ctrl+Alt, Shift -> Shift.
// Control gets Ctrl+Alt because Ctrl already stands for Command, and the
// menus use Control for keys whose Command form means something else
// (Control-C copies animation keys, Command-C copies text). An upper-case
// key also requires Shift. No two actions share a shortcut.

#include <QKeySequence>
#include <QString>

#include <vector>

namespace KeyEquivalents {

// AppKit modifier masks.
constexpr unsigned kShift = 0x20000;
constexpr unsigned kControl = 0x40000;
constexpr unsigned kOption = 0x80000;
constexpr unsigned kCommand = 0x100000;

// Function-key characters of AppKit key equivalents.
constexpr char16_t kUpArrow = 0xF700;
constexpr char16_t kDownArrow = 0xF701;
constexpr char16_t kLeftArrow = 0xF702;
constexpr char16_t kRightArrow = 0xF703;
constexpr char16_t kPageUp = 0xF72C;
constexpr char16_t kPageDown = 0xF72D;
constexpr char16_t kForwardDelete = 0xF728;
constexpr char16_t kBackspace = 0x7F;

struct KeyEquivalent {
    // The menu action, as the main window names it ("myRigMenuTransform:").
    const char* action;
    // One character; the AppKit key equivalent.
    char16_t key;
    unsigned modifiers;
};

// Every menu item that has a key equivalent, the main menu's own items first.
const std::vector<KeyEquivalent>& table();
// The Linux shortcut of one key equivalent.
QKeySequence linuxShortcut(const KeyEquivalent& equivalent);
// The shortcut of an action; empty when the action has none.
QKeySequence shortcutForAction(const QString& action);
// Human-readable "AppKit -> Linux" for the table, one action a line.
QString describeTable();

} // namespace KeyEquivalents
