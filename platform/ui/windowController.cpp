/*
 * Builds a controller's window lazily through the virtual loadWindow, names it and calls
 * windowDidLoad after each build; showing goes through window(), and the destructor deletes the
 * window still held.
 */
#include "platform/ui/windowController.h"

#include <QDialog>
#include <QWidget>

WindowController::WindowController(const QString& definitionName, QObject* parent)
    : QObject(parent), definitionName_(definitionName) {
    setObjectName(definitionName);
}

WindowController::~WindowController() {
    delete window_.data();
}

QWidget* WindowController::window() {
    // A window deleted elsewhere clears the guarded pointer, so the next call builds a fresh one.
    if (window_.isNull()) {
        window_ = loadWindow();
        window_->setObjectName(definitionName_);
        windowDidLoad();
    }
    return window_;
}

bool WindowController::isWindowVisible() const {
    return window_ != nullptr && window_->isVisible();
}

void WindowController::showWindow() {
    QWidget* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void WindowController::orderOut() {
    if (window_ != nullptr) {
        window_->hide();
    }
}

QWidget* WindowController::loadWindow() {
    auto* dialog = new QDialog;
    dialog->setWindowTitle(definitionName_);
    return dialog;
}
