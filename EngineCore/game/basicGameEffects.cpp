/*
 * Implements the game-facing effect operations on top of accessors a concrete game supplies:
 * render manager, body manager, programs, textures and forces. Screen helpers build orthographic
 * projections for a fixed 1024×768 space and fit pictures to the real screen rectangle. Entity
 * helpers build icons, labels and sliding banners and hand them to the render manager. Particle
 * helpers either fill a particleEffectRequest for requestParticleEffect, or build a particle body
 * with a behaviour and register both the body and its render entity. Contacts are matched by body
 * tag and group. The score tokens, title displays and describe panels listed here are updated and
 * deleted here.
 */
#include "EngineCore/game/basicGameEffects.h"

#include "EngineCore/RenderEntities2ndGen/renderTransitionTextureEntity.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/game/basicDescribePanel.h"
#include "EngineCore/game/basicGameScoreToken.h"
#include "EngineCore/game/basicGameTitleDisplay.h"
#include "EngineCore/game/particleBehaviours.h"
#include "EngineCore/physics/baseBody.h"
#include "EngineCore/physics/basicParticlesBody.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

namespace {

// The fixed screen space of the game's screen projection.
const glm::vec2 kScreenCentre(512.f, 384.f);
constexpr float kScreenWidth = 1024.f;
constexpr float kScreenHeight = 768.f;

// Random launch velocities of a centripetal effect's particles.
std::function<void(basicParticlesBody&)> centripetalLaunch(float directionMin, float directionMax, float maxSpeed,
                                                           float minSpeed)
{
    // Captures the four values by copy so the launcher can run after this call returns. The
    // directions are truncated to int, so 10.9 becomes 10.
    return [=](basicParticlesBody& body) {
        body.setRandomParticleVelocities(int(directionMin), int(directionMax), 10, maxSpeed, minSpeed);
    };
}

} // namespace

basicGameEffects::~basicGameEffects()
{
    // Deletes every presentation object still listed; no one else frees them.
    for (basicGameScoreToken* token : scoreTokens)
        delete token;
    for (basicGameTitleDisplay* display : titleDisplays)
        delete display;
    // A panel may be listed more than once; it is deleted once.
    std::set<basicDescribePanel*> panels(describePanels.begin(), describePanels.end());
    // Deduplicated through a set first, so a panel listed twice is freed only once.
    for (basicDescribePanel* panel : panels)
        delete panel;
}

// ---- Projection and screen size ----------------------------------------------------

esMatrix basicGameEffects::makeScreenOrtho()
{
    esMatrix m;
    // Centred at (512,384) with the full 1024×768 extent, so the view spans 0 to 1024 by 0 to 768
    // whatever the real screen size.
    renderManager::makeOrthoAroundPoint(m, kScreenCentre, kScreenWidth, kScreenHeight);
    return m;
}

esMatrix basicGameEffects::makeViewOrtho(float width, float height)
{
    esMatrix m;
    // The same construction for any size, centred at its midpoint; 800×600 gives centre (400,300).
    renderManager::makeOrthoAroundPoint(m, glm::vec2(width / 2.f, height / 2.f), width, height);
    return m;
}

void basicGameEffects::useScreenProjection(renderBasicEntity* entity)
{
    // Camera off and own matrix on, so the entity is drawn in the fixed screen space rather than
    // world space.
    entity->useCamera = false;
    entity->ownMatrix = true;
    entity->matrix = makeScreenOrtho();
}

// A game made without a view (tests, batch tools) has no screen: size 0.
float basicGameEffects::getScreenWidth()
{
    renderManager* manager = getRenderManager();
    return manager ? manager->screenRect.width() : 0.f;
}

float basicGameEffects::getScreenHeight()
{
    renderManager* manager = getRenderManager();
    return manager ? manager->screenRect.height() : 0.f;
}

float basicGameEffects::fitHeight(float w, float h)
{
    const float sw = getScreenWidth();
    const float sh = getScreenHeight();
    // Landscape picture: the height that keeps its aspect at full screen width, capped at screen
    // height. On a 1024×768 screen a 2000×1000 picture gives 1024/2000*1000 = 512. Square and
    // portrait pictures take the full screen height.
    if (w > h)
        return std::min(sw / w * h, sh);
    return sh;
}

