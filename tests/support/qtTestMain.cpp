// One QApplication for the whole program: the main queue, sheets and timers
// need an event loop. Without a platform chosen the tests run offscreen (test
// discovery starts the program without the tests' environment); a run under
// xvfb-run asks for xcb through QT_QPA_PLATFORM.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
