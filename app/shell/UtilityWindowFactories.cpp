/*
 * Keeps a process-wide table from class name to controller constructor and builds controllers from
 * it, falling back to a plain WindowController named after the class. registerShellWindows adds
 * the shell's five controllers only under names still free, so a registration made before it keeps
 * its place.
 */
#include "app/shell/UtilityWindowFactories.h"

#include "app/shell/StartWindow.h"
#include "app/shell/UtilityWindows.h"
#include "platform/ui/windowController.h"

#include <map>

namespace UtilityWindowFactories {
namespace {

// A function-local static, so the table exists on its first use whatever the order of static
// initialisation.
std::map<std::string, Factory>& table() {
    static std::map<std::string, Factory> factories;
    return factories;
}

template <class Controller>
void registerIfAbsent(const std::string& className) {
    if (!hasFactory(className)) {
        registerFactory(className, [] { return std::make_unique<Controller>(); });
    }
}

} // namespace

void registerFactory(const std::string& className, Factory factory) {
    table()[className] = std::move(factory);
}

void unregisterFactory(const std::string& className) {
    table().erase(className);
}

bool hasFactory(const std::string& className) {
    return table().count(className) != 0;
}

std::unique_ptr<WindowController> create(const std::string& className) {
    auto found = table().find(className);
    // An empty Factory, or one whose call returns null, also falls through to the plain controller
    // below.
    if (found != table().end() && found->second) {
        if (std::unique_ptr<WindowController> controller = found->second()) {
            return controller;
        }
    }
    return std::make_unique<WindowController>(QString::fromStdString(className));
}

void registerShellWindows() {
    registerIfAbsent<SplashScreenGLController>("SplashScreenGLController");
    registerIfAbsent<AnimLayerOrderWindowController>("AnimLayerOrderWindowController");
    registerIfAbsent<RestorePreviousWindowController>("RestorePreviousWindowController");
    registerIfAbsent<CreateProjectWindowController>("CreateProjectWindowController");
    registerIfAbsent<StartScreenWindowController>("StartScreenWindowController");
}

} // namespace UtilityWindowFactories
