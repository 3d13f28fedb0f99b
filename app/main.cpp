// The program: hands the arguments to the application loop. A project folder
// given on the command line is opened instead of the start screen.
//
//   vellix [PROJECT.vlxProj] [--mode meshing|rig|animate] [--screenshot FILE.png]
//
// --screenshot saves what the user sees first as one PNG once it is up: every
// window on screen side by side, the main window on the right, so the start
// screen stands to its left (the main window alone when a project was
// opened). It prints the file's path and quits with 0 once the file is
// written, 1 otherwise; `make run` uses it when there is no display.

#include "platform/gl/glHeaders.h"

#include "app/dialogs/registerDialogWindows.h"
#include "app/glviews/registerGLViews.h"
#include "app/modules/RigImmediateHost.h"
#include "app/panels/registerPanelViews.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/timeline/registerTimelineViews.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/ui/mainQueue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QPixmap>
#include <QSurfaceFormat>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// The visible top-level windows side by side, the main window last.
QImage screenshotOfWindows(QWidget* mainWindow) {
    std::vector<QPixmap> shots;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != mainWindow && widget->isVisible() && widget->isWindow()) {
            shots.push_back(widget->grab());
        }
    }
    shots.push_back(mainWindow->grab());
    const int gap = 16;
    int width = gap;
    int height = 0;
    for (const QPixmap& shot : shots) {
        width += shot.width() + gap;
        height = std::max(height, shot.height());
    }
    QImage image(width, height + 2 * gap, QImage::Format_RGB32);
    image.fill(QColor(48, 48, 48));
    {
        QPainter painter(&image);
        int x = gap;
        for (const QPixmap& shot : shots) {
            painter.drawPixmap(x, gap, shot);
            x += shot.width() + gap;
        }
    }
    return image;
}

} // namespace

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
    QCommandLineOption screenshot(
        "screenshot", "Save the windows on screen (the main window on the right) as a PNG file and quit.", "file");
    parser.addOption(screenshot);
    QCommandLineOption mode("mode", "The main mode to start in: meshing, rig or animate.", "mode");
    parser.addOption(mode);
    parser.addPositionalArgument("project", "A project folder (.vlxProj) to open.");
    parser.process(app);

    registerGLViews();
    registerTimelineViews();
    registerPanelViews();
    registerDialogWindows();
    registerImmediateWindowHosts();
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
            const bool saved = window != nullptr && screenshotOfWindows(window).save(path, "PNG");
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
