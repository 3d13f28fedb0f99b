#pragma once
// The registration table of the views the main window holds: a name (the
// view's class name) and the constructor that makes it. The program fills it
// before the main window is built; shell tests register fakes. The made
// widget must implement the interface of its slot (ShellViewInterfaces.h).
//
// Slots: "TextureGridRenderView" (MeshViewInterface), "BoneRenderView"
// (RigViewInterface), "RigRenderView" (AnimateViewInterface) and
// "PlaybackView" (PlaybackViewInterface; the shell's own plain transport
// stands in while nothing is registered) and "PartsView" (PartsViewInterface;
// optional: without it the animate mode shows no part lists) and
// "MotorEditView" and "DeformMotorEditView" (MotorPanelInterface; optional,
// an empty page without them) and "MotorEditHolderView"
// (MotorEditHolderInterface; optional, a plain page stack without it) and
// "TimelineView" (TimelineViewInterface; the shell's own plain tabs stand in
// while nothing is registered) and "AddRegionRenderView"
// (AddRegionViewInterface; made by the add-region sheet, not by the main
// window). The transport
// and the parts view are made after the animate view, so their constructors
// can reach it through the window.

#include <functional>
#include <string>

class MainWindowController;
class QWidget;

namespace ShellViewFactories {

using Factory = std::function<QWidget*(MainWindowController& window)>;

// Replaces any constructor registered under the name.
void registerFactory(const std::string& name, Factory factory);
void unregisterFactory(const std::string& name);
bool hasFactory(const std::string& name);
// A new widget, or null when nothing is registered under the name.
QWidget* create(const std::string& name, MainWindowController& window);

[[noreturn]] void reportMissing(const std::string& name, bool wrongKind);

// The widget made under the name as the interface of its slot. A missing
// constructor, or a widget without the interface, is a fault of the program's
// set-up: it is reported with the slot's name and ends the program.
template <class Interface>
Interface* createAs(const std::string& name, MainWindowController& window) {
    QWidget* widget = create(name, window);
    auto* view = dynamic_cast<Interface*>(widget);
    if (view == nullptr) {
        reportMissing(name, widget != nullptr);
    }
    return view;
}

} // namespace ShellViewFactories
