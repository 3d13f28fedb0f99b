#pragma once
// The process-wide registry of motor-type descriptors, keyed by class name in
// byte order. Each motor family registers its descriptors when the registry
// is first built (registerDataWorkerFamilies, one call per family); families
// of later libraries (the deform motors) add theirs later with addWorker.
// Descriptors are never removed or replaced, so the pointers handed out stay
// valid for the life of the process.

#include "EngineCore/motors/bone/dataExchangeWorker.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class dataExchangeNode;

class dataWorkerRegistry {
public:
    // An empty registry; the process uses getInstance.
    dataWorkerRegistry() = default;
    dataWorkerRegistry(const dataWorkerRegistry&) = delete;
    dataWorkerRegistry& operator=(const dataWorkerRegistry&) = delete;

    // The process-wide registry, filled by every family on first use.
    static dataWorkerRegistry& getInstance();

    // Stores the descriptor under its class name. False (the descriptor is
    // dropped) for none, an empty class name, or a class already described.
    bool addWorker(std::unique_ptr<dataExchangeWorker> worker);
    dataExchangeWorker* findWorker(const std::string& className) const;
    // The first descriptor, in key order, that accepts and attaches the
    // motor; none for no motor or a type without a descriptor.
    dataExchangeWorker* findWorkerForNode(dataExchangeNode* node) const;
    // Every descriptor attached to the node lets go of it; call it before the
    // node is deleted.
    void detachNodeEverywhere(const dataExchangeNode* node);
    std::vector<std::string> getClassNamesOfCategory(const std::string& category) const;
    std::vector<std::string> getClassNames() const;

private:
    // Guards the map against a late registration while panels read it.
    mutable std::mutex workersLock;
    std::map<std::string, std::unique_ptr<dataExchangeWorker>> workers;
};

// Calls the descriptor registration of every motor family (the central list).
void registerDataWorkerFamilies(dataWorkerRegistry& registry);
