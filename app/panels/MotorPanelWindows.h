#pragma once
// The utility windows the motor panels open: the install sheets, the FK
// conversion sheet, the path transfer window, the capture and path lists,
// the two image-swap editors and the value window of the property inspector.
// Their controllers come with the dialog library and implement these as well
// as WindowController; the panels find them through the application
// delegate. A window not built into the program is null, and the control
// that opens it stays disabled.

#include "app/shell/ShellViewInterfaces.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// A window opened from a panel: a sheet of the main window or a modal window.
// It refreshes itself from the document before it shows; ended (may be
// empty) gets the sheet's end code (kSheetConfirm, kSheetCancel).
class PanelSheetWindow {
public:
    virtual ~PanelSheetWindow() = default;
    virtual void presentForPanel(QWidget* mainWindow, std::function<void(int code)> ended) = 0;
};

// The animation capture list and the path list: the user picks a name.
class NamedItemListWindow {
public:
    virtual ~NamedItemListWindow() = default;
    // Runs the list modally. The name confirmed in this run, or nothing when
    // the user cancelled (an earlier run's choice is never handed back).
    virtual std::optional<std::string> chooseName(QWidget* parent) = 0;
};

// Accessor names of the windows (the application delegate's table).
namespace PanelWindows {
constexpr const char* kMotorInstall = "getMotorInstallWindowController";
constexpr const char* kDeformMotorInstall = "getDeformMotorInstallWindowController";
constexpr const char* kConvertFK = "getConvertFKWindowController";
constexpr const char* kPathTransfer = "getPathTransferWindowController";
constexpr const char* kAnimCaptureList = "getAnimCaptureListWindow";
constexpr const char* kPathBonesList = "getPathBonesMotorWindow";
constexpr const char* kSwapImage = "getSwapImageWindowController";
constexpr const char* kSpriteSwap = "getSpriteSwapWindowController";
constexpr const char* kDataInput = "getDataInputWindow";

// The window, or null when it is not built into the program (or no
// application is running).
PanelSheetWindow* findSheet(const char* accessor);
NamedItemListWindow* findList(const char* accessor);
// The value window of the key editors (a property's help page above a value
// field), shared with the key pane.
DataInputWindowInterface* findValueInput();
} // namespace PanelWindows
