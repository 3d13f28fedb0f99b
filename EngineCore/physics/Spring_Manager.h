#pragma once
// A small Verlet mass-spring system: shatterBody keeps its chain of pieces
// together with it.

#include <glm/vec2.hpp>

#include <vector>

struct Spring_Particle {
    glm::vec2 position{0.f, 0.f};
    glm::vec2 previous{0.f, 0.f};
    glm::vec2 force{0.f, 0.f};
    // one-shot: cleared by the next step
    glm::vec2 externalForce{0.f, 0.f};
    float inverseMass = 1.f;
    // share of the last move carried into the next
    float damping = 0.f;
    // only moving particles are integrated
    bool moving = true;
};

struct Spring {
    // a negative rest length takes the particles' current distance
    Spring(Spring_Particle* aIn, Spring_Particle* bIn, float stiffnessIn, float restLengthIn);

    Spring_Particle* a;
    Spring_Particle* b;
    float stiffness;
    float restLength;
};

class Spring_Manager {
public:
    Spring_Manager() = default;
    ~Spring_Manager();
    Spring_Manager(const Spring_Manager&) = delete;
    Spring_Manager& operator=(const Spring_Manager&) = delete;

    // The manager owns the springs, and the particles while ownsParticles is set.
    void addSpring(Spring* spring);
    void addParticle(Spring_Particle* particle);
    // One spring source i -> target i with the current distance as rest length.
    // Lists of different lengths print an error and give no springs.
    std::vector<Spring*> createTargetSprings(const std::vector<Spring_Particle*>& sources,
                                             const std::vector<Spring_Particle*>& targets, bool addParticles,
                                             const std::vector<float>* stiffnesses = nullptr);
    std::vector<Spring*> createChainSprings(const std::vector<Spring_Particle*>& chain, bool addParticles,
                                            float stiffness);
    void step(float dt);
    void resetRestLengths();
    void setRestLengths(float value);

    glm::vec2 gravity{0.f, 0.f};
    std::vector<Spring*> springs;
    std::vector<Spring_Particle*> particles;
    bool ownsParticles = true;
    // longest move of a particle in one step
    float maxStep = 5.f;
};