float basicGameEffects::fitWidth(float w, float h)
{
    const float sw = getScreenWidth();
    const float sh = getScreenHeight();
    // Portrait picture: the width at full screen height; a 500×1000 picture on 1024×768 gives
    // 768/1000*500 = 384.
    if (h > w)
        return sh / h * w;
    const float fittedHeight = fitHeight(w, h);
    // If the screen width over the fitted height differs from the picture's aspect by more than
    // 0.001, the width is derived from the fitted height. Example on 1024×768: 1100×1000 fits to
    // height 768, and 1.333 differs from 1.1, so the result is 768/1000*1100 = 844.8. A 2000×1000
    // picture fits to 512, and 1024/512 = 2 matches, so the result is 1024.
    if (std::fabs(sw / fittedHeight - w / h) > 0.001f)
        return fittedHeight / h * w;
    return sw;
}

// ---- Entities ---------------------------------------------------------------------

std::pair<renderBasicTextureEntity*, gameTextLabel>
basicGameEffects::makeIconWithLabel(const glm::vec2& position, const glm::vec2& labelOffset,
                                    textureObject* iconTexture, textureObject* fontTexture, float width, float height,
                                    float textScale)
{
    // Made with the plain program and drawn on render layer 2.
    auto icon = std::make_unique<renderBasicTextureEntity>(nullptr, getPlainProgram(), iconTexture);
    icon->width = width;
    icon->height = height;
    icon->position = position;
    icon->renderLayer = 2;
    // The render manager takes ownership; the pointer returned is the one addRenderEntity hands
    // back.
    auto* added = static_cast<renderBasicTextureEntity*>(getRenderManager()->addRenderEntity(std::move(icon)));
    gameTextLabel label = createTextLabel(fontTexture);
    // The label is positioned and scaled only when createTextLabel made an entity. An empty label
    // is still returned.
    if (label.entity) {
        label.setPosition(position + labelOffset);
        label.setScale(textScale);
    }
    return {added, label};
}

renderMergeTransitionTextureEntity* basicGameEffects::makeBanner(const std::string& textureName, float holdFrames,
                                                                 float scale, const glm::vec2& positionOffset)
{
    // The game looks this texture up quietly, so the miss is reported here.
    textureObject* texture = getGameTexture(textureName);
    if (!texture) {
        std::cout << "basicGame::makeBanner() - ERROR! No texture named " << textureName << "; no banner shown."
                  << std::endl;
        return nullptr;
    }
    auto banner = std::make_unique<renderMergeTransitionTextureEntity>(getPlainProgram(), texture);
    banner->renderLayer = 2;
    // Full screen width by 250 at scale 1. Scale 0.5 gives 512×125 with halfHeight 62.5.
    banner->width = kScreenWidth * scale;
    banner->height = 250.f * scale;
    banner->halfHeight = 125.f * scale;
    banner->centre = glm::vec2(512.f, 400.f) + positionOffset;
    const float y = banner->centre.y;
    // The merge is given the left and right screen edges at the banner centre's height, which is
    // (512,400) plus the offset.
    banner->startMerge(glm::vec2(0.f, y), glm::vec2(kScreenWidth, y), 5.f);
    banner->alphaStep = -0.2f;
    // Drawn in the fixed screen space, which is why the widths above use 1024.
    useScreenProjection(banner.get());
    banner->holdFrames = holdFrames;
    banner->frameCounter = 0.f;
    banner->setFollowUpTexture(texture, 0.3f, 0.7f);
    return static_cast<renderMergeTransitionTextureEntity*>(getRenderManager()->addRenderEntity(std::move(banner)));
}

// ---- Particle effects ---------------------------------------------------------------

particleEffectRequest basicGameEffects::makeEffectRequest(const glm::vec2& position)
{
    // Only the position and the two managers are set here; callers fill in the rest.
    particleEffectRequest request;
    request.position = position;
    request.bodies = getBodyManager();
    request.renders = getRenderManager();
    return request;
}

void basicGameEffects::spawnParticleEffect(const glm::vec2& position, textureObject* texture, int particleCount,
                                           bool screen, int renderLayer, float sizeMin, float sizeMax,
                                           float startBoxHalfSize, float lifeChange, float maxSpeed, float minSpeed,
                                           float angularVelocityMin, float angularVelocityMax, float sizeGrowth,
                                           float directionMin, float directionMax, bool useForces)
{
    particleEffectRequest request = makeEffectRequest(position);
    request.texture = texture;
    request.particleCount = particleCount;
    request.renderLayer = renderLayer;
    request.sizeMin = sizeMin;
    request.sizeMax = sizeMax;
    request.startBoxHalfSize = startBoxHalfSize;
    request.lifeChange = lifeChange;
    request.maxSpeed = maxSpeed;
    request.minSpeed = minSpeed;
    request.angularVelocityMin = angularVelocityMin;
    request.angularVelocityMax = angularVelocityMax;
    request.sizeGrowth = sizeGrowth;
    request.directionMin = directionMin;
    request.directionMax = directionMax;
    request.program = getPlainProgram();
    request.replacementProgram = getParticleDistortProgram();
    // Forces apply only when asked for; otherwise the request carries null.
    request.forces = useForces ? getForceManager() : nullptr;
    if (screen) {
        request.ownMatrix = true;
        request.matrix = makeScreenOrtho();
    }
    // Half of the effects spin fast the other way.
    if (stdRandomRange(0, 100) > 50) {
        request.angularVelocityMin = -850.f;
        request.angularVelocityMax = -720.f;
    }
    requestParticleEffect(request);
}

