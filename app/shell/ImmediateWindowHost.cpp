/*
 * Keeps one process-wide factory in a function-local static; registering again replaces it, and
 * create returns null while no non-empty factory is registered.
 */
#include "app/shell/ImmediateWindowHost.h"

namespace {

ImmediateWindowHosts::Factory& registered() {
    static ImmediateWindowHosts::Factory factory;
    return factory;
}

} // namespace

void ImmediateWindowHosts::registerFactory(Factory factory) {
    registered() = std::move(factory);
}

std::unique_ptr<ImmediateWindowHost> ImmediateWindowHosts::create() {
    return registered() ? registered()() : nullptr;
}
