/*
 * Holds one process-wide map from host class name to module factory. Registering under a name
 * replaces any earlier factory, and factoryFor returns a copy, or an empty Factory for an unknown
 * name.
 */
#include "app/glviews/HostedModule.h"

#include <map>

namespace {

std::map<std::string, ModuleHostFactories::Factory>& factories() {
    static std::map<std::string, ModuleHostFactories::Factory> table;
    return table;
}

} // namespace

void ModuleHostFactories::registerFactory(const std::string& hostClassName, Factory factory) {
    factories()[hostClassName] = std::move(factory);
}

void ModuleHostFactories::unregisterFactory(const std::string& hostClassName) {
    factories().erase(hostClassName);
}

ModuleHostFactories::Factory ModuleHostFactories::factoryFor(const std::string& hostClassName) {
    const auto found = factories().find(hostClassName);
    return found == factories().end() ? Factory() : found->second;
}
