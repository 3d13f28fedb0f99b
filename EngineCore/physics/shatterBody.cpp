/*
 * Two breakable bodies built on baseBody and Box2D. shatterBody makes one box per piece and
 * mirrors each box with a spring particle chained to the previous one. stepSprings advances the
 * springs, pushes their forces onto the boxes, snaps the particles back onto the boxes, and
 * slackens springs whose boxes come within breakDistance. blockShatterBody cuts a rectangle into a
 * grid of boxes stored column by column and lists the joints of pieces whose velocity jumps. It
 * also counts steps toward a lifetime and can record every step's placements, which
 * getPiecePlacement maps into another rectangle. Both createPieces return early without a world.
 */
#include "EngineCore/physics/shatterBody.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/gameGlobals.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

glm::vec2 toGlm(const b2Vec2& v)
{
    return {v.x, v.y};
}

void addForceAtBody(b2Body* body, const glm::vec2& f)
{
    // The calls below pass wake = false, and Box2D ignores forces and torques on a sleeping body,
    // so the body is woken here first.
    if (!body->IsAwake()) {
        body->SetAwake(true);
    }
    body->ApplyForceToCenter(b2Vec2(f.x, f.y), false);
    // r runs from the centre of mass to the body origin. The torque is the 2D cross product r × f,
    // as if the force acted at the origin.
    const glm::vec2 r = toGlm(body->GetPosition()) - toGlm(body->GetWorldCenter());
    body->ApplyTorque(r.x * f.y - r.y * f.x, false);
}

} // namespace

// ---- shatterBody ------------------------------------------------------------------

shatterBody::shatterBody(int groupIn, bool collideAllIn, const glm::vec2& positionIn, float angleIn)
    : baseBody(groupIn, collideAllIn, positionIn, angleIn)
{
    // Piece positions and sizes are view units; createPieces divides them by the world scale.
    scaled = true;
}

void shatterBody::createPieces()
{
    if (!world) {
        return;
    }
    // s converts view units to world units.
    const float s = getWorldScale();
    for (size_t i = 0; i < pieces.size(); ++i) {
        shatterPiece& piece = pieces[i];
        auto link = std::make_unique<simBodyLink>();
        // The link's index is the slot the next addSimBody call fills, so it must be taken before
        // that call.
        link->index = getSimBodyCount();
        link->owner = this;
        b2Body* body = createBoxSimBody(world, link.get(), true, piece.position / s, piece.angle, piece.angularDamping,
                                        piece.linearDamping, piece.friction, piece.restitution, piece.mass,
                                        piece.inertia, piece.size.x / s, piece.size.y / s);
        // addSimBody receives the size in view units, not world units.
        addSimBody(body, std::move(link), piece.size.x, piece.size.y);
        piece.simBody = body;

        // The particle starts at rest because previous equals position.
        auto* particle = new Spring_Particle();
        particle->position = piece.position;
        particle->previous = piece.position;
        particle->inverseMass = 1.f;
        particle->damping = particleDamping;
        particle->moving = true;
        springs.addParticle(particle);
        pieceParticles.push_back(particle);
        if (i > 0) {
            // Spring i joins pieces i and i+1. Its rest length is their current distance, so the
            // chain starts unstretched.
            Spring* spring = new Spring(pieceParticles[i - 1], particle, springStiffness,
                                        glm::length(particle->position - pieceParticles[i - 1]->position));
            pieceSprings.push_back(spring);
            springs.addSpring(spring);
        }
    }
}

void shatterBody::stepSprings()
{
    // The spring step is the global scale divided by the manager's sub-step count, which is at
    // least 1.
    const int sub = manager ? std::max(manager->subSteps, 1) : 1;
    springs.step(getGameGlobalScale() / static_cast<float>(sub));
    const float s = getWorldScale();
    // Only pieces that have a particle are driven; pieces without one are skipped.
    const size_t count = std::min(pieceParticles.size(), pieces.size());
    for (size_t i = 0; i < count; ++i) {
        Spring_Particle* p = pieceParticles[i];
        b2Body* body = pieces[i].simBody;
        if (!body) {
            continue;
        }
        // The spring force, times inverse mass and forceScale, goes to the box. The particle is
        // then reset onto the box in view units, so the box, not the particle, carries the motion
        // into the next step.
        addForceAtBody(body, p->force * p->inverseMass * forceScale);
        p->position = toGlm(body->GetPosition()) * s;
        p->previous = p->position;
    }
    // A spring whose two boxes come within breakDistance (view units, converted by /s) gets zero
    // stiffness. It stays in the manager, and nothing here restores the stiffness.
    for (size_t i = 0; i < pieceSprings.size() && i + 1 < pieces.size(); ++i) {
        b2Body* a = pieces[i].simBody;
        b2Body* b = pieces[i + 1].simBody;
        if (a && b && glm::length(toGlm(a->GetPosition()) - toGlm(b->GetPosition())) <= breakDistance / s) {
            pieceSprings[i]->stiffness = 0.f;
        }
    }
}

