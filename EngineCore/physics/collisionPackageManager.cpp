/*
 * Runs the per-step collision-package pass. update gathers the enabled bodies not pending removal,
 * and sweep sorts them by the left edge of their bounds. It keeps an active list of those whose
 * right edge still reaches the current candidate, then tests each box-overlapping, mutually
 * accepted pair circle by circle. A touching pair is recorded in touching under both ids, its
 * pushable dynamic bodies are pushed out of the other's circles, and then both handlers are told.
 * The candidates, contacts and touching buffers are members reused on every pass.
 */
#include "EngineCore/physics/collisionPackageManager.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/bodyManager.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <list>

collisionPackageManager::collisionPackageManager(bodyManager* managerIn) : manager(managerIn)
{
    // These are capacities only, reserved once so the buffers reused each pass rarely reallocate;
    // they still grow past these sizes.
    candidates.reserve(5000);
    contacts.reserve(500);
    touching.reserve(500);
}

std::vector<collisionPackageInterface*>* collisionPackageManager::getTouching(int packageId)
{
    auto it = touching.find(packageId);
    // The pointer points into touching and stays valid only until the next sweep clears that map.
    return it == touching.end() ? nullptr : &it->second;
}

void collisionPackageManager::update()
{
    if (!manager || manager->paused) {
        return;
    }
    // The sweep runs outside the world step: a handler removing a body must
    // not delete it while the sweep still holds it.
    bodyManager::removalDeferral deferral(*manager);
    std::vector<collisionPackageInterface*> list;
    for (baseBody* body : manager->bodies) {
        if (body->packagesEnabled && !body->removalPending) {
            // Clears the touched flags (and lets an overriding body place its circles) before the
            // sweep sets them again.
            body->updateCollisionPackages();
            list.push_back(body);
        }
    }
    sweep(std::move(list));
}

namespace {

bool accepts(collisionPackageInterface* self, collisionPackageInterface* other)
{
    return !self->packageHandler || self->packageHandler->accept(other);
}

void addTouching(std::unordered_map<int, std::vector<collisionPackageInterface*>>& touching, int id,
                 collisionPackageInterface* other)
{
    auto it = touching.find(id);
    if (it == touching.end()) {
        it = touching.emplace(id, std::vector<collisionPackageInterface*>()).first;
        it->second.reserve(10);
    }
    it->second.push_back(other);
}

} // namespace

void collisionPackageManager::sweep(std::vector<collisionPackageInterface*> interfaces)
{
    // touching is rebuilt from scratch, so the previous pass's results vanish here.
    candidates.clear();
    touching.clear();
    for (collisionPackageInterface* c : interfaces) {
        if (c->packages.empty()) {
            continue;
        }
        c->computePackageBounds();
        candidates.push_back(c);
    }
    // Sorting by left edge lets the scan drop any active interface whose right edge lies left of
    // the current one, because every later candidate starts further right. stable_sort keeps equal
    // left edges in list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](collisionPackageInterface* a, collisionPackageInterface* b) {
                         return a->packageMin.x < b->packageMin.x;
                     });
    if (candidates.empty()) {
        return;
    }

    std::list<collisionPackageInterface*> active{candidates[0]};
    for (size_t ci = 1; ci < candidates.size(); ++ci) {
        collisionPackageInterface* c = candidates[ci];
        for (auto it = active.begin(); it != active.end();) {
            collisionPackageInterface* a = *it;
            // Example: active bounds with x in [0, 3] are erased for a candidate starting at 4;
            // bounds with x in [0, 5] stay.
            if (a->packageMax.x < c->packageMin.x) {
                it = active.erase(it);
                continue;
            }
            ++it;
            // Either side's handler can veto the pair; an interface without a handler accepts
            // everything.
            if (!accepts(c, a) || !accepts(a, c)) {
                continue;
            }
            if (!rectsOverlap(c->packageMin, c->packageMax, a->packageMin, a->packageMax)) {
                continue;
            }
            // contacts is one member buffer refilled for each pair, so its contents are replaced
            // as soon as the next pair is tested.
            contacts.clear();
            for (collisionPackageData& pc : c->packages) {
                for (collisionPackageData& pa : a->packages) {
                    if (circlesOverlap(pc.position, pc.radius, pa.position, pa.radius)) {
                        pc.touched = true;
                        pa.touched = true;
                        // Each pair holds the newcomer's circle first, matching the isNewcomer
                        // flag given to c's handler.
                        contacts.emplace_back(&pc, &pa);
                    }
                }
            }
            if (!contacts.empty()) {
                addTouching(touching, c->packageId, a);
                addTouching(touching, a->packageId, c);
            }
            if (resolvePushes && c->pushable && a->pushable) {
                for (auto& pair : contacts) {
                    collisionPackageData& pa = *pair.first;
                    collisionPackageData& pb = *pair.second;
                    if (!pa.owner || !pb.owner) {
                        continue; // a package nobody owns has no weight to compare
                    }
                    // A circle is pushed only if its owner is a dynamic body no heavier than the
                    // other owner. With weights 2 and 5 only the 2-weight body moves; with equal
                    // weights both do.
                    if (dynamic_cast<basicDynamicBody*>(pa.owner) && pb.owner->weight >= pa.owner->weight) {
                        pushCollisionPackage(pa, pb);
                    }
                    if (dynamic_cast<basicDynamicBody*>(pb.owner) && pa.owner->weight >= pb.owner->weight) {
                        pushCollisionPackage(pb, pa);
                    }
                }
            }
            // Handlers are told after the pushes have already been applied to the bodies.
            if (!contacts.empty()) {
                if (c->packageHandler) {
                    c->packageHandler->notify(contacts, true, this);
                }
                if (a->packageHandler) {
                    a->packageHandler->notify(contacts, false, this);
                }
            }
        }
        // c is added only after its own tests, so each pair is examined once, with the
        // later-sorted interface as the newcomer.
        active.push_back(c);
    }
}

