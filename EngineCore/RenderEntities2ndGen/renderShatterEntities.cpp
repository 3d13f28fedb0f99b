/*
 * Breaks a textured rectangle into pieces that fly apart, in two families. The triangle entity
 * gathers the render points and UVs of its meshes into shared buffers and draws them in one
 * GL_TRIANGLES call. The fading base owns the flat mesh, the gravity force and a private triangle
 * entity: update steps the meshes and fades, and draw passes its matrix and alpha to that entity.
 * The easy and drop subclasses fill it with meshes. The plain and block entities instead draw one
 * quad per Box2D piece at its scaled position, using a UV rectangle per piece; the block entity
 * can also replay a recording.
 */
#include "EngineCore/RenderEntities2ndGen/renderShatterEntities.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/physics/basicForce.h"
#include "EngineCore/physics/shatterBody.h"
#include "EngineCore/render/effectQuad.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// One quad of the piece rectangle (ua, va)-(ub, vb) at the centre, turned by angle.
void drawPieceQuad(const effectQuad::streams& s, const glm::vec2& centre, float angle, const glm::vec2& size,
                   const glm::vec4& uv, const float colours[16])
{
    // Corners come back rotated about the centre, and the UVs are the axis-aligned piece
    // rectangle.
    float positions[12];
    effectQuad::corners(centre, size.x, size.y, angle, positions);
    float uvs[8];
    effectQuad::rectTexCoords(uv.x, uv.y, uv.z, uv.w, uvs);
    effectQuad::drawStrip(s, positions, uvs, colours);
}

// Upward burst: a point of the 30 x 30 lattice over [-s, s], at least 15 long.
void burstVelocity(float s, glm::vec2& velocity, float& spin)
{
    // A random offset in the box from (-s,-s) to (s,s).
    glm::vec2 r = randomPointInBox(glm::vec2(s, s), glm::vec2(-s, -s), 30);
    const float length = glm::length(r);
    // Offsets of length 15 or less are pushed out to length 15 in the same direction; (3,4), of
    // length 5, becomes (9,12). A vector shorter than float epsilon cannot be normalised, so it is
    // only multiplied by 15.
    if (length <= 15.f)
        r = length < 1.1920929e-7f ? r * 15.f : r / length * 15.f;
    // Taking the absolute y makes every burst point up, against the gravity force, which points
    // down y.
    velocity = glm::vec2(r.x, std::fabs(r.y));
    spin = float(randomRange(1, 3));
}

} // namespace

// ---- Triangle shatter -----------------------------------------------------------------

renderTriangleShatterEntity::renderTriangleShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn,
                                                         textureObject* textureIn)
    : renderBasicEntity(bodyIn), shader(shaderIn), texture(textureIn)
{
}

int renderTriangleShatterEntity::getBodyType()
{
    // The triangle entity built by the fading base has a null body.
    return effectQuad::bodyTypeOf(body);
}

void renderTriangleShatterEntity::updateMeshes(float dt)
{
    for (meshTriangles* mesh : meshes)
        mesh->update(dt);
}

void renderTriangleShatterEntity::draw()
{
    if (!shader)
        return;
    // These are shared buffers; each mesh appends to them, and the count is in floats.
    renderPointArray points = getShatterPointBuffer();
    renderPointArray uvs = getShatterUVBuffer();
    for (meshTriangles* mesh : meshes) {
        // A mesh that does not fit ends the list: points and UVs stay in step.
        if (!mesh->getRenderPoints(points, 0.1f) || !mesh->getRenderUVs(uvs))
            break;
    }
    // Three floats per vertex.
    const int vertexCount = points.count / 3;
    if (vertexCount <= 0)
        return;
    // Kept per thread so the colour array is reused across draws; four floats per vertex.
    thread_local std::vector<float> colours;
    colours.resize(size_t(vertexCount) * 4);
    effectQuad::fillColour(alpha, colours.data(), vertexCount);
    const effectQuad::streams s = effectQuad::begin(shader, matrix);
    effectQuad::bindTexture(shader, "base_texture", 0, texture);
    effectQuad::drawArrays(s, GL_TRIANGLES, points.data, uvs.data, colours.data(), vertexCount);
    effectQuad::end(s);
}

// ---- Fading shatters ----------------------------------------------------------------------

