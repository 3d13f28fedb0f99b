#pragma once
// The value entry with a property's help page: the page above a field
// holding the current value. Return in the field acts as OK, Escape as
// Cancel; the opener reads valueWasEntered and getValue when the sheet ends.

#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/windowController.h"

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QTextBrowser;
class SheetDialog;

class DataInputWindowController : public WindowController, public DataInputWindowInterface {
public:
    DataInputWindowController();

    void initStartWithValue(const std::string& htmlPage, float value) override;
    void beginSheet(QWidget* parent, std::function<void()> completion) override;
    bool valueWasEntered() const override { return valueEntered_; }
    // The field's number; the start value while the field holds none.
    float getValue() const override;

    void okClick();
    void cancelClick();
    float startWithValue() const { return startWithValue_; }

    QLineEdit* getInputTextVal() { return inputTextVal; }
    QTextBrowser* getDescripView() { return descripView; }

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    SheetDialog* sheet();

    std::string htmlString;
    float startWithValue_ = 0.f;
    bool valueEntered_ = false;
    QLineEdit* inputTextVal = nullptr;
    QTextBrowser* descripView = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
};
