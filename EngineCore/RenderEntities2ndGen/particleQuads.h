#pragma once
// Turns the particles of a particleSystem into one triangle strip of textured,
// rotated, coloured quads: four corners a particle, joined to the next by two
// vertices that make degenerate triangles (6n - 2 vertices for n particles).
// Optionally culled to a render manager's view and wobbling per corner.

#include "EngineCore/physics/particleSystem.h"

#include <glm/vec2.hpp>

#include <vector>

class renderManager;
class textureObject;

// Per particle: corner k moves by sin(frequency[k] x effect clock + phase[k])
// x amplitude[k]; corners in quad order (lower left, lower right, upper left,
// upper right).
struct particleWobble {
    glm::vec2 amplitude[4];
    float phase[4];
    float frequency[4];
};

// The particles that passed culling, and for each the index of its source particle.
struct particleVisibleList {
    std::vector<particleRecord> particles;
    std::vector<int> sourceIndex;
};

// Vertex arrays of the strip: 3, 4 and 2 floats a vertex. The builder sizes
// them from the particle count.
struct particleQuadBuffers {
    std::vector<float> positions;
    std::vector<float> colours;
    std::vector<float> uvs;
};

// Answers the vertex count. With a manager and a visible list only particles
// whose quad box overlaps the camera view are built (copied into the list).
// perParticleFrame: the texture is an animatedTextureObject and each particle
// takes the frame of its age. Colours are (r, g, b) x life with alpha life.
int buildParticleQuads(particleSystem& system, particleQuadBuffers& out, const textureObject* texture,
                       bool perParticleFrame, float quadWidth, float quadHeight, float z, float r, float g, float b,
                       const renderManager* manager, particleVisibleList* visible,
                       const std::vector<particleWobble>* wobble);