void shatterBody::update()
{
    // With followPieces on, each box is moved to its stored piece pose before the base update. The
    // simulated pose is not read back into the piece here.
    if (followPieces) {
        const float s = getWorldScale();
        for (shatterPiece& piece : pieces) {
            if (piece.simBody) {
                const glm::vec2 p = piece.position / s;
                piece.simBody->SetTransform(b2Vec2(p.x, p.y), piece.angle);
            }
        }
    }
    baseBody::update();
}

// Moves only the stored poses; with followPieces on, the boxes catch up at the next update.
void shatterBody::movePieces(const glm::vec2& offset)
{
    for (shatterPiece& piece : pieces) {
        piece.position += offset;
    }
}

void shatterBody::applyPieceImpulse(const glm::vec2& impulse, int pieceIndex)
{
    // An out-of-range index, or a piece without a box, is ignored.
    if (pieceIndex < 0 || pieceIndex >= static_cast<int>(pieces.size()) || !pieces[pieceIndex].simBody) {
        return;
    }
    b2Body* body = pieces[pieceIndex].simBody;
    body->SetAwake(true);
    // Zero mass or inertia gives a zero inverse, so the impulse has no effect instead of dividing
    // by zero.
    const float invMass = body->GetMass() > 0.f ? 1.f / body->GetMass() : 0.f;
    const float invI = body->GetInertia() > 0.f ? 1.f / body->GetInertia() : 0.f;
    const b2Vec2 v = body->GetLinearVelocity();
    // The velocity change is impulse over mass: impulse (4, 0) on mass 2 adds 2 to vx.
    body->SetLinearVelocity(b2Vec2(v.x + impulse.x * invMass, v.y + impulse.y * invMass));
    const glm::vec2 r = toGlm(body->GetPosition()) - toGlm(body->GetWorldCenter());
    // The angular change is (r × impulse) / inertia, with r from the centre of mass to the body
    // origin.
    body->SetAngularVelocity(body->GetAngularVelocity() + (r.x * impulse.y - r.y * impulse.x) * invI);
}

void shatterBody::setPieceSpin(int pieceIndex, float value)
{
    if (pieceIndex < 0 || pieceIndex >= static_cast<int>(pieces.size()) || !pieces[pieceIndex].simBody) {
        return;
    }
    // Replaces the spin rather than adding to it.
    pieces[pieceIndex].simBody->SetAngularVelocity(value);
}

// ---- blockShatterBody ----------------------------------------------------------------

blockShatterBody::blockShatterBody(int groupIn, int columnsIn, int rowsIn, bool collideAllIn, const glm::vec2& originIn,
                                   float angleIn, float widthIn, float heightIn, float frictionIn,
                                   float restitutionIn, float angularDampingIn, float linearDampingIn,
                                   float joltThresholdIn)
    : baseBody(groupIn, collideAllIn, originIn, angleIn),
      joltThreshold(joltThresholdIn),
      angularDamping(angularDampingIn),
      linearDamping(linearDampingIn),
      friction(frictionIn),
      restitution(restitutionIn),
      width(widthIn),
      height(heightIn),
      columns(columnsIn),
      rows(rowsIn),
      origin(originIn)
{
}

void blockShatterBody::createPieces()
{
    // A missing world or a non-positive grid creates no pieces.
    if (!world || columns <= 0 || rows <= 0) {
        return;
    }
    const float w = width / static_cast<float>(columns);
    const float h = height / static_cast<float>(rows);
    // World-unit conversion applies only when the body is scaled.
    const float s = scaled ? getWorldScale() : 1.f;
    for (int c = 0; c < columns; ++c) {
        // x is the cell's left edge in a block centred on origin: width 4 with 2 columns around x
        // 0 gives -2 and 0.
        const float x = origin.x - width / 2.f + static_cast<float>(c) * w;
        // Rows form the inner loop, which gives the column-major index that getPiece computes.
        for (int r = 0; r < rows; ++r) {
            const float y = origin.y - height / 2.f + static_cast<float>(r) * h;
            // A non-finite coordinate is replaced by 0.
            glm::vec2 p(std::isfinite(x) ? x : 0.f, std::isfinite(y) ? y : 0.f);
            auto link = std::make_unique<simBodyLink>();
            link->index = getSimBodyCount();
            link->owner = this;
            b2Body* body = createBoxSimBody(world, link.get(), true, p / s, angle, angularDamping, linearDamping,
                                            friction, restitution, 1.f, 1.f, w / s, h / s);
            addSimBody(body, std::move(link), w, h);
            // pieces, pieceSet and lastVelocities grow together; pieces and lastVelocities share
            // indices.
            pieces.push_back(body);
            pieceSet.insert(body);
            lastVelocities.emplace_back(0.f, 0.f);
        }
    }
}

