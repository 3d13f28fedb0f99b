#pragma once
// Base of the window controllers: a controller is created once and lives for
// the whole process; its window is built in code from the window definition
// named after the controller's class, on first use, so the controller's
// widgets do not exist until the window has been asked for.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class WindowController : public QObject {
public:
    explicit WindowController(const QString& definitionName, QObject* parent = nullptr);
    ~WindowController() override;

    const QString& definitionName() const { return definitionName_; }
    // Builds the window on the first call; its object name is the definition name.
    QWidget* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    bool isWindowVisible() const;
    void showWindow();
    void orderOut();

protected:
    // The window definition: builds and returns the top-level widget. The
    // default is an empty dialog titled with the definition name.
    virtual QWidget* loadWindow();
    // After the window has been built.
    virtual void windowDidLoad() {}

private:
    QString definitionName_;
    // Guarded: a sheet reparented to another window may be deleted with it.
    QPointer<QWidget> window_;
};
