/*
 * Owns a list of springs between particles and advances them with a Verlet integrator whose moves
 * are clamped. Springs are added one at a time or through the two helpers, which can also register
 * the springs' particles. step then sums spring forces, one-shot external forces and gravity, and
 * moves each moving particle. Rest lengths can be re-read from the current positions or set to one
 * value for every spring.
 */
#include "EngineCore/physics/Spring_Manager.h"

#include <glm/geometric.hpp>

#include <iostream>
#include <set>

Spring::Spring(Spring_Particle* aIn, Spring_Particle* bIn, float stiffnessIn, float restLengthIn)
    : a(aIn), b(bIn), stiffness(stiffnessIn), restLength(restLengthIn)
{
    if (restLength < 0.f) {
        // Both particles must exist here. With a negative rest length the spring starts relaxed.
        restLength = glm::length(b->position - a->position);
    }
}

Spring_Manager::~Spring_Manager()
{
    for (Spring* s : springs) {
        delete s;
    }
    if (ownsParticles) {
        // A particle may be listed more than once, for example as a target of several springs.
        // Deletion goes through a set so each particle is freed once.
        std::set<Spring_Particle*> distinct(particles.begin(), particles.end());
        for (Spring_Particle* p : distinct) {
            delete p;
        }
    }
}

void Spring_Manager::addSpring(Spring* spring)
{
    springs.push_back(spring);
}

void Spring_Manager::addParticle(Spring_Particle* particle)
{
    particles.push_back(particle);
}

std::vector<Spring*> Spring_Manager::createTargetSprings(const std::vector<Spring_Particle*>& sources,
                                                         const std::vector<Spring_Particle*>& targets,
                                                         bool addParticles, const std::vector<float>* stiffnesses)
{
    std::vector<Spring*> made;
    if (sources.size() != targets.size()) {
        std::cout << "Spring_Manager::createTargetSprings() - ERROR! source_particles.size() != "
                     "target_particles.size()"
                  << std::endl;
        return made;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        if (addParticles) {
            addParticle(sources[i]);
            addParticle(targets[i]);
        }
        // A missing or short stiffness list gives stiffness 0, and such a spring exerts no force.
        const float k = (stiffnesses && i < stiffnesses->size()) ? (*stiffnesses)[i] : 0.f;
        Spring* s = new Spring(sources[i], targets[i], k, -1.f);
        addSpring(s);
        made.push_back(s);
    }
    return made;
}

std::vector<Spring*> Spring_Manager::createChainSprings(const std::vector<Spring_Particle*>& chain, bool addParticles,
                                                        float stiffness)
{
    std::vector<Spring*> made;
    if (addParticles) {
        for (Spring_Particle* p : chain) {
            addParticle(p);
        }
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        Spring* s = new Spring(chain[i - 1], chain[i], stiffness, -1.f);
        addSpring(s);
        made.push_back(s);
    }
    return made;
}

void Spring_Manager::step(float dt)
{
    for (Spring_Particle* p : particles) {
        p->force = glm::vec2(0.f);
    }
    for (Spring* s : springs) {
        const glm::vec2 d = s->a->position - s->b->position;
        const float len = glm::length(d);
        if (len != 0.f) {
            // d points from b to a, and f is negative when the spring is stretched past its rest
            // length, which pulls the two together. Rest 1, length 3 and stiffness 2 give f = -4,
            // so a is pulled 4 towards b and b 4 towards a. Coincident particles have no direction
            // and are skipped.
            const float f = -(len - s->restLength) * s->stiffness;
            s->a->force += (d / len) * f;
            s->b->force -= (d / len) * f;
        }
    }
    for (Spring_Particle* p : particles) {
        p->force += p->externalForce;
        // External force is used once, then cleared.
        p->externalForce = glm::vec2(0.f);
        p->force += gravity;
    }
    const float dt2 = dt * dt;
    for (Spring_Particle* p : particles) {
        // Particles that do not move still collect forces, which are reset at the start of the
        // next step.
        if (!p->moving) {
            continue;
        }
        glm::vec2 delta = p->force * dt2 + p->damping * (p->position - p->previous);
        const float len = glm::length(delta);
        if (len >= maxStep) {
            // The move keeps its direction and is cut to maxStep. With maxStep 5, a move of (6,8)
            // becomes (3,4).
            delta *= maxStep / len;
        }
        p->previous = p->position;
        p->position += delta;
    }
}

void Spring_Manager::resetRestLengths()
{
    for (Spring* s : springs) {
        s->restLength = glm::length(s->b->position - s->a->position);
    }
}

void Spring_Manager::setRestLengths(float value)
{
    for (Spring* s : springs) {
        s->restLength = value;
    }
}