void basicGameEffects::spawnSmokeAndSparks(const glm::vec2& position, textureObject* firstTexture,
                                           textureObject* secondTexture, forceManager* secondForces, bool camera,
                                           float sizeMin, float sizeMax, int renderLayer, int firstCount,
                                           int secondCount)
{
    // Smoke uses the particle program and fixed motion values. Only the texture, sizes, count,
    // layer and camera flag come from the caller.
    particleEffectRequest smoke = makeEffectRequest(position);
    smoke.texture = firstTexture;
    smoke.program = getParticleProgram();
    smoke.replacementProgram = getParticleDistortProgram();
    smoke.angularVelocityMin = 10.f;
    smoke.angularVelocityMax = 20.f;
    smoke.startBoxHalfSize = 20.f;
    smoke.lifeChange = -0.005f;
    smoke.sizeGrowth = 0.006f;
    smoke.sizeMin = sizeMin;
    smoke.sizeMax = sizeMax;
    smoke.directionMin = 10.f;
    smoke.directionMax = 170.f;
    smoke.maxSpeed = 20.f;
    smoke.particleCount = firstCount;
    smoke.renderLayer = renderLayer;
    smoke.cameraFlag = camera;
    requestParticleEffect(smoke);
    // No sparks when secondCount is zero or less.
    if (secondCount <= 0)
        return;
    // Copied from the smoke request, so position, programs, spin, directions and camera flag carry
    // over. The sparks are smaller, faster and use secondForces.
    particleEffectRequest sparks = smoke;
    sparks.texture = secondTexture;
    sparks.forces = secondForces;
    sparks.sizeMin = 0.25f;
    sparks.sizeMax = 0.5f;
    sparks.sizeGrowth = 0.002f;
    sparks.maxSpeed = 100.f;
    sparks.particleCount = secondCount;
    requestParticleEffect(sparks);
}

std::pair<basicParticlesBody*, renderBasicEntity*> basicGameEffects::spawnBehaviourParticles(
    textureObject* texture, int count, bool screen, int renderLayer, float size, const glm::vec2& boxLow,
    const glm::vec2& boxHigh, forceManager* forces, particleSystemBaseAI* behaviour,
    const std::function<void(basicParticlesBody&)>& launch)
{
    // The behaviour is owned at once, so it is still freed if an early return happens before it
    // moves to the particle system.
    std::unique_ptr<particleSystemBaseAI> ownedBehaviour(behaviour);
    auto body = std::make_unique<basicParticlesBody>(0, count, boxLow, 0.f);
    body->setRandomParticleSizes(10, 0.5f, 1.f);
    body->setRandomParticlePositions(100, 100, boxLow, boxHigh);
    body->setRandomParticleSpins(50, 40.f, 200.f);
    body->setRandomParticleLives(100, 0.3f, 1.f);
    if (launch)
        launch(*body);
    particleSystem* system = body->getParticleSystem();
    // Ownership of the behaviour passes to the particle system.
    system->setBehaviour(ownedBehaviour.release());
    system->forceScale = 1.f;
    system->forces = forces;
    renderBasicEntity* entity = createParticlesEntity(body.get(), texture, size);
    // The body is still held by its unique_ptr here, so returning frees it and nothing has been
    // registered.
    if (!entity) {
        std::cout << "basicGame - ERROR! No particle entity could be made; the particles are not spawned."
                  << std::endl;
        return {nullptr, nullptr};
    }
    entity->renderLayer = renderLayer;
    if (screen)
        useScreenProjection(entity);
    // Released only after the entity exists, so a failure above leaves neither manager holding
    // anything.
    basicParticlesBody* added = body.release();
    // The body manager owns its bodies from here on.
    getBodyManager()->addBody(added);
    // The render manager takes the entity; the pointers returned are borrowed.
    getRenderManager()->addRenderEntity(std::unique_ptr<renderBasicEntity>(entity));
    return {added, entity};
}

