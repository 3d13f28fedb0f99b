/*
 * Implements the per-body side of collision packages. Each interface takes a distinct id from a
 * shared atomic counter and keeps a list of circles with an axis-aligned box around them. hitTest
 * checks a point and radius against that box first and then against the circles. The setters apply
 * one value to every circle. The bounds must be recomputed after the circles move and before
 * hitTest relies on them.
 */
#include "EngineCore/physics/collisionPackage.h"

#include "EngineCore/animation/geometryUtil.h"

#include <glm/common.hpp>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> nextPackageId{0};
}

// fetch_add returns the value before the increment, so ids start at 0 and stay distinct even when
// interfaces are built on several threads.
collisionPackageInterface::collisionPackageInterface() : packageId(nextPackageId.fetch_add(1)) {}

void collisionPackageInterface::enableCollisionPackages(int group)
{
    // Enabling also makes the body pushable, so the manager's push step may move it.
    pushable = true;
    packagesEnabled = true;
    packageGroup = group;
}

void collisionPackageInterface::updateCollisionPackages()
{
    for (collisionPackageData& p : packages) {
        p.touched = false;
    }
}

bool collisionPackageInterface::hitTest(const glm::vec2& point, float radius, bool boxOnly) const
{
    const glm::vec2 r(radius, radius);
    if (!rectsOverlap(point - r, point + r, packageMin, packageMax)) {
        return false;
    }
    if (boxOnly) {
        return true;
    }
    for (const collisionPackageData& p : packages) {
        if (circlesOverlap(point, radius, p.position, p.radius)) {
            return true;
        }
    }
    return false;
}

void collisionPackageInterface::computePackageBounds()
{
    if (packages.empty()) {
        // With no circles the bounds collapse to a zero-size box at the origin, and hitTest then
        // only passes a circle reaching that point.
        packageMin = packageMax = glm::vec2(0.f);
        return;
    }
    const glm::vec2 r0(packages[0].radius, packages[0].radius);
    packageMin = packages[0].position - r0;
    packageMax = packages[0].position + r0;
    for (size_t i = 1; i < packages.size(); ++i) {
        const glm::vec2 r(packages[i].radius, packages[i].radius);
        packageMin = glm::min(packageMin, packages[i].position - r);
        packageMax = glm::max(packageMax, packages[i].position + r);
    }
}

void collisionPackageInterface::setPackageStiffness(float value)
{
    for (collisionPackageData& p : packages) {
        p.stiffness = value;
    }
}

void collisionPackageInterface::setPackageNormalDamping(float value)
{
    for (collisionPackageData& p : packages) {
        p.normalDamping = value;
    }
}

void collisionPackageInterface::setPackageUpwardOnly(bool value)
{
    for (collisionPackageData& p : packages) {
        p.upwardOnly = value;
    }
}
