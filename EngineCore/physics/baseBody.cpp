/*
 * Game body built on one or more Box2D bodies, with a dynamic variant and a static variant that
 * each use a box or circle shape. Each Box2D body keeps a size and a simBodyLink at the same index
 * in parallel lists. The link is stored in the Box2D body's user data and holds its owner and
 * index, so code holding a Box2D body can reach this object. When scaled is set, positions are
 * kept in Box2D units (the caller's units divided by the manager's world scale) and multiplied
 * back on the way out. On each call, update counts death steps, runs actions and hooks, regrows
 * energy and caps speed and spin.
 */
#include "EngineCore/physics/baseBody.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/gameGlobals.h"

#include <box2d/box2d.h>
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

b2Body* createSimBody(b2World* world, simBodyLink* link, bool flag, const glm::vec2& pos, float angle,
                      float angularDamping, float linearDamping, float friction, float restitution, float mass,
                      float inertia, const b2Shape& shape)
{
    // The ready flag stays lowered for the whole creation and is raised again only after the mass
    // is set.
    setGameBodiesReady(false);
    b2BodyDef def;
    // Mass decides the body type. Zero or below gives a static body, and its mass data is never
    // set.
    def.type = mass > 0.f ? b2_dynamicBody : b2_staticBody;
    // The user data points at the link, so the link must outlive the body.
    def.userData.pointer = reinterpret_cast<uintptr_t>(link);
    def.position.Set(pos.x, pos.y);
    def.angle = angle;
    def.linearDamping = linearDamping;
    def.angularDamping = angularDamping;
    def.allowSleep = true;
    def.awake = true;
    def.fixedRotation = false;
    def.bullet = false;
    if (link) {
        link->userFlag = flag;
    }
    b2Body* body = world->CreateBody(&def);

    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = friction;
    fixture.restitution = restitution;
    // Density 0 makes the fixture add no mass. SetMassData below supplies the mass and inertia,
    // with the centre at the body origin.
    fixture.density = 0.f;
    fixture.filter.categoryBits = 1;
    // Category 1 with every mask bit set, so the filter data alone excludes no pair.
    fixture.filter.maskBits = 0xFFFF;
    fixture.filter.groupIndex = 0;
    fixture.isSensor = false;
    body->CreateFixture(&fixture);

    if (mass > 0.f) {
        b2MassData md;
        md.mass = mass;
        md.center.SetZero();
        md.I = inertia;
        body->SetMassData(&md);
    }
    setGameBodiesReady(true);
    return body;
}

} // namespace

baseBody::baseBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn)
    : position(positionIn), angle(angleIn), group(groupIn), collideAll(collideAllIn)
{
}

baseBody::~baseBody()
{
    ownedObjects.clear();
    // Only this body's own Box2D bodies; the world belongs to the manager.
    if (world) {
        for (b2Body* b : simBodies) {
            if (b) {
                world->DestroyBody(b);
            }
        }
    }
    // Links are freed only after their Box2D bodies are destroyed, because each body's user data
    // points at its link.
    simBodies.clear();
    simBodySizes.clear();
    simBodyLinks.clear();
    actions.clear();
    stepHooks.clear();
    packages.clear();
}

float baseBody::getWorldScale() const
{
    return manager ? manager->worldScale : 1.f;
}

