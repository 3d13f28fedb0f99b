#pragma once
// The registration table of the utility window controllers: a class name
// (the window definition's name, "RemeshWindowController") and the
// constructor that makes its controller. The shell registers its own few;
// each dialog library registers its windows before the delegate loads them.
// A class nobody registered gets a plain controller with an empty window.

#include <functional>
#include <memory>
#include <string>

class WindowController;

namespace UtilityWindowFactories {

using Factory = std::function<std::unique_ptr<WindowController>()>;

// Replaces any constructor registered under the class name.
void registerFactory(const std::string& className, Factory factory);
void unregisterFactory(const std::string& className);
bool hasFactory(const std::string& className);
// A new controller: the registered one, or a plain one named after the class.
std::unique_ptr<WindowController> create(const std::string& className);

// The shell's own controllers (splash, start screen, create project, layer
// order, frame range, checkpoint restore). Called by the delegate; a later
// registration under one of these names wins.
void registerShellWindows();

} // namespace UtilityWindowFactories
