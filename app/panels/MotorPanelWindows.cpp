/*
 * Looks up the panels' utility windows through the application delegate's accessor table and
 * returns each as the interface its kind implements. Without a running delegate, every lookup
 * yields null.
 */
#include "app/panels/MotorPanelWindows.h"

#include "app/shell/ShellAppDelegate.h"

namespace PanelWindows {

PanelSheetWindow* findSheet(const char* accessor) {
    ShellAppDelegate* delegate = shellAppDelegate();
    return delegate == nullptr ? nullptr : delegate->utilityWindowAs<PanelSheetWindow>(accessor);
}

NamedItemListWindow* findList(const char* accessor) {
    ShellAppDelegate* delegate = shellAppDelegate();
    return delegate == nullptr ? nullptr : delegate->utilityWindowAs<NamedItemListWindow>(accessor);
}

DataInputWindowInterface* findValueInput() {
    ShellAppDelegate* delegate = shellAppDelegate();
    return delegate == nullptr ? nullptr : delegate->utilityWindowAs<DataInputWindowInterface>(kDataInput);
}

} // namespace PanelWindows
