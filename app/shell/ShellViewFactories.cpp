/*
 * Keeps a map from view name to constructor; registering again replaces the entry. create looks up
 * the name and calls the constructor, and reportMissing logs the problem and aborts.
 */
#include "app/shell/ShellViewFactories.h"

#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <map>

namespace ShellViewFactories {

namespace {

std::map<std::string, Factory>& table() {
    // A function-local static is built on first use, so registration works whatever the static
    // initialisation order.
    static std::map<std::string, Factory> factories;
    return factories;
}

} // namespace

void registerFactory(const std::string& name, Factory factory) { table()[name] = std::move(factory); }

void unregisterFactory(const std::string& name) { table().erase(name); }

bool hasFactory(const std::string& name) { return table().count(name) != 0; }

QWidget* create(const std::string& name, MainWindowController& window) {
    const auto found = table().find(name);
    // An empty function counts as missing, so hasFactory can be true while create returns null.
    if (found == table().end() || !found->second) {
        return nullptr;
    }
    return found->second(window);
}

void reportMissing(const std::string& name, bool wrongKind) {
    std::cerr << "ShellViewFactories - FATAL: " << (wrongKind ? "the view made for " : "no view registered for ")
              << "\"" << name << "\"" << (wrongKind ? " lacks the slot's interface" : "") << std::endl;
    std::abort();
}

} // namespace ShellViewFactories
