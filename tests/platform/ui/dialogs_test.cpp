/*
 * Tests the Qt replacements for AppKit dialogs. It covers a scripted alert service that stands in
 * for the global one within a scope, matching of allowed file types, sheet dialogs that report an
 * end code through a callback, and window controllers that build their window on first use. The
 * alert test relies on alertService() returning the scripted service while ScopedScriptedAlerts is
 * alive and the previous service afterwards.
 */
#include "platform/ui/alertService.h"
#include "platform/ui/sheetDialog.h"
#include "platform/ui/windowController.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

TEST(AlertService, ScriptedServiceAnswersInPlaceOfModalWindowsAndIsRemovedWithItsScope) {
    // The pointer is kept so the test can check that the same service comes back once the scope
    // ends.
    AlertService* before = &alertService();
    {
        ScopedScriptedAlerts scripted;
        // Queued replies are used in order, one per alert. Every request is recorded in alerts,
        // whether a reply was queued or not.
        scripted->alertReplies.push_back(2);
        AlertRequest request;
        request.messageText = "Save changes?";
        request.buttons = QStringList{"Save", "Don't Save", "Cancel"};
        EXPECT_EQ(alertService().runAlert(request), 2);
        // No queued reply: the first button.
        EXPECT_EQ(alertService().runAlert(request), 0);
        ASSERT_EQ(scripted->alerts.size(), 2u);
        EXPECT_EQ(scripted->alerts[0].messageText, "Save changes?");
        FilePanelRequest panel;
        panel.allowedTypes = QStringList{"vlxProj"};
        // An open panel with nothing queued returns an empty result, but it is still recorded.
        EXPECT_TRUE(alertService().runOpenPanel(panel).isEmpty());
        EXPECT_EQ(scripted->openPanels.size(), 1u);
    }
    EXPECT_EQ(&alertService(), before);
}

// A match needs the last extension of the path to equal an allowed type, ignoring case and any
// trailing slash. A suffix after it, or a bare name with no dot, does not match.
TEST(AlertService, FolderKindsMatchTheirExtensionInEitherLetterCase) {
    const QStringList types{"vlxProj"};
    EXPECT_TRUE(pathHasAllowedType("/a/cat.vlxProj", types));
    EXPECT_TRUE(pathHasAllowedType("/a/cat.VLXPROJ/", types));
    EXPECT_FALSE(pathHasAllowedType("/a/cat.vlxProj.bak", types));
    EXPECT_FALSE(pathHasAllowedType("/a/vlxProj", types));
    EXPECT_TRUE(isFolderType("VlxExport"));
    EXPECT_FALSE(isFolderType("png"));
}

// Three sheet sessions share one callback. Escape reports kSheetCancel, endSheet passes its code,
// a second endSheet on the ended sheet adds nothing, and close() reports kSheetCancel.
TEST(SheetDialog, EscapeEndsTheSheetWithTheCancelCodeAndEndSheetPassesItsCode) {
    QMainWindow parent;
    parent.resize(300, 200);
    parent.show();
    SheetDialog sheet("AddRegionWindowController");
    EXPECT_EQ(sheet.objectName(), "AddRegionWindowController");
    std::vector<int> codes;
    sheet.beginSheet(&parent, [&](int code) { codes.push_back(code); });
    EXPECT_TRUE(sheet.isSheetRunning());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    sheet.beginSheet(&parent, [&](int code) { codes.push_back(code); });
    sheet.endSheet(kSheetConfirm);
    // Ending a sheet that is not running reports nothing.
    sheet.endSheet(kSheetConfirm);
    sheet.beginSheet(&parent, [&](int code) { codes.push_back(code); });
    sheet.close();
    EXPECT_EQ(codes, (std::vector<int>{kSheetCancel, kSheetConfirm, kSheetCancel}));
    EXPECT_FALSE(sheet.isSheetRunning());
}

TEST(WindowController, WindowIsBuiltOnFirstUseAndNamedAfterTheDefinition) {
    WindowController controller("GhostingWindowController");
    EXPECT_FALSE(controller.isWindowLoaded());
    EXPECT_FALSE(controller.isWindowVisible());
    // orderOut on a window that has never been loaded must not build it.
    controller.orderOut();
    EXPECT_FALSE(controller.isWindowLoaded());
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    // Repeated calls return the same widget, so the window is built only once.
    EXPECT_EQ(window, controller.window());
    EXPECT_EQ(window->objectName(), "GhostingWindowController");
    controller.showWindow();
    EXPECT_TRUE(controller.isWindowVisible());
    controller.orderOut();
    EXPECT_FALSE(controller.isWindowVisible());
}
