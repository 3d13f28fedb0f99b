/*
 * Builds the texture grid window: a scroll area holding a mesh view made by the registered
 * TextureGridRenderView factory, sized from the stored maximum. setMaxWindowSize and
 * resizeRenderView can change that size later.
 */
#include "app/shell/TextureGridWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"

#include <QScrollArea>
#include <QWidget>

QWidget* TextureGridWindowController::loadWindow() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(definitionName());
    scroll->setWindowTitle("Texture Grid");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MainWindowController* mainWindow = getMainWindowController();
    QWidget* view = nullptr;
    if (mainWindow != nullptr && ShellViewFactories::hasFactory("TextureGridRenderView")) {
        view = ShellViewFactories::create("TextureGridRenderView", *mainWindow);
    }
    // A view that is not a MeshViewInterface, or no view at all, is deleted (deleting null does
    // nothing), and the scroll area is returned empty at the stored size.
    renderView_ = dynamic_cast<MeshViewInterface*>(view);
    if (renderView_ == nullptr) {
        delete view;
        scroll->resize(static_cast<int>(max_window_width), static_cast<int>(max_window_height));
        return scroll;
    }
    view->setFixedSize(static_cast<int>(max_window_width), static_cast<int>(max_window_height));
    scroll->setWidget(view);
    // The scroll area's maximum matches the view's fixed size, so the window cannot grow past the
    // view.
    scroll->setMaximumSize(static_cast<int>(max_window_width), static_cast<int>(max_window_height));
    scroll->resize(static_cast<int>(max_window_width), static_cast<int>(max_window_height));
    view->setFocus();
    return scroll;
}

void TextureGridWindowController::setMaxWindowSize(float width, float height) {
    max_window_width = width;
    max_window_height = height;
    // Before load only the stored size changes, and loadWindow applies it later.
    if (isWindowLoaded()) {
        window()->setMaximumSize(static_cast<int>(width), static_cast<int>(height));
    }
}

void TextureGridWindowController::resizeRenderView(float width, float height) {
    setMaxWindowSize(width, height);
    if (renderView_ != nullptr) {
        // Floats are truncated, so 511.9 becomes 511.
        renderView_->viewWidget()->setFixedSize(static_cast<int>(width), static_cast<int>(height));
    }
}
