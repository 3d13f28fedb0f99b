/*
 * Holds the menu key-equivalent table and converts its entries into Qt key sequences. table()
 * builds the list once, on its first call. shortcutForAction searches the table by action name and
 * converts the match with linuxShortcut, which maps modifier masks and key characters through
 * qtKey. describeTable pairs each entry's AppKit spelling from appKitName with its Linux sequence
 * for display.
 */
#include "platform/ui/keyEquivalents.h"

#include <QChar>
#include <QStringList>

namespace KeyEquivalents {

// Built on first call and shared afterwards; an upper-case key such as 'S' carries only its AppKit
// mask here, and linuxShortcut adds Shift because of the case.
const std::vector<KeyEquivalent>& table() {
    static const std::vector<KeyEquivalent> equivalents = {
        // Application, File, Edit and Mode menus.
        {"showPreferences:", u',', kCommand},
        {"terminate:", u'q', kCommand},
        {"newDocument:", u'n', kCommand},
        {"openDocument:", u'o', kCommand},
        {"saveDocument:", u's', kCommand},
        {"saveDocumentAs:", u'S', kCommand},
        {"restorePrevious:", u'r', kCommand},
        {"myUndo:", u'z', kCommand},
        {"myRedo:", u'Z', kCommand},
        {"delete:", kForwardDelete, 0},
        {"myModeMeshing:", u'1', kCommand},
        {"myModeRig:", u'2', kCommand},
        {"myModeAnimate:", u'3', kCommand},
        // View menu.
        {"myViewMenuZoomIn:", u'=', kControl},
        {"myViewMenuZoomOut:", u'-', kControl},
        // Rig menu.
        {"myRigMenuSwitchRegion:", u'4', kOption},
        {"myRigMenuSwitchBone:", u'5', kOption},
        {"myRigMenuSwitchTest:", u'6', kOption},
        {"myRigMenuNudgeDown:", kDownArrow, kShift},
        {"myRigMenuNudgeUp:", kUpArrow, kShift},
        {"myRigMenuNudgeLeft:", kLeftArrow, kShift},
        {"myRigMenuNudgeRight:", kRightArrow, kShift},
        {"myRigMenuTransform:", u'T', kOption},
        {"myRigMenuSwitchTransform:", u'a', kOption},
        {"myRigMenuMoveFront:", kPageDown, kShift},
        {"myRigMenuMoveBack:", kPageUp, kShift},
        {"myRigMenuCreateBone:", u'c', kOption},
        {"myRigMenuSelectBone:", u's', kOption},
        {"myRigMenuWeightBone:", u'w', kOption},
        // Animate menu.
        {"myAnimMenuPlayStepForward:", u'.', 0},
        {"myAnimMenuPlayStepBackward:", u',', 0},
        {"myAnimMenuPlayStepPlayStop:", u' ', kShift},
        {"myAnimMenuJumpStart:", u',', kShift},
        {"myAnimMenuJumpEnd:", u'.', kShift},
        {"myAnimMenuJumpNextKeyFrame:", u'.', kOption},
        {"myAnimMenuJumpPrevKeyFrame:", u',', kOption},
        {"myAnimMenuLoopAnalysis:", u'L', kOption},
        {"myAnimMenuCopyKnots:", u'c', kControl},
        {"myAnimMenuCutKnots:", u'x', kControl},
        {"myAnimMenuPasteKnots:", u'v', kControl},
        {"myAnimMenuKnotsSelectCurTime:", u'k', kShift},
        {"myAnimMenuCopySelectedMotor:", u'D', kControl},
        {"myAnimMenuPasteSelectedMotor:", u'A', kControl},
        {"myAnimMenuFixBoneChain:", u'f', kShift},
        {"myAnimMenuRemoveSelectedKnots:", kBackspace, 0},
        {"myAnimMenuChildrenSelect:", u'm', kControl},
        {"myAnimMenuParentSelect:", u'N', kShift},
    };
    return equivalents;
}

namespace {

// Named function-key characters map to their Qt keys, and backspace is listed explicitly because
// 0x7F is not Qt's backspace code.
int qtKey(char16_t key) {
    switch (key) {
    case kUpArrow:
        return Qt::Key_Up;
    case kDownArrow:
        return Qt::Key_Down;
    case kLeftArrow:
        return Qt::Key_Left;
    case kRightArrow:
        return Qt::Key_Right;
    case kPageUp:
        return Qt::Key_PageUp;
    case kPageDown:
        return Qt::Key_PageDown;
    case kForwardDelete:
        return Qt::Key_Delete;
    case kBackspace:
        return Qt::Key_Backspace;
    default:
        break;
    }
    // Qt's key codes for Latin-1 printable keys are their upper-case code points.
    return QChar(key).toUpper().unicode();
}

// Modifier names come in the fixed order Control, Option, Shift, Command, joined by '-': {'T',
// kOption} gives "Option-T" and {' ', kShift} gives "Shift-Space".
QString appKitName(const KeyEquivalent& equivalent) {
    QStringList parts;
    const unsigned mods = equivalent.modifiers;
    if (mods & kControl) {
        parts << "Control";
    }
    if (mods & kOption) {
        parts << "Option";
    }
    if (mods & kShift) {
        parts << "Shift";
    }
    if (mods & kCommand) {
        parts << "Command";
    }
    const QChar key(equivalent.key);
    QString keyName = key == ' ' ? QString("Space") : QString(key);
    // Function-key characters from 0xF700 up, and backspace, take Qt's portable key name, so
    // kDownArrow with kShift reads as "Shift-Down".
    if (equivalent.key >= 0xF700 || equivalent.key == kBackspace) {
        keyName = QKeySequence(qtKey(equivalent.key)).toString(QKeySequence::PortableText);
    }
    parts << keyName;
    return parts.join('-');
}

} // namespace

// A key of 0 yields an empty sequence.
QKeySequence linuxShortcut(const KeyEquivalent& equivalent) {
    if (equivalent.key == 0) {
        return QKeySequence();
    }
    int modifiers = 0;
    const unsigned mods = equivalent.modifiers;
    if (mods & kCommand) {
        modifiers |= Qt::CTRL;
    }
    if (mods & kOption) {
        modifiers |= Qt::ALT;
    }
    // Control adds Ctrl and Alt; combined with Command the OR still gives only Ctrl+Alt.
    if (mods & kControl) {
        modifiers |= Qt::CTRL | Qt::ALT;
    }
    // An upper-case key forces Shift even when the mask lacks it: {'Z', kCommand} becomes Ctrl,
    // Shift and Z.
    if ((mods & kShift) || QChar(equivalent.key).isUpper()) {
        modifiers |= Qt::SHIFT;
    }
    return QKeySequence(modifiers | qtKey(equivalent.key));
}

// A linear search returning the first matching entry; an unknown action gives an empty sequence.
QKeySequence shortcutForAction(const QString& action) {
    for (const KeyEquivalent& equivalent : table()) {
        if (action == equivalent.action) {
            return linuxShortcut(equivalent);
        }
    }
    return QKeySequence();
}

// Entries with key 0 are left out; each line reads the action, two spaces, the AppKit spelling, "
// -> " and the portable Linux text.
QString describeTable() {
    QStringList lines;
    for (const KeyEquivalent& equivalent : table()) {
        if (equivalent.key == 0) {
            continue;
        }
        lines << QString("%1  %2 -> %3")
                     .arg(equivalent.action, appKitName(equivalent),
                          linuxShortcut(equivalent).toString(QKeySequence::PortableText));
    }
    return lines.join('\n');
}

} // namespace KeyEquivalents
