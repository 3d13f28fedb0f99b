#pragma once
// Collision packages: circles that follow a game body and are tested against
// the packages of other bodies by collisionPackageManager's sweep.

#include <glm/vec2.hpp>

#include <utility>
#include <vector>

class collisionPackageInterface;
class collisionPackageManager;

class collisionPackageData {
public:
    virtual ~collisionPackageData() = default;

    glm::vec2 position{0.f, 0.f};
    glm::vec2 velocity{0.f, 0.f};
    float radius = 0.f;
    // penalty force per unit of overlap when another package is pushed out
    float stiffness = 0.f;
    // share kept of the pushed body's velocity along the contact normal
    float normalDamping = 0.1f;
    float maxForce = 5000.f;
    // radians; turns a pushed package's offset when rotateOffset is set
    float angle = 0.f;
    bool rotateOffset = false;
    bool touched = false;
    // a push never points downwards
    bool upwardOnly = false;
    collisionPackageInterface* owner = nullptr;
    // not owned; the sweep does not read it
    void* handler = nullptr;
    int group = 0;
};

using collisionPackagePair = std::pair<collisionPackageData*, collisionPackageData*>;

// Told about the package pairs of a touching pair of interfaces; may veto pairs.
class collisionPackageHandler {
public:
    virtual ~collisionPackageHandler() = default;
    // isNewcomer: this interface is the one the sweep was placing (first of each pair)
    virtual void notify(const std::vector<collisionPackagePair>& contacts, bool isNewcomer,
                        collisionPackageManager* manager) = 0;
    virtual bool accept(collisionPackageInterface* other) = 0;
};

class collisionPackageInterface {
public:
    collisionPackageInterface();
    virtual ~collisionPackageInterface() = default;

    virtual void enableCollisionPackages(int group);
    // Clears every package's touched flag; a body that moves its packages
    // overrides this and then calls it.
    virtual void updateCollisionPackages();

    // Box test of the circle's bounding square against the package bounds; when
    // that passes and boxOnly is false, true only if the circle overlaps a package.
    bool hitTest(const glm::vec2& point, float radius, bool boxOnly) const;
    // Bounds: the first package's position widened by every further package's
    // circle (the first one's radius included too).
    void computePackageBounds();

    void setPackageStiffness(float value);
    void setPackageNormalDamping(float value);
    void setPackageUpwardOnly(bool value);

    std::vector<collisionPackageData> packages;
    glm::vec2 packageMin{0.f, 0.f};
    glm::vec2 packageMax{0.f, 0.f};
    bool pushable = false;
    bool packagesEnabled = false;
    collisionPackageHandler* packageHandler = nullptr;
    int packageGroup = 0;
    // from a process-wide counter, one per constructed interface
    int packageId;
    float weight = 0.f;
};
