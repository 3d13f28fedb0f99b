/*
 * Owns the game bodies and the Box2D world they live in, and drives each frame. step runs every
 * sub-step through body pre-step, the Box2D step, the bounds check, forces, contact dispatch,
 * post-step and two update passes, then advances the shake once. Contact pairs that the listener
 * gathers in PostSolve reach both owners after the Box2D step, and the filter lets either owner
 * veto a collision. Removal asked during a step or under a removalDeferral only unregisters the
 * body; deletion waits for a point between phases.
 */
#include "EngineCore/physics/bodyManager.h"

#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/gameGlobals.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

simBodyLink* linkOf(b2Body* body)
{
    return body ? reinterpret_cast<simBodyLink*>(body->GetUserData().pointer) : nullptr;
}

} // namespace

void bodyContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    b2Body* a = contact->GetFixtureA()->GetBody();
    b2Body* b = contact->GetFixtureB()->GetBody();
    // std::less orders unrelated pointers, so each pair is stored one way and kept once.
    if (std::less<b2Body*>()(b, a)) {
        std::swap(a, b);
    }
    pairs.emplace(a, b);
}

bool bodyContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Nothing collides until bodies are ready; an ownerless Box2D body collides with all, else
    // both owners must agree.
    if (!getGameBodiesReady()) {
        return false;
    }
    simBodyLink* d1 = linkOf(fixtureA->GetBody());
    if (!d1 || !d1->owner) {
        return true;
    }
    simBodyLink* d2 = linkOf(fixtureB->GetBody());
    if (!d2 || !d2->owner) {
        return true;
    }
    return d1->owner->shouldCollide(d1, d2) && d2->owner->shouldCollide(d2, d1);
}

// The world is Box2D 2.4, standing in for the 2.0 series this code was first
// shaped by. The mapping:
// - the bounded 2.0 world is a plain world plus our own bounds check after every
//   step: a body whose shapes have all left the box (bounds plus margin) is
//   disabled, as 2.0 froze it;
// - the Add/Persist/Remove/Result contact callbacks are BeginContact/EndContact/
//   PreSolve/PostSolve; pairs are recorded in PostSolve;
// - the shape filter is a fixture filter (ShouldCollide on two fixtures), and
//   shape definitions are fixture definitions;
// - a body of zero mass is a static body type, any other a dynamic body with its
//   mass data set;
// - Query is QueryAABB, the sleep calls are awake calls, and user data goes
//   through b2BodyUserData::pointer (a simBodyLink).
bodyManager::bodyManager(float minX, float minY, float maxX, float maxY, float gravityX, float gravityY,
                         float margin)
    : world(std::make_unique<b2World>(b2Vec2(gravityX, gravityY))),
      worldMin(minX, minY),
      worldMax(maxX, maxY),
      forces(std::make_unique<forceManager>()),
      gravityForces(std::make_unique<forceManager>()),
      boundsMin(minX - margin, minY - margin),
      boundsMax(maxX + margin, maxY + margin)
{
    world->SetAllowSleeping(true);
    world->SetContactListener(&contactListener);
    world->SetContactFilter(&contactFilter);
    gravityForces->addForce(new constantForce(glm::vec2(0.f, -980.f)));
}

bodyManager::~bodyManager()
{
    // Bodies are deleted before the world, so their world pointer still refers to a live world
    // while they go.
    for (baseBody* body : bodies) {
        delete body;
    }
    bodies.clear();
    bodyIds.clear();
    pendingRemovals.clear();
    forces.reset();
    gravityForces.reset();
    world.reset();
}

void bodyManager::addBody(baseBody* body)
{
    // Ids count up from 1 through nextId.
    if (hasBody(body)) {
        std::cout << "bodyManager::addBody() - FATAL ERROR! Adding a body that already exists!" << std::endl;
        std::exit(EXIT_FAILURE);
    }
    body->manager = this;
    body->world = world.get();
    bodies.push_back(body);
    nextId += 1;
    body->id = nextId;
    bodyIds[body] = nextId;
}

bool bodyManager::hasBody(const baseBody* body) const
{
    return bodyIds.count(const_cast<baseBody*>(body)) != 0;
}

void bodyManager::unlinkAndDelete(baseBody* body)
{
    bodyIds.erase(body);
    auto it = std::find(bodies.begin(), bodies.end(), body);
    if (it != bodies.end()) {
        bodies.erase(it);
    }
    delete body;
}

void bodyManager::removeBody(baseBody* body)
{
    // A null body, one already pending or one not in the list is ignored, so repeated calls are
    // harmless.
    if (!body || body->removalPending || std::find(bodies.begin(), bodies.end(), body) == bodies.end()) {
        return;
    }
    if (stepping) {
        // The id goes now, so hasBody turns false, but the pointer stays in bodies, skipped by
        // removalPending, until deletion.
        body->removalPending = true;
        bodyIds.erase(body);
        pendingRemovals.push_back(body);
        return;
    }
    unlinkAndDelete(body);
}

// Only a deferral made while nothing was deferring clears stepping and deletes; nested ones leave
// that to the outer one.
bodyManager::removalDeferral::removalDeferral(bodyManager& managerIn)
    : manager(managerIn), outermost(!managerIn.stepping)
{
    manager.stepping = true;
}

bodyManager::removalDeferral::~removalDeferral()
{
    if (outermost) {
        manager.stepping = false;
        manager.deletePendingRemovals();
    }
}

