#pragma once
// The sweep-and-prune pass over the collision packages of a world's bodies:
// records touching bodies by package id, tells the handlers about touching
// package pairs, and pushes dynamic bodies out of heavier bodies' packages.

#include "EngineCore/physics/collisionPackage.h"

#include <unordered_map>
#include <vector>

class bodyManager;

class collisionPackageManager {
public:
    explicit collisionPackageManager(bodyManager* managerIn);
    virtual ~collisionPackageManager() = default;

    // Does nothing while the world is paused.
    void update();
    // The interfaces that touched the given one in the last pass; null for none.
    std::vector<collisionPackageInterface*>* getTouching(int packageId);
    // Runs the sweep over the given interfaces (their packages already placed).
    void sweep(std::vector<collisionPackageInterface*> interfaces);

    bodyManager* manager;
    std::vector<collisionPackageInterface*> candidates;
    std::vector<collisionPackagePair> contacts;
    std::unordered_map<int, std::vector<collisionPackageInterface*>> touching;
    bool resolvePushes = true;
};

// Pushes the dynamic body owning package a out of package b.
void pushCollisionPackage(collisionPackageData& a, const collisionPackageData& b);