void baseBody::update()
{
    const bool dead = isDead();
    if (dead) {
        const int n = deathSteps;
        // A screen shake is requested once, on the first update after death.
        if (shakeOnDeath && n == 0 && manager) {
            manager->shakeAmplitude = 30.f;
        }
        deathSteps = n + 1;
        // deathSteps counts dead updates. With deathDelay 2, the updates that see 0 and 1 pass,
        // and the third sets the removal flag.
        if (n >= deathDelay) {
            removalFlag = true;
        }
    }

    for (auto& action : actions) {
        // Null or inactive actions are skipped. While the body is dead, actions that stop with
        // death are skipped too, but step hooks run regardless.
        if (action && action->active && (!dead || !action->stopsWhenDead)) {
            action->run();
        }
    }
    for (auto& hook : stepHooks) {
        if (hook) {
            hook->run();
        }
    }

    if (!dead) {
        // Energy regrows only while the body is alive, capped at maxEnergy.
        energy = std::min(energy + energyRate, maxEnergy);
    }
    if (health <= 0.5f * maxHealth) {
        // damaged is set at half health or below and is not cleared here.
        damaged = true;
    }

    for (b2Body* b : simBodies) {
        b2Vec2 v = b->GetLinearVelocity();
        const float speedSq = v.x * v.x + v.y * v.y;
        if (speedSq > maxSpeed * maxSpeed) {
            // Scales the velocity down to maxSpeed and keeps its direction. With maxSpeed 10 and
            // velocity (30,40), the factor is 10/50 and the result is (6,8).
            const double factor = static_cast<double>(maxSpeed) / std::sqrt(static_cast<double>(speedSq));
            b->SetLinearVelocity(b2Vec2(static_cast<float>(v.x * factor), static_cast<float>(v.y * factor)));
        }
        const float w = b->GetAngularVelocity();
        if (std::fabs(w) > maxSpin) {
            // Spin is clamped to plus or minus maxSpin, keeping its sign.
            b->SetAngularVelocity(w < 0.f ? -maxSpin : maxSpin);
        }
    }
}

void baseBody::onContact(simBodyLink* mine, simBodyLink* other)
{
    if (contactHandler) {
        contactHandler->onContact(mine, other);
    }
}

bool baseBody::shouldCollide(simBodyLink* mine, simBodyLink* other)
{
    // A body with no collisions, or a dead body, collides with nothing.
    if (noCollisions || isDead()) {
        return false;
    }
    // If either link or the other's owner is missing, the pair collides.
    if (!mine || !other || !other->owner) {
        return true;
    }
    if (useCollideOnlyWith) {
        // When the only-with set is in use, a body listed in its own set collides with everything.
        // Otherwise it collides only with owners whose ids are listed, and groups are ignored.
        if (collideOnlyWith.count(id)) {
            return true;
        }
        return collideOnlyWith.count(other->owner->id) != 0;
    }
    if (collideAll || other->owner->collideAll) {
        return true;
    }
    // In all other cases, bodies of the same group pass through each other unless either one
    // collides with all.
    return group != other->owner->group;
}

b2Body* baseBody::createBoxSimBody(b2World* worldIn, simBodyLink* link, bool flag, const glm::vec2& pos,
                                   float angleIn, float angularDamping, float linearDamping, float friction,
                                   float restitution, float mass, float inertia, float width, float height)
{
    b2PolygonShape box;
    // SetAsBox takes half extents.
    box.SetAsBox(width / 2.f, height / 2.f);
    return createSimBody(worldIn, link, flag, pos, angleIn, angularDamping, linearDamping, friction, restitution, mass,
                         inertia, box);
}

b2Body* baseBody::createCircleSimBody(b2World* worldIn, simBodyLink* link, bool flag, const glm::vec2& pos,
                                      float angleIn, float angularDamping, float linearDamping, float friction,
                                      float restitution, float mass, float inertia, float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    return createSimBody(worldIn, link, flag, pos, angleIn, angularDamping, linearDamping, friction, restitution,
                         mass, inertia, circle);
}

void baseBody::addSimBody(b2Body* body, std::unique_ptr<simBodyLink> link, float width, float height)
{
    // A null or already added body is ignored, and the link passed in is destroyed along with its
    // unique_ptr.
    if (!body || std::find(simBodies.begin(), simBodies.end(), body) != simBodies.end()) {
        return;
    }
    simBodies.push_back(body);
    simBodySizes.emplace_back(width, height);
    simBodyLinks.push_back(std::move(link));
}