renderFadingShatterEntity::renderFadingShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn,
                                                     textureObject* textureIn, float width, float height,
                                                     float gravityIn, int32_t gridResolution)
    : renderBasicEntity(bodyIn), shader(shaderIn), texture(textureIn), forces(std::make_unique<forceManager>()),
      flatMesh(std::make_unique<flatTriangleMesh>(glm::vec2(-width / 2.f, height / 2.f),
                                                  glm::vec2(width / 2.f, -height / 2.f), glm::vec2(0.f),
                                                  glm::vec2(1.f), gridResolution, gridResolution)),
      inner(std::make_unique<renderTriangleShatterEntity>(nullptr, shaderIn, textureIn)), gravity(gravityIn)
{
    // The flat mesh built above spans the quad centred on the origin, from (-w/2, h/2) to (w/2,
    // -h/2), with UVs from 0 to 1. The inner entity has no body and only draws the meshes handed
    // to it.
    forces->addForce(new constantForce(glm::vec2(0.f, -gravity)));
}

renderFadingShatterEntity::~renderFadingShatterEntity() = default;

int renderFadingShatterEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderFadingShatterEntity::update(renderManager* managerIn)
{
    // Meshes advance by the fixed timeStep (0.3) on each update, whatever the real frame time.
    inner->updateMeshes(timeStep);
    alpha += alphaStep;
    // From alpha 1 with the default step of -0.0125, removal comes after about 80 updates.
    if (alpha < 0.f)
        removeFlag = true;
    renderBasicEntity::update(managerIn);
}

void renderFadingShatterEntity::draw()
{
    matrixCopy(matrix, inner->matrix);
    // On the update that sets removeFlag, alpha is already negative; the clamp keeps the inner
    // colour at zero or above.
    inner->alpha = std::max(0.f, alpha);
    inner->draw();
}

// ---- Easy shatter -----------------------------------------------------------------------

renderTriangleEasyShatterEntity::renderTriangleEasyShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn,
                                                                 textureObject* textureIn, const glm::vec2& position,
                                                                 int32_t pieceSize, float width, float height,
                                                                 float burstSpeedIn, float gravityIn,
                                                                 int32_t gridResolution)
    : renderFadingShatterEntity(bodyIn, shaderIn, textureIn, width, height, gravityIn, gridResolution),
      burstSpeed(burstSpeedIn)
{
    // Both the flat mesh and the cutter belong to this entity; the cutter works on the flat mesh.
    renderLayer = 2;
    pieceCutter = std::make_unique<trianglesMeshPiece>(flatMesh.get());
    // The centroid of the unmoved flat mesh is passed to setPosition for every piece.
    const glm::vec2 c = flatMesh->getCentroid();
    std::cout << "Position_in: " << vectorToString(position) << " and Centroid: " << vectorToString(c) << std::endl;

    // Takes ownership of each piece: an empty one is deleted, and the others end up in meshes as
    // unique pointers.
    auto place = [&](meshTriangles* mesh) {
        // An empty piece (no free triangle was found) has nothing to draw.
        if (mesh->triangles.empty()) {
            delete mesh;
            return;
        }
        mesh->centerPoints();
        mesh->setPosition(position, c);
        meshes.emplace_back(mesh);
    };
    // gridResolution pieces of pieceSize, then one last mesh from the flat mesh's
    // collectFreeTriangles.
    for (int32_t k = 0; k < gridResolution; ++k)
        place(pieceCutter->makePiece(pieceSize));
    place(flatMesh->collectFreeTriangles());

    // A rigid mesh gets one velocity and spin for the whole mesh, while a non-rigid mesh gets one
    // for each triangle.
    for (auto& mesh : meshes) {
        if (mesh->rigid) {
            burstVelocity(burstSpeed, mesh->velocity, mesh->spin);
            continue;
        }
        for (meshTriangle& t : mesh->triangles)
            burstVelocity(burstSpeed, t.velocity, t.spin);
    }
    // Every mesh shares the one force manager. The inner entity only gets raw pointers, and meshes
    // keeps ownership.
    for (auto& mesh : meshes) {
        mesh->forces = forces.get();
        inner->addMesh(mesh.get());
    }
}

// Derived members are destroyed before base members, so meshes would go before the base's inner;
// resetting inner here stops it from outliving them.
renderTriangleEasyShatterEntity::~renderTriangleEasyShatterEntity()
{
    // The inner entity points at the meshes: it goes first.
    inner.reset();
}