void pushCollisionPackage(collisionPackageData& a, const collisionPackageData& b)
{
    // Only dynamic bodies with a simulated body are moved; anything else returns untouched.
    auto* owner = dynamic_cast<basicDynamicBody*>(a.owner);
    if (!owner || !owner->lastSimBody) {
        return;
    }
    b2Body* body = owner->lastSimBody;

    // This is the offset from b's centre to a's; with rotateOffset it is turned by b's angle
    // first.
    glm::vec2 d = a.position - b.position;
    if (b.rotateOffset) {
        d = rotateVec2(d, b.angle);
    }
    const float len = glm::length(d);
    // Below float epsilon the offset is used unnormalised, so nearly coincident centres give a
    // near-zero direction and force.
    const glm::vec2 n = len >= 1.1920929e-7f ? d / len : d;
    glm::vec2 force(0.f);
    // Only b's radius counts, so a is pushed when its centre lies inside b's circle. Example:
    // radius 2 and distance 1.5 give overlap 0.5 and a force of 0.5 * stiffness along n, capped at
    // maxForce.
    const float overlap = b.radius - len;
    if (overlap > 0.f) {
        force = clampVec2Length(n * overlap * b.stiffness, b.maxForce);
        const glm::vec2 v(body->GetLinearVelocity().x, body->GetLinearVelocity().y);
        const glm::vec2 along = n * glm::dot(v, n);
        // The velocity part along the normal is scaled by normalDamping (0.1 keeps a tenth), while
        // the tangential part is kept whole.
        glm::vec2 nv = v - along + along * b.normalDamping;
        if (a.upwardOnly && nv.y < 0.f) {
            nv.y = -nv.y;
        }
        if (a.upwardOnly && force.y < 0.f) {
            force.y = -force.y;
        }
        body->SetLinearVelocity(b2Vec2(nv.x, nv.y));
    }
    // The body is woken even with no overlap; in that case the force and torque applied are zero.
    if (!body->IsAwake()) {
        body->SetAwake(true);
    }
    body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
    const glm::vec2 r(body->GetPosition().x - body->GetWorldCenter().x,
                      body->GetPosition().y - body->GetWorldCenter().y);
    // This is the 2D cross product of the offset from the centre of mass to the body origin with
    // the force: the torque the force would cause if it acted at the origin.
    body->ApplyTorque(r.x * force.y - r.y * force.x, false);
}
