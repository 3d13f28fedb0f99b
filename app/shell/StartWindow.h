#pragma once
// The create-project sheet (where the project goes and which character
// picture it starts from, or blank) and the start window, a plain window
// with the start screen's choices that the delegate keeps but nothing shows.

#include "platform/ui/windowController.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QPushButton;

class CreateProjectWindowController : public WindowController {
public:
    // The title of a path button with nothing chosen.
    static constexpr const char* kEmptyTitle = "<EMPTY>";

    CreateProjectWindowController() : WindowController("CreateProjectWindowController") {}

    // Before each presentation: with the window loaded, Create is disabled
    // and both path titles are "<EMPTY>"; both choices are forgotten always.
    void initUI();
    // Begins the window as a sheet of the parent (no completion handler).
    void beginSheet(QWidget* parent);

    void projDirClick();
    void projImgClick();
    void blankProjCheck();
    void createClick();
    void cancelClick();
    // Create is enabled exactly with a project path and a picture or the blank box.
    void updateUI();

    QPushButton* getProjDirBtn() const;
    QPushButton* getProjImgBtn() const;
    QCheckBox* getBlankProjCheckbox() const;
    QPushButton* getCreateBtn() const;
    QPushButton* getCancelBtn() const;

protected:
    QWidget* loadWindow() override;

private:
    void endSheet(int code);

    QPointer<QPushButton> projDirBtn_;
    QPointer<QPushButton> projImgBtn_;
    QPointer<QCheckBox> blankProjCheckbox_;
    QPointer<QPushButton> createBtn_;
    QPointer<QPushButton> cancelBtn_;
};

class StartScreenWindowController : public WindowController {
public:
    using ExitFunction = std::function<void(int)>;

    StartScreenWindowController();
    void setDismissCnt(int count) { dismissCnt_ = count; }
    int getDismissCnt() const { return dismissCnt_; }
    void setExitFunction(ExitFunction exitFunction) { exit_ = std::move(exitFunction); }

    // With a count of 0 or less: "Quit", hidden; otherwise "Dismiss", shown.
    void updateDismissTitle();
    void dismissClick();
    void doDismiss();
    void createClick();
    void openClick();
    void runtimeClick();
    void tutorialClick();
    void docClick();
    void samplesClick();

    QPushButton* getDismissBtn() const;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    void endSheet(int code);

    QPointer<QPushButton> dismissBtn_;
    int dismissCnt_ = 0;
    ExitFunction exit_;
};
