#pragma once
// Breakable bodies. shatterBody keeps a chain of Box2D pieces together with the
// springs of a Spring_Manager; blockShatterBody cuts a rectangle into a grid of
// box pieces (numbered column by column), reports jolted pieces and can record
// every step's piece placements for playback.

#include "EngineCore/physics/Spring_Manager.h"
#include "EngineCore/physics/baseBody.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <set>
#include <unordered_map>
#include <vector>

class b2Joint;

struct shatterPiece {
    // view units (the body is scaled)
    glm::vec2 size{0.f, 0.f};
    glm::vec2 position{0.f, 0.f};
    float angle = 0.f;
    float mass = 1.f;
    float inertia = 1.f;
    float friction = 0.2f;
    float restitution = 0.f;
    float angularDamping = 0.f;
    float linearDamping = 0.f;
    b2Body* simBody = nullptr;
};

class shatterBody : public baseBody {
public:
    shatterBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn);

    float getWidth() override { return 0.f; }
    float getHeight() override { return 0.f; }
    void update() override;
    int getBodyKind() override { return 21; }

    // One Box2D box and one spring particle per piece, and a spring between
    // neighbouring pieces. Call after the body is added to a manager.
    void createPieces();
    void stepSprings();
    void movePieces(const glm::vec2& offset);
    void applyPieceImpulse(const glm::vec2& impulse, int pieceIndex);
    void setPieceSpin(int pieceIndex, float value);

    std::vector<shatterPiece> pieces;
    Spring_Manager springs;
    std::vector<Spring_Particle*> pieceParticles;
    std::vector<Spring*> pieceSprings;
    float springStiffness = 10.f;
    float particleDamping = 0.9f;
    float breakDistance = 0.01f;
    float forceScale = 1.f;
    bool followPieces = true;
};

// Per-step piece placements of a block, for playback by a render entity.
struct blockShatterRecorder {
    float width = 0.f;
    float height = 0.f;
    glm::vec2 origin{0.f, 0.f};
    int columns = 0;
    int rows = 0;
    int frame = 0;
    // frame -> (x, y, angle) per piece, view units
    std::unordered_map<int, std::vector<glm::vec3>> frames;
};

struct piecePlacement {
    glm::vec2 position{0.f, 0.f};
    float angle = 0.f;
    glm::vec2 scale{0.f, 0.f};
};

class blockShatterBody : public baseBody {
public:
    blockShatterBody(int groupIn, int columnsIn, int rowsIn, bool collideAllIn, const glm::vec2& originIn,
                     float angleIn, float widthIn, float heightIn, float frictionIn, float restitutionIn,
                     float angularDampingIn, float linearDampingIn, float joltThresholdIn);

    float getWidth() override { return width; }
    float getHeight() override { return height; }
    void preStep() override;
    void update() override;
    int getBodyKind() override { return 15; }
    bool shouldCollide(simBodyLink* mine, simBodyLink* other) override;

    // Call after the body is added to a manager.
    void createPieces();
    // The piece at (row, column); null outside the grid.
    b2Body* getPiece(int row, int column) const;
    int findJoint(b2Body* body) const;
    void setRecorder(blockShatterRecorder* recorderIn);
    void applyRandomImpulses(int minDegrees, int maxDegrees, int minMagnitude, int maxMagnitude);
    // Places a recorded piece into a target rectangle; false when the frame or
    // the piece was not recorded.
    static bool getPiecePlacement(const blockShatterRecorder& recorderIn, int frame, int pieceIndex,
                                  float targetWidth, float targetHeight, const glm::vec2& targetOrigin,
                                  piecePlacement& out);

    std::vector<b2Body*> pieces;
    std::set<b2Body*> pieceSet;
    // between pieces, filled by the owner
    std::vector<b2Joint*> joints;
    std::vector<glm::vec2> lastVelocities;
    // joint indices of the pieces jolted in the last update
    std::vector<int> jolted;
    float joltThreshold;
    float angularDamping;
    float linearDamping;
    float friction;
    float restitution;
    float width;
    float height;
    int columns;
    int rows;
    // centre of the block
    glm::vec2 origin;
    int stepsLived = 0;
    int lifetimeSteps = -1;
    // not owned
    blockShatterRecorder* recorder = nullptr;
};