// ---- Drop shatter -----------------------------------------------------------------------

renderDropShatterEntity::renderDropShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                                                 const glm::vec2& position, const glm::vec2& velocity, float width,
                                                 float height, float spin, float launchSpeedMax, float launchSpeedMin,
                                                 float spinMax, float spinMin, float groundY, float gravityIn,
                                                 float bounceFactor, int32_t gridResolution, float groundOffset)
    : renderFadingShatterEntity(bodyIn, shaderIn, textureIn, width, height, gravityIn, gridResolution)
{
    // A ground mesh built from the flat mesh, with the ground line and bounce factor; it is the
    // only mesh drawn.
    groundMesh = std::make_unique<meshGroundShatterTriangles>(*flatMesh, groundY, bounceFactor);
    groundMesh->position = position;
    groundMesh->velocity = velocity;
    groundMesh->spin = spin;
    groundMesh->launchSpeedMin = launchSpeedMin;
    groundMesh->launchSpeedMax = launchSpeedMax;
    groundMesh->spinMin = spinMin;
    groundMesh->spinMax = spinMax;
    groundMesh->groundOffset = groundOffset;
    groundMesh->forces = forces.get();
    inner->addMesh(groundMesh.get());
}

renderDropShatterEntity::~renderDropShatterEntity()
{
    // As with the easy shatter, inner is released before groundMesh, which it points at, is
    // destroyed.
    inner.reset();
}

// ---- Plain shatter ------------------------------------------------------------------------

renderShatterEntity::renderShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn, textureObject* textureIn,
                                         bool skipUV)
    : renderBasicEntity(bodyIn), shader(shaderIn), texture(textureIn)
{
    typeName = "Shatter";
    // With skipUV set the body need not be a shatterBody, and pieceUVs stays empty for a subclass
    // to fill.
    if (skipUV)
        return;
    auto* shatter = dynamic_cast<shatterBody*>(bodyIn);
    if (!shatter) {
        std::cout << "renderShatterEntity::renderShatterEntity() - ERROR! The body is not a shatter body."
                  << std::endl;
        return;
    }
    // Piece i gets the horizontal band from v = 1 - i/n down to 1 - (i+1)/n; with 4 pieces, piece
    // 0 covers 1 to 0.75 and piece 3 covers 0.25 to 0.
    const float n = float(shatter->pieces.size());
    for (size_t i = 0; i < shatter->pieces.size(); ++i)
        pieceUVs.emplace_back(0.f, 1.f - float(i) / n, 1.f, 1.f - float(i + 1) / n);
}

renderShatterEntity::~renderShatterEntity() = default;

int renderShatterEntity::getBodyType()
{
    return effectQuad::bodyTypeOf(body);
}

void renderShatterEntity::draw()
{
    auto* shatter = dynamic_cast<shatterBody*>(body);
    if (!shatter || !shader)
        return;
    const effectQuad::streams s = effectQuad::begin(shader, matrix);
    effectQuad::bindTexture(shader, "base_texture", 0, texture);
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    // Box2D positions are multiplied by the body's world scale; sizes come from each piece as they
    // are.
    const float scale = shatter->getWorldScale();
    // Only pieces that have a UV band are drawn.
    const size_t count = std::min(shatter->pieces.size(), pieceUVs.size());
    for (size_t i = 0; i < count; ++i) {
        const shatterPiece& piece = shatter->pieces[i];
        // A piece without a simulation body is skipped but keeps its index, so later pieces keep
        // their UV bands.
        if (!piece.simBody)
            continue;
        const b2Vec2 p = piece.simBody->GetPosition();
        drawPieceQuad(s, glm::vec2(p.x, p.y) * scale, piece.simBody->GetAngle(), piece.size, pieceUVs[i], colours);
    }
    effectQuad::end(s);
}

// ---- Block shatter --------------------------------------------------------------------------

renderBlockShatterEntity::renderBlockShatterEntity(baseBody* bodyIn, shaderProgram* shaderIn,
                                                   textureObject* textureIn, blockShatterRecorder* recordingIn)
    : renderShatterEntity(bodyIn, shaderIn, textureIn, true), recording(recordingIn)
{
    // Built from the body's grid, or the recording's grid, with the full texture until a portion
    // is set.
    rebuildLayout();
}

