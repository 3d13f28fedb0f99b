/*
 * Checks the table of AppKit key equivalents against the Linux shortcuts derived from it. Every
 * table entry must yield a non-empty shortcut, no two entries may share one, and a set of sample
 * actions must give the listed shortcuts. Shortcuts are compared in QKeySequence's PortableText
 * form.
 */
#include "platform/ui/keyEquivalents.h"

#include <gtest/gtest.h>

#include <map>

TEST(KeyEquivalents, NoTwoActionsShareALinuxShortcut) {
    // Maps each shortcut's text to the first action that used it. A failed emplace means a
    // collision, and the failure message names both actions.
    std::map<QString, QString> owners;
    for (const KeyEquivalents::KeyEquivalent& equivalent : KeyEquivalents::table()) {
        const QKeySequence shortcut = KeyEquivalents::linuxShortcut(equivalent);
        ASSERT_FALSE(shortcut.isEmpty()) << equivalent.action;
        const QString text = shortcut.toString(QKeySequence::PortableText);
        const auto inserted = owners.emplace(text, equivalent.action);
        EXPECT_TRUE(inserted.second) << text.toStdString() << " is used by " << inserted.first->second.toStdString()
                                     << " and " << equivalent.action;
    }
}

TEST(KeyEquivalents, ModifiersAndKeysMapByTheOneRule) {
    struct Case {
        const char* action;
        const char* linux;
    };
    // Each expected shortcut is written in PortableText and parsed with that same format, so the
    // comparison does not depend on the platform's native key names.
    const Case cases[] = {
        {"saveDocument:", "Ctrl+S"},
        {"saveDocumentAs:", "Ctrl+Shift+S"},
        {"myAnimMenuCopyKnots:", "Ctrl+Alt+C"},
        {"myAnimMenuCopySelectedMotor:", "Ctrl+Alt+Shift+D"},
        {"myRigMenuTransform:", "Alt+Shift+T"},
        {"myRigMenuSwitchTransform:", "Alt+A"},
        {"myRigMenuNudgeLeft:", "Shift+Left"},
        {"myRigMenuMoveFront:", "Shift+PgDown"},
        {"myAnimMenuPlayStepPlayStop:", "Shift+Space"},
        {"myAnimMenuPlayStepForward:", "."},
        {"myAnimMenuRemoveSelectedKnots:", "Backspace"},
        {"delete:", "Del"},
        {"myViewMenuZoomIn:", "Ctrl+Alt+="},
    };
    for (const Case& c : cases) {
        // On failure, the message prints the shortcut that was actually produced.
        EXPECT_EQ(KeyEquivalents::shortcutForAction(c.action), QKeySequence(c.linux, QKeySequence::PortableText))
            << c.action << " gives "
            << KeyEquivalents::shortcutForAction(c.action).toString(QKeySequence::PortableText).toStdString();
    }
    // An action that yields no shortcut gives an empty sequence rather than a default.
    EXPECT_TRUE(KeyEquivalents::shortcutForAction("myRigMenuTransfer:").isEmpty());
}
