/*
 * Runs chained particle effects. renderFireWorksEntity launches stage 0 on its first draw. While a
 * stage's body is alive, it records that body's particle positions and spawns a trail effect at
 * every particle. When the body is gone, it launches childrenPerParticle effects of the next
 * stage, plus an optional burst, at each recorded position. Finished stages are pruned, and the
 * entity flags itself for removal once none are left. renderLineParticlesEntity emits one effect
 * per update at a point that moves toward an end point, until the point is close enough to it.
 */
#include "EngineCore/RenderEntities2ndGen/particleStageEntities.h"

#include "EngineCore/RenderEntities2ndGen/basicParticlesRenderEntity.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/bodyManager.h"

#include <algorithm>

// ---- renderFireWorksEntity ----------------------------------------------------------

renderFireWorksEntity::renderFireWorksEntity(bodyManager* bodiesIn) : renderBasicEntity(nullptr), bodies(bodiesIn)
{
    typeName = "FireWorks";
}

particleEffectDesc* renderFireWorksEntity::descAt(const std::vector<particleEffectDesc*>& list, int index) const
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

bool renderFireWorksEntity::isRunning(const stageInstance& instance) const
{
    // The body pointer alone is not enough: it must still map to the id recorded at launch. A
    // missing entry or a different id counts as finished.
    const auto it = bodies->bodyIds.find(instance.body);
    return it != bodies->bodyIds.end() && it->second == instance.bodyId;
}

void renderFireWorksEntity::launchStage(int index)
{
    particleEffectDesc* desc = descAt(stageDescs, index);
    if (!desc)
        return;
    const auto made = createParticleEffect(*desc, true);
    if (!made.first)
        return;
    stageInstance instance;
    instance.body = made.first;
    instance.bodyId = made.first->id;
    instance.entity = made.second;
    // Sized to the particle count at launch. The copy loop below never writes past either the
    // particle list or this vector.
    instance.positions.resize(made.first->getParticleSystem()->getParticles().size());
    instance.stage = index;
    runningStages.push_back(std::move(instance));
}

void renderFireWorksEntity::draw()
{
    if (currentStage == -1) {
        currentStage = 0;
        launchStage(0);
    } else if (bodies) {
        // Stages launched below join the list after the ones running now.
        const size_t running = runningStages.size();
        for (size_t i = 0; i < running; ++i) {
            if (isRunning(runningStages[i])) {
                basicParticlesBody* body = runningStages[i].body;
                const std::vector<particleRecord>& particles = body->getParticleSystem()->getParticles();
                // Positions stop updating once the body is flagged for removal, so children spawn
                // from the last positions recorded before that.
                if (!body->removalFlag) {
                    std::vector<glm::vec2>& positions = runningStages[i].positions;
                    for (size_t k = 0; k < particles.size() && k < positions.size(); ++k)
                        positions[k] = particles[k].position;
                }
                // One trail effect is made per particle on every draw. The shared trail
                // description's position is overwritten each time.
                if (particleEffectDesc* trail = descAt(trailDescs, runningStages[i].stage)) {
                    for (const particleRecord& p : particles) {
                        trail->position = p.position;
                        createParticleEffect(*trail, true);
                    }
                }
            } else {
                const int nextStage = runningStages[i].stage + 1;
                particleEffectDesc* next = descAt(stageDescs, nextStage);
                // After the last stage nothing is launched; the finished instance is erased below.
                if (!next)
                    continue;
                particleEffectDesc* burst = descAt(burstDescs, nextStage);
                // launchStage appends to runningStages: copy what the loop reads
                const std::vector<glm::vec2> positions = runningStages[i].positions;
                for (const glm::vec2& at : positions) {
                    // For example, 20 recorded positions with childrenPerParticle 3 launch 60
                    // next-stage effects and, when a burst description exists, 60 bursts.
                    for (int c = 0; c < childrenPerParticle; ++c) {
                        next->position = at;
                        launchStage(nextStage);
                        if (burst) {
                            burst->position = at;
                            createParticleEffect(*burst, true);
                        }
                    }
                }
            }
        }
    }
    // Pruning happens after the loop, so stages launched during this draw are kept. isRunning
    // dereferences bodies, which is why this step is guarded.
    if (bodies) {
        runningStages.erase(std::remove_if(runningStages.begin(), runningStages.end(),
                                           [this](const stageInstance& s) { return !isRunning(s); }),
                            runningStages.end());
    }
    // This also removes the entity when stage 0 failed to launch, since nothing was ever added to
    // the list.
    if (runningStages.empty())
        removeFlag = true;
}

// ---- renderLineParticlesEntity --------------------------------------------------------

renderLineParticlesEntity::renderLineParticlesEntity(std::unique_ptr<particleEffectDesc> descIn,
                                                     const glm::vec2& startPoint, const glm::vec2& endPointIn,
                                                     float approachFactorIn)
    : renderBasicEntity(nullptr),
      desc(std::move(descIn)),
      currentPoint(startPoint),
      endPoint(endPointIn),
      approachFactor(approachFactorIn)
{
    typeName = "LineParticles";
}

void renderLineParticlesEntity::update(renderManager* managerIn)
{
    renderBasicEntity::update(managerIn);
    const glm::vec2 d = endPoint - currentPoint;
    // The check uses squared distance, so the entity is removed within sqrt(10) units of the end
    // point. For example, d = (3, 1) gives 10 and ends it. It is also removed when there is no
    // description.
    if (d.x * d.x + d.y * d.y <= 10.f || !desc) {
        removeFlag = true;
        return;
    }
    desc->position = currentPoint;
    // The effect follows the entity's current useCamera on every update.
    desc->cameraFlag = useCamera;
    const auto made = createParticleEffect(*desc, true);
    if (made.second)
        made.second->typeName = "DEBUG_PARTICLES";
    currentPoint = lerpVec2(currentPoint, endPoint, approachFactor);
}
