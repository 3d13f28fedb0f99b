/*
 * Stores the motor-type descriptors in a map keyed by class name, with each access guarded by
 * workersLock. getInstance creates the registry once and runs every family's registration under a
 * separate creation lock. Lookups hand out raw pointers that stay valid because entries are never
 * erased. findWorkerForNode both finds and attaches, and detachNodeEverywhere is the matching
 * release before a node is deleted.
 */
#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include "EngineCore/motors/bone/dataExchangeNode.h"

#include <utility>

dataWorkerRegistry& dataWorkerRegistry::getInstance()
{
    // Built once under its own mutex; never destroyed, since descriptors
    // are used until the process ends.
    static std::mutex creationLock;
    static dataWorkerRegistry* instance = nullptr;
    std::lock_guard<std::mutex> lock(creationLock);
    if (!instance) {
        instance = new dataWorkerRegistry();
        // Families are registered while the creation lock is held, so a second caller waits until
        // the registry is filled.
        registerDataWorkerFamilies(*instance);
    }
    return *instance;
}

bool dataWorkerRegistry::addWorker(std::unique_ptr<dataExchangeWorker> worker)
{
    // Checked before taking the lock; a rejected descriptor is destroyed when the unique_ptr goes
    // out of scope.
    if (!worker || worker->getClassName().empty())
        return false;
    std::lock_guard<std::mutex> lock(workersLock);
    const std::string key = worker->getClassName();
    // The first descriptor for a class name wins; a later one is dropped and the call answers
    // false.
    if (workers.count(key) != 0)
        return false;
    workers.emplace(key, std::move(worker));
    return true;
}

dataExchangeWorker* dataWorkerRegistry::findWorker(const std::string& className) const
{
    std::lock_guard<std::mutex> lock(workersLock);
    auto it = workers.find(className);
    return it == workers.end() ? nullptr : it->second.get();
}

dataExchangeWorker* dataWorkerRegistry::findWorkerForNode(dataExchangeNode* node) const
{
    if (!node)
        return nullptr;
    std::lock_guard<std::mutex> lock(workersLock);
    for (const auto& entry : workers) {
        // attachNode has a side effect: the descriptor returned is left attached to the node.
        if (entry.second->attachNode(node))
            return entry.second.get();
    }
    return nullptr;
}

void dataWorkerRegistry::detachNodeEverywhere(const dataExchangeNode* node)
{
    std::lock_guard<std::mutex> lock(workersLock);
    // Descriptors not attached to the node answer false and are unchanged.
    for (const auto& entry : workers)
        entry.second->detachNode(node);
}

std::vector<std::string> dataWorkerRegistry::getClassNamesOfCategory(const std::string& category) const
{
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(workersLock);
    for (const auto& entry : workers) {
        // Names come out in key order, the map's byte order.
        if (entry.second->getCategory() == category)
            names.push_back(entry.first);
    }
    return names;
}

std::vector<std::string> dataWorkerRegistry::getClassNames() const
{
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(workersLock);
    for (const auto& entry : workers)
        names.push_back(entry.first);
    return names;
}
