#pragma once
// Entities that drive particle effects instead of drawing: a multi-stage
// firework and a line of effects approaching an end point.

#include "EngineCore/RenderEntities2ndGen/particleEffect.h"
#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class basicParticlesBody;
class basicParticlesRenderEntity;
class bodyManager;

// Each stage is a particle effect; when a stage's body is gone, every particle
// of it launches the next stage childrenPerParticle times (plus the stage's
// burst) where it was last seen. Live particles can leave trails. Its draw is
// the firework's clock; it draws nothing itself and removes itself once no
// stage runs.
class renderFireWorksEntity : public renderBasicEntity {
public:
    struct stageInstance {
        // compared, never followed, once the body manager may have deleted it
        basicParticlesBody* body = nullptr;
        // the id the body manager gave the body: a new body at a reused
        // address is not this stage's
        int bodyId = -1;
        basicParticlesRenderEntity* entity = nullptr;
        // last positions of the body's particles
        std::vector<glm::vec2> positions;
        int stage = 0;
    };

    explicit renderFireWorksEntity(bodyManager* bodiesIn);

    void draw() override;
    int getBodyType() override { return 7; }
    // Nothing for an index past the stage descriptions.
    void launchStage(int index);

    // not owned
    bodyManager* bodies;
    // The owner fills these (not owned); trail and burst entries may be null.
    std::vector<particleEffectDesc*> stageDescs;
    std::vector<particleEffectDesc*> trailDescs;
    std::vector<particleEffectDesc*> burstDescs;
    // -1: not started
    int currentStage = -1;
    std::vector<stageInstance> runningStages;
    int childrenPerParticle = 2;

private:
    bool isRunning(const stageInstance& instance) const;
    particleEffectDesc* descAt(const std::vector<particleEffectDesc*>& list, int index) const;
};

// Makes one effect per update at a point that moves the approach factor's
// fraction of the remaining way to the end; removes itself once within
// sqrt(10) of it.
class renderLineParticlesEntity : public renderBasicEntity {
public:
    // Takes the description.
    renderLineParticlesEntity(std::unique_ptr<particleEffectDesc> descIn, const glm::vec2& startPoint,
                              const glm::vec2& endPointIn, float approachFactorIn);

    void update(renderManager* managerIn) override;
    void draw() override {}
    int getBodyType() override { return 10; }

    std::unique_ptr<particleEffectDesc> desc;
    glm::vec2 currentPoint;
    glm::vec2 endPoint;
    float approachFactor;
};
