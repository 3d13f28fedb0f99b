#pragma once
// Stand-ins for the utility windows the motor panels open, built into a test
// program through the application delegate as the dialog library builds the
// real ones: a sheet that counts how often it was shown and keeps its end
// handler, and a name list that answers from a script.

#include "app/panels/MotorPanelWindows.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/UtilityWindowFactories.h"
#include "platform/ui/windowController.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeSheetWindow : public WindowController, public PanelSheetWindow {
public:
    explicit FakeSheetWindow(const char* className) : WindowController(className) {}
    void presentForPanel(QWidget* parent, std::function<void(int)> ended) override {
        ++presented;
        lastParent = parent;
        endHandler = std::move(ended);
    }
    // The user ends the sheet.
    void end(int code) {
        if (endHandler) {
            endHandler(code);
        }
    }
    int presented = 0;
    QWidget* lastParent = nullptr;
    std::function<void(int)> endHandler;
};

class FakeNameList : public WindowController, public NamedItemListWindow {
public:
    explicit FakeNameList(const char* className) : WindowController(className) {}
    std::optional<std::string> chooseName(QWidget*) override {
        ++runs;
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::string>> answers;
    int runs = 0;
};

class FakeValueInput : public WindowController, public DataInputWindowInterface {
public:
    explicit FakeValueInput(const char* className) : WindowController(className) {}
    void initStartWithValue(const std::string& page, float start) override {
        helpPages.push_back(page);
        startValues.push_back(start);
    }
    // Ends at once with the prepared answer.
    void beginSheet(QWidget*, std::function<void()> completion) override { completion(); }
    bool valueWasEntered() const override { return answer.has_value(); }
    float getValue() const override { return answer.value_or(0.f); }
    std::optional<float> answer;
    std::vector<std::string> helpPages;
    std::vector<float> startValues;
};

// The program's delegate with the named windows built in (class names of the
// delegate's table); the others stay plain, as windows not built yet.
class ScopedPanelWindows {
public:
    ScopedPanelWindows(const std::vector<const char*>& sheetClasses, const std::vector<const char*>& listClasses,
                       bool valueInput = false) {
        if (valueInput) {
            UtilityWindowFactories::registerFactory("DataInputWindowController", [] {
                return std::make_unique<FakeValueInput>("DataInputWindowController");
            });
            registered_.push_back("DataInputWindowController");
        }
        for (const char* name : sheetClasses) {
            UtilityWindowFactories::registerFactory(name, [name] { return std::make_unique<FakeSheetWindow>(name); });
            registered_.push_back(name);
        }
        for (const char* name : listClasses) {
            UtilityWindowFactories::registerFactory(name, [name] { return std::make_unique<FakeNameList>(name); });
            registered_.push_back(name);
        }
        delegate_ = std::make_unique<ShellAppDelegate>();
        setAppDelegate(delegate_.get());
        delegate_->loadUtilWindows();
    }
    ~ScopedPanelWindows() {
        setAppDelegate(nullptr);
        delegate_.reset();
        for (const std::string& name : registered_) {
            UtilityWindowFactories::unregisterFactory(name);
        }
    }
    FakeSheetWindow* sheet(const char* accessor) const {
        return dynamic_cast<FakeSheetWindow*>(delegate_->utilityWindow(accessor));
    }
    FakeValueInput* valueInput() const {
        return dynamic_cast<FakeValueInput*>(delegate_->utilityWindow(PanelWindows::kDataInput));
    }
    FakeNameList* list(const char* accessor) const {
        return dynamic_cast<FakeNameList*>(delegate_->utilityWindow(accessor));
    }

private:
    std::unique_ptr<ShellAppDelegate> delegate_;
    std::vector<std::string> registered_;
};