b2Body* blockShatterBody::getPiece(int row, int column) const
{
    // pieces are stored column by column
    if (row < 0 || row >= rows || column < 0 || column >= columns) {
        return nullptr;
    }
    // With 3 rows, row 1 of column 2 is index 2 * 3 + 1 = 7.
    const size_t index = static_cast<size_t>(column) * static_cast<size_t>(rows) + static_cast<size_t>(row);
    // Guards against a grid that was never created.
    return index < pieces.size() ? pieces[index] : nullptr;
}

int blockShatterBody::findJoint(b2Body* body) const
{
    // Returns the first joint touching the body, skips null slots, and returns -1 if there is
    // none.
    for (size_t i = 0; i < joints.size(); ++i) {
        if (joints[i] && (joints[i]->GetBodyA() == body || joints[i]->GetBodyB() == body)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void blockShatterBody::setRecorder(blockShatterRecorder* recorderIn)
{
    // Null detaches the recorder. Otherwise it takes this block's geometry and drops any frames
    // recorded earlier.
    recorder = recorderIn;
    if (!recorder) {
        return;
    }
    recorder->width = width;
    recorder->height = height;
    recorder->columns = columns;
    recorder->rows = rows;
    recorder->origin = origin;
    recorder->frames.clear();
}

void blockShatterBody::applyRandomImpulses(int minDegrees, int maxDegrees, int minMagnitude, int maxMagnitude)
{
    // Each piece gets its own random angle and magnitude, and the impulse wakes it.
    for (b2Body* body : pieces) {
        const float a = degreesToRadians(static_cast<float>(randomRange(minDegrees, maxDegrees)));
        const float m = static_cast<float>(randomRange(minMagnitude, maxMagnitude));
        body->ApplyLinearImpulseToCenter(b2Vec2(std::cos(a) * m, std::sin(a) * m), true);
    }
}

bool blockShatterBody::getPiecePlacement(const blockShatterRecorder& recorderIn, int frame, int pieceIndex,
                                         float targetWidth, float targetHeight, const glm::vec2& targetOrigin,
                                         piecePlacement& out)
{
    auto it = recorderIn.frames.find(frame);
    // Zero sizes or a non-positive grid would divide by zero below, so they fail like a missing
    // frame or piece.
    if (it == recorderIn.frames.end() || pieceIndex < 0 || pieceIndex >= static_cast<int>(it->second.size()) ||
        recorderIn.width == 0.f || recorderIn.height == 0.f || recorderIn.columns <= 0 || recorderIn.rows <= 0) {
        return false;
    }
    const glm::vec3& e = it->second[pieceIndex];
    // Per-axis scale from the recorded rectangle to the target: recorded width 4 into target 8
    // gives 2.
    const glm::vec2 s(targetWidth / recorderIn.width, targetHeight / recorderIn.height);
    // The offset from the recorded centre is scaled, then placed around the target centre.
    out.position = targetOrigin + s * (glm::vec2(e.x, e.y) - recorderIn.origin);
    out.angle = e.z;
    // The size of one cell in the target: width 4, 2 columns and scale 2 give 4.
    out.scale = glm::vec2(recorderIn.width / recorderIn.columns * s.x, recorderIn.height / recorderIn.rows * s.y);
    return true;
}

void blockShatterBody::preStep()
{
    if (!recorder) {
        return;
    }
    // preStep runs before update increments stepsLived, so it records the frame number that update
    // then advances.
    recorder->frame = stepsLived;
    // operator[] creates the frame; clearing it overwrites any earlier recording under that
    // number.
    std::vector<glm::vec3>& list = recorder->frames[recorder->frame];
    list.clear();
    list.reserve(pieces.size());
    const float s = getWorldScale();
    for (b2Body* body : pieces) {
        // Entries follow the column-major order of pieces, so a piece index matches getPiece.
        list.emplace_back(body->GetPosition().x * s, body->GetPosition().y * s, body->GetAngle());
    }
}

void blockShatterBody::update()
{
    jolted.clear();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const glm::vec2 v = toGlm(pieces[i]->GetLinearVelocity());
        // Compares against the velocity from the last update. lastVelocities starts at zero, so a
        // piece already moving at the first update can register a jolt.
        if (glm::length(v - lastVelocities[i]) >= joltThreshold) {
            // A piece without a joint yields -1, which is stored like any joint index; duplicates
            // are stored once.
            const int joint = findJoint(pieces[i]);
            if (std::find(jolted.begin(), jolted.end(), joint) == jolted.end()) {
                jolted.push_back(joint);
            }
        }
        lastVelocities[i] = v;
    }
    const int n = stepsLived;
    stepsLived = n + 1;
    // lifetimeSteps of 0 or less never expires. With lifetime 3, the fourth update sets the flag.
    if (lifetimeSteps > 0 && n >= lifetimeSteps) {
        removalFlag = true;
    }
}

bool blockShatterBody::shouldCollide(simBodyLink* mine, simBodyLink* other)
{
    // Two pieces of the same block always collide, whatever baseBody's rule says.
    if (mine && other && mine->owner == this && other->owner == this) {
        return true;
    }
    return baseBody::shouldCollide(mine, other);
}
