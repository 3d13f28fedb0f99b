#pragma once
// A bone chain simulated as particles joined by stretch springs, with a bend
// force that pulls every particle towards where the rest shape of the chain
// would put it relative to the two particles before it. The physics follower
// rebuilds the rest shape from the animated bones every frame, steps the
// chain, and turns the simulated joints back into bone points.
//
// Joints of a chain of B bones: the start of the first bone, the midpoint
// between each bone's end and the next bone's start, the end of the last bone
// (B + 1 points). Positions are in the caller's units; z is 0 in practice.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace SpringParticles {

// The chain's errors. `printed` tells whether the text was already written to
// standard output when the error was raised.
class chainError : public std::runtime_error {
public:
    chainError(const std::string& text, bool printedIn) : std::runtime_error(text), printed(printedIn) {}
    bool printed;
};

struct boneMapData {
    std::vector<glm::vec2> joints;
    // start (along, across), end (along, across) of each bone in the frame of
    // its segment: origin joint b, axis towards joint b + 1.
    std::vector<glm::vec4> boneOffsets;
    int boneCount = 0;
};

// Bone points are (start, end) per bone in chain order. Throws chainError
// "SpringParticles::computeBoneMapData() -  (pts_in.size() % 2) != 0" (two
// blanks after the dash) for an odd count.
boneMapData computeBoneMapData(const std::vector<glm::vec2>& bonePoints);
// Bone points (start, end per bone) placed by each bone's offsets in the frame
// of the map's joints, which the caller has replaced by simulated ones.
std::vector<glm::vec2> computeBonePtsFromMapData(const boneMapData& map);

struct chainParticle {
    glm::vec3 previous{0.f};  // position one half step ago
    glm::vec3 position{0.f};
    glm::vec3 force{0.f};     // accumulated during the current half step
    float damping = 0.f;      // velocity retention, refreshed from the solver
    bool fixed = false;       // held on its target
};

class physicsMotionSolver {
public:
    physicsMotionSolver() = default;
    virtual ~physicsMotionSolver() = default;

    // One particle per point, at rest, not fixed.
    void setSimPoints(const std::vector<glm::vec2>& points);
    // Ignored for an index outside the chain.
    void setFixed(int index, bool flag);
    // Stores the points and recomputes the rest state. Throws chainError
    // (already printed) when their count differs from the particle count.
    void setRestPoints(const std::vector<glm::vec2>& points);
    void computeRestState();
    void setStiffness(float value) { stiffness = value; }
    void setStretchStiffness(float value) { stretchStiffness = value; }
    void setDamping(float value) { damping = value; }
    // Two damped Verlet half steps of dt / 2 (seconds). A chain without a
    // usable rest state (fewer than two particles, or rest points, lengths
    // and frames that do not match the particles) is left as it is.
    void step(float dt);

    const std::vector<chainParticle>& getParticles() const { return particles; }
    const std::vector<glm::vec2>& getRestPoints() const { return restPoints; }
    const std::vector<float>& getRestLengths() const { return restLengths; }
    const std::vector<glm::vec2>& getRestFrames() const { return restFrames; }

private:
    bool canStep() const;

    std::vector<glm::vec2> restPoints;
    // (along, across) of rest point i in the frame of rest points i - 2 and
    // i - 1; entry i - 1 is particle i's, and particle 1's is (0, 0), unread.
    std::vector<glm::vec2> restFrames;
    // distance to the previous rest point; entry 0 is 0
    std::vector<float> restLengths;
    std::vector<chainParticle> particles;
    float stiffness = 100.f;
    float stretchStiffness = 100.f;
    float damping = 0.9f;
};

} // namespace SpringParticles
