#pragma once
// Entities that break a textured rectangle into flying pieces: triangle
// meshes drawn with one texture (plain, easy burst and drop-on-ground forms),
// and the pieces of the physics shatter bodies, live or played back from a
// block recording.

#include "EngineCore/RenderEntities2ndGen/meshTriangles.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/texturePortion.h"
#include "EngineCore/render/textureObject.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <vector>

class forceManager;
struct blockShatterRecorder;

class renderTriangleShatterEntity : public renderBasicEntity {
public:
    renderTriangleShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn);

    void draw() override;
    int getBodyType() override;

    // Not owned.
    void addMesh(meshTriangles* mesh) { meshes.push_back(mesh); }
    void updateMeshes(float dt);

    std::vector<meshTriangles*> meshes;
    shaderProgram* shader;
    textureObject* texture;
    float alpha = 1.f;
};

// What the easy and drop shatters share: a flat mesh over the quad, gravity,
// a private triangle shatter entity that draws their meshes, and the fade that
// ends them (removal on the update that takes alpha below 0).
class renderFadingShatterEntity : public renderBasicEntity {
public:
    renderFadingShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn, float width,
                              float height, float gravityIn, int32_t gridResolution);
    ~renderFadingShatterEntity() override;

    void update(renderManager* managerIn) override;
    // The inner entity with this entity's matrix and an alpha never below 0.
    void draw() override;
    int getBodyType() override;

    shaderProgram* shader;
    textureObject* texture;
    float alpha = 1.f;
    float alphaStep = -0.0125f;
    // A constant (0, -gravity).
    std::unique_ptr<forceManager> forces;
    std::unique_ptr<flatTriangleMesh> flatMesh;
    std::unique_ptr<renderTriangleShatterEntity> inner;
    float timeStep = 0.3f;
    float gravity;
};

// Cuts a quad into random pieces that burst upward and fall while the whole
// effect fades; removes itself once faded.
class renderTriangleEasyShatterEntity : public renderFadingShatterEntity {
public:
    renderTriangleEasyShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                                    const glm::vec2& position, int32_t pieceSize, float width, float height,
                                    float burstSpeedIn, float gravityIn, int32_t gridResolution);
    ~renderTriangleEasyShatterEntity() override;

    std::unique_ptr<trianglesMeshPiece> pieceCutter;
    std::vector<std::unique_ptr<meshTriangles>> meshes;
    float burstSpeed;
};

// Drops a quad as one rigid mesh that breaks off triangle by triangle where it
// hits the ground line.
class renderDropShatterEntity : public renderFadingShatterEntity {
public:
    renderDropShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                            const glm::vec2& position, const glm::vec2& velocity, float width, float height,
                            float spin, float launchSpeedMax, float launchSpeedMin, float spinMax, float spinMin,
                            float groundY, float gravityIn, float bounceFactor, int32_t gridResolution,
                            float groundOffset);
    ~renderDropShatterEntity() override;

    bool isFinished() const { return groundMesh->attachedCount <= 0; }
    glm::vec2 getMeshPosition() const { return groundMesh->position; }

    std::unique_ptr<meshGroundShatterTriangles> groundMesh;
};

// The pieces of a shatterBody, each a quad with its band of the texture.
class renderShatterEntity : public renderBasicEntity {
public:
    // Unless skipUV is set the body must be a shatterBody.
    renderShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn, bool skipUV);
    ~renderShatterEntity() override;

    void draw() override;
    int getBodyType() override;

    // (ua, va, ub, vb) per piece.
    std::vector<glm::vec4> pieceUVs;
    shaderProgram* shader;
    textureObject* texture;
    float alpha = 1.f;
};

// The grid pieces of a blockShatterBody, live or played back from a recording.
class renderBlockShatterEntity : public renderShatterEntity {
public:
    renderBlockShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                             blockShatterRecorder* recordingIn);
    ~renderBlockShatterEntity() override;

    void update(renderManager* managerIn) override;
    void draw() override;

    // A name missing from the holder is reported and the entity draws nothing
    // until a present portion is set.
    void setTexturePortion(texturePortionHolder* holder, const std::string& name);
    void setAlphaMultiplier(float value) { alphaMultiplier = value; }
    void setAlphaStep(float value) { alphaStep = value; }
    void setFrameStep(int32_t value) { frameStep = value; }
    void setPlaybackOrigin(const glm::vec2& value) { playbackOrigin = value; }
    void setPlaybackSize(const glm::vec2& value) { playbackSize = value; }
    // Piece rectangles from the body's (or the recording's) grid and the portion.
    void rebuildLayout();

    float alphaStep = 0.f;
    float alphaMultiplier = 1.f;
    texturePortionHolder* portionHolder = nullptr;
    std::string portionName;
    blockShatterRecorder* recording;
    int32_t playbackFrame = 0;
    int32_t frameStep = 10;
    glm::vec2 playbackOrigin = glm::vec2(0.f);
    glm::vec2 playbackSize = glm::vec2(100.f, 100.f);
    bool portionMissing = false;
};