std::pair<basicParticlesBody*, renderBasicEntity*> basicGameEffects::spawnWindParticles(textureObject* texture,
                                                                                        int count, bool screen,
                                                                                        int renderLayer, float size,
                                                                                        float strength)
{
    glm::vec2 low(0.f);
    glm::vec2 high(kScreenWidth, kScreenHeight);
    // World effects span the body manager's world bounds; screen effects span the fixed 1024×768
    // space.
    if (!screen) {
        low = getBodyManager()->worldMin;
        high = getBodyManager()->worldMax;
    }
    auto* wind = new particlesSystemWindNoiseAI(low, high, strength, 200.f, strength, 400.f, 5.f, -3.f);
    return spawnBehaviourParticles(texture, count, screen, renderLayer, size, low, high, getForceManager(), wind, {});
}

std::pair<basicParticlesBody*, renderBasicEntity*> basicGameEffects::spawnCentripetalParticles(
    textureObject* texture, int count, bool screen, int renderLayer, const glm::vec2& centre, float size,
    float strength, float maxSpeed, float minSpeed, float directionMin, float directionMax,
    const glm::vec2& lowOffset, const glm::vec2& highOffset)
{
    glm::vec2 low(0.f);
    glm::vec2 high(kScreenWidth, kScreenHeight);
    if (!screen) {
        // The offsets adjust only the world bounds; screen effects ignore them.
        low = getBodyManager()->worldMin + lowOffset;
        high = getBodyManager()->worldMax + highOffset;
    }
    const auto launch = centripetalLaunch(directionMin, directionMax, maxSpeed, minSpeed);
    return spawnBehaviourParticles(texture, count, screen, renderLayer, size, low, high, getForceManager(),
                                   new particleSystemCentripetalAI(centre, strength), launch);
}

std::pair<basicParticlesBody*, renderBasicEntity*> basicGameEffects::spawnCentripetalParticlesAround(
    textureObject* texture, int count, bool screen, int renderLayer, const glm::vec2& centre, float size,
    float strength, float maxSpeed, float minSpeed, float halfSize, float directionMin, float directionMax)
{
    const auto launch = centripetalLaunch(directionMin, directionMax, maxSpeed, minSpeed);
    // The start box is a square of side 2×halfSize around the centre, so centre (100,100) with
    // halfSize 20 gives (80,80) to (120,120). No force manager is passed.
    return spawnBehaviourParticles(texture, count, screen, renderLayer, size, centre - glm::vec2(halfSize),
                                   centre + glm::vec2(halfSize), nullptr,
                                   new particleSystemCentripetalAI(centre, strength), launch);
}

// ---- Physics contacts -------------------------------------------------------------------

bool basicGameEffects::contactMatches(const simBodyLink* first, const simBodyLink* second, int tagA, int tagB,
                                      bool sameKind)
{
    // Any missing link or owner means no match.
    if (!first || !second || !first->owner || !second->owner)
        return false;
    const baseBody* a = first->owner;
    const baseBody* b = second->owner;
    // sameKind true requires equal groups; false requires different ones.
    if ((a->group == b->group) != sameKind)
        return false;
    // Tags may match in either order, so contacts (A,B) and (B,A) both count.
    return (a->tag == tagA && b->tag == tagB) || (a->tag == tagB && b->tag == tagA);
}

// ---- Presentation objects -------------------------------------------------------------

void basicGameEffects::removeScoreToken(basicGameScoreToken* token)
{
    // An unlisted token is neither removed nor deleted.
    auto found = std::find(scoreTokens.begin(), scoreTokens.end(), token);
    if (found == scoreTokens.end())
        return;
    scoreTokens.erase(found);
    delete token;
}

void basicGameEffects::removeDescribePanel(basicDescribePanel* panel)
{
    // Removes every listing of the panel and then deletes it once. A panel that is not listed is
    // left untouched.
    const auto end = std::remove(describePanels.begin(), describePanels.end(), panel);
    if (end == describePanels.end())
        return;
    describePanels.erase(end, describePanels.end());
    delete panel;
}

void basicGameEffects::updatePresentation()
{
    // Tokens update before the displays that may collect and delete them.
    for (basicGameScoreToken* token : scoreTokens)
        token->update();
    // A display deletes the tokens it collects, so the token list is not walked here.
    for (basicGameTitleDisplay* display : titleDisplays)
        display->update();
    for (basicDescribePanel* panel : describePanels)
        panel->update();
}