void bodyManager::deletePendingRemovals()
{
    if (pendingRemovals.empty()) {
        return;
    }
    std::vector<baseBody*> doomed;
    // Swapping first sends removals requested by a body's destructor to a fresh list, not the one
    // being walked.
    doomed.swap(pendingRemovals);
    for (baseBody* body : doomed) {
        unlinkAndDelete(body);
    }
}

void bodyManager::cleanupBodies()
{
    for (auto it = bodies.begin(); it != bodies.end();) {
        baseBody* body = *it;
        // Flagged bodies are deleted here directly, without checking stepping; pending ones are
        // left to deletePendingRemovals.
        if (body->removalFlag && !body->removalPending) {
            if (body->logRemoval) {
                std::cout << "bodyManager::cleanupBodies() - Deleting body: " << static_cast<const void*>(body)
                          << std::endl;
            }
            bodyIds.erase(body);
            delete body;
            it = bodies.erase(it);
        } else {
            ++it;
        }
    }
}

void bodyManager::dispatchContacts()
{
    // Pairs were collected during the Box2D step; owners may change or remove
    // bodies here, removal being deferred until the whole set is walked.
    for (const auto& pair : contactListener.pairs) {
        simBodyLink* da = linkOf(pair.first);
        simBodyLink* db = linkOf(pair.second);
        // Each owner receives its own link first; the other link may be null for a Box2D body
        // without a game owner.
        if (da && da->owner) {
            da->owner->onContact(da, db);
        }
        if (db && db->owner) {
            db->owner->onContact(db, da);
        }
    }
    // Clearing after the walk means the next sub-step collects only its own pairs.
    contactListener.pairs.clear();
}

void bodyManager::disableBodiesOutOfBounds()
{
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
        // Static, already disabled and shapeless bodies are skipped; bodies disabled here are not
        // re-enabled by this code.
        if (b->GetType() == b2_staticBody || !b->IsEnabled() || !b->GetFixtureList()) {
            continue;
        }
        bool inside = false;
        for (b2Fixture* f = b->GetFixtureList(); f && !inside; f = f->GetNext()) {
            for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, b->GetTransform(), child);
                // One overlapping child box keeps the body: with boundsMin.x -10, upper x -12 is
                // outside.
                if (box.upperBound.x >= boundsMin.x && box.lowerBound.x <= boundsMax.x &&
                    box.upperBound.y >= boundsMin.y && box.lowerBound.y <= boundsMax.y) {
                    inside = true;
                    break;
                }
            }
        }
        if (!inside) {
            b->SetEnabled(false);
        }
    }
}

void bodyManager::step()
{
    if (paused) {
        return;
    }
    stepping = true;
    // Each sub-step advances the scale split evenly: scale 1 with 2 sub-steps steps 0.5 twice.
    const float h = getGameGlobalScale() / static_cast<float>(subSteps);
    for (int s = 0; s < subSteps; ++s) {
        for (baseBody* body : bodies) {
            if (!body->removalPending) {
                body->preStep();
            }
        }
        // deletePendingRemovals runs between phases, outside every body loop and Box2D call, so no
        // loop walks a deleted pointer.
        deletePendingRemovals();

        world->Step(h, 15, 15);
        disableBodiesOutOfBounds();
        forces->update(h);
        dispatchContacts();
        deletePendingRemovals();

        for (baseBody* body : bodies) {
            if (!body->removalPending) {
                body->postStep();
            }
        }
        deletePendingRemovals();
        for (int pass = 0; pass < 2; ++pass) {
            for (baseBody* body : bodies) {
                if (!body->removalPending && body->getUpdatePass() == pass) {
                    body->update();
                }
            }
        }
        deletePendingRemovals();
    }
    stepping = false;
    // The shake advances once per frame, not per sub-step.
    updateShake();
    stepCount += 1.f;
}

void bodyManager::updateShake()
{
    shakeFrame += 1.f;
    // Amplitude decays before the offset is formed: amplitude 10 with decay 0.9 gives radius 9,
    // then 8.1; shake1D uses its amplitude before decay.
    shakeAmplitude *= shakeDecay;
    const float angle = shakeFrame * shakeFrequency;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    shakeOffset = glm::vec2(shakeAmplitude * s, shakeAmplitude * c);
    shake1D = s * shakeAmplitude1D;
    shakeAmplitude1D *= shakeDecay;
}

namespace {

class boundedQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        // Returning false ends the query after 50 fixtures; one body with several fixtures takes
        // several of them.
        return fixtures.size() < 50;
    }
    std::vector<b2Fixture*> fixtures;
};

} // namespace

std::unordered_map<int, baseBody*> bodyManager::queryBodies(const glm::vec2& lower, const glm::vec2& upper)
{
    std::unordered_map<int, baseBody*> found;
    b2AABB box;
    box.lowerBound.Set(lower.x, lower.y);
    box.upperBound.Set(upper.x, upper.y);
    boundedQuery query;
    world->QueryAABB(&query, box);
    // Box2D matches broad-phase boxes, so near bodies can appear; keying by id keeps each owner
    // once.
    for (b2Fixture* f : query.fixtures) {
        simBodyLink* link = linkOf(f->GetBody());
        if (link && link->owner) {
            found[link->owner->id] = link->owner;
        }
    }
    return found;
}

void bodyManager::printObjectCount() const
{
    std::cout << "bodyManager() - Number of objects: " << bodies.size() << std::endl;
}