renderBlockShatterEntity::~renderBlockShatterEntity() = default;

void renderBlockShatterEntity::setTexturePortion(texturePortionHolder* holder, const std::string& name)
{
    portionHolder = holder;
    portionName = name;
    // With a null holder or an empty name the layout is not rebuilt, so the previous rectangles
    // and missing flag stay as they were.
    if (portionHolder && !portionName.empty())
        rebuildLayout();
}

void renderBlockShatterEntity::rebuildLayout()
{
    int columns = 0;
    int rows = 0;
    // A live block body takes priority over the recording for the grid size.
    if (auto* block = dynamic_cast<blockShatterBody*>(body)) {
        columns = block->columns;
        rows = block->rows;
    } else if (recording) {
        columns = recording->columns;
        rows = recording->rows;
    }
    pieceUVs.clear();
    portionMissing = false;
    float startU = 0.f, endU = 1.f, startV = 0.f, endV = 1.f;
    if (portionHolder && !portionName.empty()) {
        const texturePortion* portion = portionHolder->getPortion(portionName);
        if (!portion) {
            portionMissing = true;
            // Returns with pieceUVs empty and portionMissing set, so draw shows nothing.
            return;
        }
        startU = portion->startU;
        endU = portion->endU;
        startV = portion->startV;
        endV = portion->endV;
    }
    // A grid with no columns or no rows yields no rectangles.
    if (columns <= 0 || rows <= 0)
        return;
    const float spanU = std::fabs(endU - startU);
    const float spanV = std::fabs(endV - startV);
    for (int i = 0; i < columns * rows; ++i) {
        // Pieces are numbered column by column.
        const float column = float(i / rows);
        const float row = float(i % rows);
        const float ua = column / float(columns);
        const float ub = ua + 1.f / float(columns);
        const float va = 1.f - row / float(rows);
        const float vb = 1.f - (row / float(rows) + 1.f / float(rows));
        pieceUVs.emplace_back(startU + ua * spanU, startV + va * spanV, startU + ub * spanU, startV + vb * spanV);
    }
}

void renderBlockShatterEntity::update(renderManager* managerIn)
{
    // alphaStep defaults to 0, so the entity fades only after setAlphaStep; it is never removed
    // for fading.
    alpha += alphaStep;
    renderBasicEntity::update(managerIn);
}

void renderBlockShatterEntity::draw()
{
    if (!shader)
        return;
    auto* block = dynamic_cast<blockShatterBody*>(body);
    int frameToDraw = -1;
    if (recording) {
        // Playback ends, and the entity is marked for removal, once the frame index passes the
        // recording's last frame.
        if (playbackFrame >= int32_t(recording->frames.size())) {
            removeFlag = true;
            return;
        }
        frameToDraw = playbackFrame;
        // The frame index advances in draw by frameStep (default 10) on each call, and it advances
        // even on a draw that stops below.
        playbackFrame += frameStep;
    } else if (!block) {
        return;
    }
    if (portionMissing)
        return;
    const effectQuad::streams s = effectQuad::begin(shader, matrix);
    effectQuad::bindTexture(shader, "base_texture", 0, texture);
    float colours[16];
    effectQuad::fillColour(alpha * alphaMultiplier, colours);
    if (frameToDraw >= 0) {
        for (size_t i = 0; i < pieceUVs.size(); ++i) {
            piecePlacement placement;
            // A piece with no placement in this frame is skipped, and the others keep their
            // rectangles by index.
            if (!blockShatterBody::getPiecePlacement(*recording, frameToDraw, int(i), playbackSize.x, playbackSize.y,
                                                     playbackOrigin, placement))
                continue;
            drawPieceQuad(s, placement.position, placement.angle, placement.scale, pieceUVs[i], colours);
        }
    } else {
        const float scale = block->getWorldScale();
        // Every live piece has the body's size divided by its grid.
        const glm::vec2 size(block->width / float(block->columns), block->height / float(block->rows));
        const size_t count = std::min(block->pieces.size(), pieceUVs.size());
        for (size_t i = 0; i < count; ++i) {
            const b2Vec2 p = block->pieces[i]->GetPosition();
            drawPieceQuad(s, glm::vec2(p.x, p.y) * scale, block->pieces[i]->GetAngle(), size, pieceUVs[i], colours);
        }
    }
    effectQuad::end(s);
}
