// The program: hands the arguments to the application loop. A project folder
// given on the command line is opened instead of the start screen.
//
//   vellix [PROJECT.vlxProj] [--mode meshing|rig|animate] [--screenshot FILE.png]
//
// --screenshot saves the main window as a PNG once it is up (after the start
// screen or the project has been shown), prints the file's path and quits;
// `make run` uses it when there is no display.

#include "platform/gl/glHeaders.h"

#include "app/glviews/registerGLViews.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/timeline/registerTimelineViews.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/ui/mainQueue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QSurfaceFormat>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    // No version and no profile: the driver's highest compatibility profile.
    // Depth 24 and stencil 8 (NanoVG's stencil strokes need the stencil).
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellix");
    QApplication::setApplicationVersion("0.1");
    QApplication::setOrganizationName("Vellix");

    QCommandLineParser parser;
    parser.setApplicationDescription("2D character animation authoring");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot("screenshot", "Save the main window as a PNG file and quit.", "file");
    parser.addOption(screenshot);
    QCommandLineOption mode("mode", "The main mode to start in: meshing, rig or animate.", "mode");
    parser.addOption(mode);
    parser.addPositionalArgument("project", "A project folder (.vlxProj) to open.");
    parser.process(app);

    registerGLViews();
    registerTimelineViews();
    registerPanelViews();
    if (parser.isSet(mode)) {
        // A project without a rig falls back to meshing when it opens.
        const QStringList modes{"meshing", "rig", "animate"};
        const int chosen = static_cast<int>(modes.indexOf(parser.value(mode)));
        if (chosen < 0) {
            std::cerr << "vellix: unknown mode " << parser.value(mode).toStdString() << std::endl;
            return 2;
        }
        EngineAppUtilities::setMainMode(chosen);
    }
    ShellAppDelegate delegate;
    const QStringList projects = parser.positionalArguments();
    if (!projects.isEmpty()) {
        // Handed over before launch finishes: opened when the main window first becomes main.
        delegate.applicationOpenFile(projects.first().toStdString());
    }
    delegate.applicationDidFinishLaunching();

    if (parser.isSet(screenshot)) {
        const QString path = parser.value(screenshot);
        // Long enough for the first focus and the start screen to be drawn.
        MainQueue::after(1.5, [&delegate, path]() {
            MainWindowController* window = delegate.getMainWindowController();
            const bool saved = window != nullptr && window->grab().save(path, "PNG");
            if (saved) {
                std::cout << path.toStdString() << std::endl;
            } else {
                std::cerr << "vellix: could not save the screenshot to " << path.toStdString() << std::endl;
            }
            QApplication::exit(saved ? 0 : 1);
        });
    }
    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    return app.exec();
}
