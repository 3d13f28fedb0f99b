#pragma once
// The program as a user starts it with a project folder: the delegate's
// launch, the main window shown (1280 x 800 unless told) on the test's X server.

#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline MainWindowController& launchProgramWith(std::unique_ptr<ShellAppDelegate>& delegate, const std::string& folder,
                                              int width = 1280, int height = 800) {
    setStartupOpenFile(folder);
    delegate = std::make_unique<ShellAppDelegate>();
    delegate->applicationDidFinishLaunching();
    MainWindowController& window = *delegate->getMainWindowController();
    window.resize(width, height);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    return window;
}