glm::vec2 baseBody::getCenterPosition()
{
    if (simBodies.empty()) {
        return glm::vec2(0.f);
    }
    glm::vec2 sum(0.f);
    for (b2Body* b : simBodies) {
        sum += glm::vec2(b->GetPosition().x, b->GetPosition().y);
    }
    // Returns the mean of the body origins, not of their shapes. For scaled bodies the result is
    // in the caller's units.
    sum /= static_cast<float>(simBodies.size());
    return scaled ? sum * getWorldScale() : sum;
}

glm::vec2 baseBody::getAverageVelocity()
{
    if (simBodies.empty()) {
        return glm::vec2(0.f);
    }
    glm::vec2 sum(0.f);
    for (b2Body* b : simBodies) {
        sum += glm::vec2(b->GetLinearVelocity().x, b->GetLinearVelocity().y);
    }
    // Velocities are returned as Box2D reports them, without the world scale.
    return sum / static_cast<float>(simBodies.size());
}

std::pair<glm::vec2, glm::vec2> baseBody::getBounds()
{
    if (simBodies.empty()) {
        return {glm::vec2(0.f), glm::vec2(0.f)};
    }
    const float s = scaled ? getWorldScale() : 1.f;
    glm::vec2 lo(simBodies[0]->GetPosition().x, simBodies[0]->GetPosition().y);
    // The bounds cover body origins only and leave out the shapes' extents.
    glm::vec2 hi = lo;
    for (b2Body* b : simBodies) {
        glm::vec2 p(b->GetPosition().x, b->GetPosition().y);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo * s, hi * s};
}

bool baseBody::hitTest(const glm::vec2& point, float radius)
{
    const float s = scaled ? getWorldScale() : 1.f;
    for (size_t i = 0; i < simBodies.size(); ++i) {
        glm::vec2 p(simBodies[i]->GetPosition().x, simBodies[i]->GetPosition().y);
        // Each body counts as a circle whose radius is a quarter of width plus height, so 4 by 2
        // gives 1.5. Its centre is brought into the caller's units by s.
        const float r = (simBodySizes[i].first + simBodySizes[i].second) / 4.f;
        if (circlesOverlap(point, radius, p * s, r)) {
            return true;
        }
    }
    return false;
}

bool baseBody::isInCollideSet(baseBody* other)
{
    return other && collideOnlyWith.count(other->id) != 0;
}

void baseBody::parkSimBody(b2Body* body)
{
    // Only this object's own bodies are parked, and only when a manager exists to say where.
    if (!body || !manager || std::find(simBodies.begin(), simBodies.end(), body) == simBodies.end()) {
        return;
    }
    // Ten times the world's maximum corner puts the body far outside the world.
    const glm::vec2 far = manager->worldMax * 10.f;
    body->SetTransform(b2Vec2(far.x, far.y), 0.f);
    body->SetLinearVelocity(b2Vec2(0.f, 0.f));
    body->SetAngularVelocity(0.f);
    // Sleeping also clears the force and the torque.
    body->SetAwake(false);
}

// ---- basicDynamicBody -------------------------------------------------------------

basicDynamicBody::basicDynamicBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn,
                                   float widthIn, float heightIn, float frictionIn, float restitutionIn,
                                   float angularDampingIn, float linearDampingIn)
    : baseBody(groupIn, collideAllIn, positionIn, angleIn),
      angularDamping(angularDampingIn),
      linearDamping(linearDampingIn),
      friction(frictionIn),
      restitution(restitutionIn),
      width(widthIn),
      height(heightIn)
{
}

