#pragma once
// A start and an end frame typed by the user, run application-modal (the
// Animate menu's "Remove All Motor Animation Knots in Range"). The frames it
// hands back lie inside the playback range.

#include "app/shell/AnimateWindowInterfaces.h"
#include "platform/ui/windowController.h"

class QLineEdit;
class QPushButton;

class RangeInputWindowController : public WindowController, public RangeInputWindowInterface {
public:
    RangeInputWindowController();

    void runModal() override;
    void prepareWithRange(int startFrame, int endFrame) override;
    void setTitle(const char* title) override;
    // 1 after OK; 0 after Cancel, Escape or the close box (and before any run).
    int getDoneVal() const override { return done_val; }
    float getStartVal() const override { return static_cast<float>(getStart()); }
    float getEndVal() const override { return static_cast<float>(getEnd()); }
    // The typed frames (0 for text that is no number), clamped to the playback range.
    int getStart() const;
    int getEnd() const;
    void okClick();
    void cancelClick();

    QLineEdit* startText = nullptr;
    QLineEdit* endText = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    void closeOutWindow();
    int done_val = 0;
};