void basicDynamicBody::createSimulationBody(bool flag, float mass, float inertia)
{
    // shapeKind 0 makes a box and 1 a circle. Any other value prints an error and creates nothing.
    if (shapeKind != 0 && shapeKind != 1) {
        std::cout << "basicDynamicBody::createSimulationBody() - ERROR! Invalid body type!" << std::endl;
        return;
    }
    if (!world) {
        return;
    }
    glm::vec2 p = position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        // A non-finite position falls back to the origin.
        p = glm::vec2(0.f);
    }
    float w = width;
    float h = height;
    if (scaled) {
        const float s = getWorldScale();
        // Scaled bodies are created in Box2D units. With scale 32, position (64,32) becomes (2,1).
        p /= s;
        w /= s;
        h /= s;
    }
    auto link = std::make_unique<simBodyLink>();
    // The new body's index is the count before it is added, which matches its slot in the parallel
    // lists.
    link->index = getSimBodyCount();
    link->owner = this;
    b2Body* body = nullptr;
    if (shapeKind == 0) {
        body = createBoxSimBody(world, link.get(), flag, p, angle, angularDamping, linearDamping, friction,
                                restitution, mass, inertia, w, h);
    } else {
        // The circle's radius is the mean half size, (w+h)/4.
        body = createCircleSimBody(world, link.get(), flag, p, angle, angularDamping, linearDamping, friction,
                                   restitution, mass, inertia, (w + h) / 4.f);
    }
    // updateCollisionPackages follows only the body created most recently.
    lastSimBody = body;
    // Sizes are stored unscaled, in the caller's units, which is what hitTest compares them in.
    addSimBody(body, std::move(link), width, height);
}

void basicDynamicBody::createCollisionPackages(int columns, int groupIn, float radiusScale, float stiffnessIn)
{
    if (columns <= 0) {
        return;
    }
    // Circles of diameter width/columns, one per column, span the width. Width 10 with 5 columns
    // gives radius 1 before radiusScale is applied.
    packageRadius = width / static_cast<float>(columns) / 2.f;
    packageColumns = columns;
    packageRows = 1;
    for (int i = 0; i < columns; ++i) {
        collisionPackageData p;
        p.radius = packageRadius * radiusScale;
        p.stiffness = stiffnessIn;
        p.normalDamping = 0.1f;
        p.maxForce = 5000.f;
        p.owner = this;
        p.handler = nullptr;
        p.group = groupIn;
        packages.push_back(p);
    }
    // Called after the package list is filled, with the same group.
    enableCollisionPackages(groupIn);
}

void basicDynamicBody::updateCollisionPackages()
{
    if (lastSimBody) {
        const float s = getWorldScale();
        const glm::vec2 pos = glm::vec2(lastSimBody->GetPosition().x, lastSimBody->GetPosition().y) * s;
        const glm::vec2 vel = glm::vec2(lastSimBody->GetLinearVelocity().x, lastSimBody->GetLinearVelocity().y) * s;
        const float theta = lastSimBody->GetAngle();
        size_t k = 0;
        for (int r = 0; r < packageRows; ++r) {
            for (int c = 0; c < packageColumns && k < packages.size(); ++c, ++k) {
                // Centres step across the width starting one radius inside the left edge. Width 10
                // and radius 1 give x = -4, -2, 0, 2, 4; rows stack upward by one diameter.
                glm::vec2 local(-width / 2.f + packageRadius + 2.f * packageRadius * static_cast<float>(c),
                                2.f * packageRadius * static_cast<float>(r));
                // The offsets turn with the body's angle and follow its position in the caller's
                // units.
                packages[k].position = pos + rotateVec2(local, theta);
                packages[k].velocity = vel;
                // Only inner packages get rotateOffset and the angle; the first and last packages
                // keep their own values.
                if (k != 0 && k + 1 != packages.size()) {
                    packages[k].rotateOffset = true;
                    packages[k].angle = theta;
                }
            }
        }
    }
    // The base update runs even when no body has been created.
    collisionPackageInterface::updateCollisionPackages();
}

// A basicDynamicBody with zero angular and zero linear damping.
basicStaticBody::basicStaticBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn,
                                 float widthIn, float heightIn, float frictionIn, float restitutionIn)
    : basicDynamicBody(groupIn, collideAllIn, positionIn, angleIn, widthIn, heightIn, frictionIn, restitutionIn, 0.f,
                       0.f)
{
}
