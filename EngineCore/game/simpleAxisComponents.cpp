/*
 * Builds and drives on-screen editing handles out of textured render entities. Each class creates
 * its entities in the game's render manager at layer 2, hands ownership to it, and keeps plain
 * pointers that every helper checks for null. On each update a gizmo first calls updateProperties,
 * then sizes its entities from the width and height properties plus any caller-set offsets, and
 * places them around the world position with the clamped alpha. The pick methods hit-test those
 * entities and return small integer codes, which callers pass back to the setters to grow the
 * matching handle. Destructors only flag entities, leaving their deletion to the render manager.
 */
#include "EngineCore/game/simpleAxisComponents.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderGeneralTrianglesEntity.h"
#include "EngineCore/render/renderManager.h"

extern "C" {
#include <lua.h>
}

#include <cmath>

// ---- simpleAxisBase -------------------------------------------------------------

simpleAxisBase::simpleAxisBase(const std::string& nameIn, basicGame* gameIn) : directibleGameProcessInterface(nameIn)
{
    game = gameIn;
    addFloatProperty("width", &propWidth);
    addFloatProperty("height", &propHeight);
    addFloatProperty("posX", &propPosX);
    addFloatProperty("posY", &propPosY);
    addFloatProperty("alpha", &propAlpha);
    addFloatProperty("angle", &propAngle);
}

// Runs the base process update before reading the property fields, then derives the cached values
// every placement uses; for example, an alpha of 1.4 becomes 1.
void simpleAxisBase::updateProperties()
{
    directibleGameProcessInterface::update();
    position = glm::vec2(propPosX, propPosY);
    worldPosition = getWorldPosition();
    clampedAlpha = clampFloat(propAlpha, 0.f, 1.f);
}

// Returns null when there is no game or render manager, so every entity pointer in this file may
// be null. The unique_ptr is moved into the render manager, and the returned pointer is cast back
// to the texture type it was built as.
renderBasicTextureEntity* simpleAxisBase::makeEntity(const std::string& textureName)
{
    if (!game || !game->getRenderManager())
        return nullptr;
    auto entity = std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(),
                                                             game->getGameTexture(textureName, false));
    entity->renderLayer = 2;
    return static_cast<renderBasicTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(entity)));
}

// Only marks the entity; it is not deleted here. Null is ignored, so optional entities can be
// passed without a check.
void simpleAxisBase::flagForRemoval(renderBasicEntity* entity)
{
    if (entity)
        entity->removeFlag = true;
}

// True calls bringRenderEntityToFront, false calls sendRenderEntityToBack; nothing happens without
// an entity, game or render manager.
void simpleAxisBase::moveInList(renderBasicEntity* entity, bool toFront)
{
    if (!entity || !game || !game->getRenderManager())
        return;
    if (toFront)
        game->getRenderManager()->bringRenderEntityToFront(entity);
    else
        game->getRenderManager()->sendRenderEntityToBack(entity);
}

// lua_setglobal pops the new table and stores it under className, so the stack is left as it was
// found.
void simpleAxisBase::declareClass(lua_State* state, const char* className)
{
    if (!state)
        return;
    // A class table without constructor, property or method.
    lua_newtable(state);
    lua_setglobal(state, className);
}

namespace {

void setSize(renderBasicTextureEntity* entity, float w, float h)
{
    if (!entity)
        return;
    entity->width = w;
    entity->height = h;
}

void place(renderBasicTextureEntity* entity, const glm::vec2& at, float alpha)
{
    if (!entity)
        return;
    entity->position = at;
    entity->alpha = alpha;
}

void setVisibleFlag(renderBasicEntity* entity, bool flag)
{
    if (entity)
        entity->visible = flag;
}

bool contains(renderBasicEntity* entity, float x, float y)
{
    return entity && entity->containsPoint(glm::vec2(x, y));
}

// The point lies in the ring's outer band: inside the ring's pick area and no
// nearer its centre than 0.4 of its width.
bool inRingBand(renderBasicTextureEntity* ring, float x, float y)
{
    // With a ring 100 wide centred at the origin, a point at (30, 0) inside the pick area is in
    // the band only if 30 >= 40, so it is rejected; a point at (45, 0) is accepted. Only the width
    // is used, not the height.
    if (!contains(ring, x, y))
        return false;
    return vec2Length(glm::vec2(x, y) - ring->position) >= 0.5f * 0.8f * ring->width;
}

} // namespace

// ---- simpleAxisArrowBase -------------------------------------------------------------

simpleAxisArrowBase::simpleAxisArrowBase(const std::string& nameIn, const std::string& firstArrowTexture,
                                         const std::string& secondArrowTexture, const std::string& ballTexture,
                                         float ballScaleIn, basicGame* gameIn)
    : simpleAxisBase(nameIn, gameIn), ballScale(ballScaleIn)
{
    // The three base entities are created in this order; any of them is null when makeEntity finds
    // no render manager.
    firstArrow = makeEntity(firstArrowTexture);
    secondArrow = makeEntity(secondArrowTexture);
    ball = makeEntity(ballTexture);
}

// The call is qualified, and in a destructor it would resolve to this class anyway, so only the
// four base entities are flagged here; derived destructors flag the entities they add.
simpleAxisArrowBase::~simpleAxisArrowBase()
{
    // The derived gizmos flag their own extra entities.
    for (renderBasicEntity* entity : simpleAxisArrowBase::ownedEntities())
        flagForRemoval(entity);
}

std::vector<renderBasicEntity*> simpleAxisArrowBase::ownedEntities() const
{
    // ring stays null until setCenterImage succeeds; the helpers that walk this list skip nulls.
    return {firstArrow, secondArrow, ball, ring};
}

void simpleAxisArrowBase::setVisible(bool flag)
{
    // The visible field is stored even when some or all entities are null.
    visible = flag;
    for (renderBasicEntity* entity : ownedEntities())
        setVisibleFlag(entity, flag);
}

void simpleAxisArrowBase::bringToFront(bool flag)
{
    for (renderBasicEntity* entity : ownedEntities())
        moveInList(entity, flag);
}

void simpleAxisArrowBase::setCenterImage(const std::string& textureName)
{
    // Only the first successful call creates the ring; later calls are ignored, even with another
    // texture.
    if (ring)
        return;
    ring = makeEntity(textureName);
    // A non-null ring means makeEntity found a game and a render manager, which the next line
    // dereferences again.
    if (ring && firstArrow)
        game->getRenderManager()->moveRenderEntityNextTo(ring, firstArrow, true);
}

int simpleAxisArrowBase::pickWithPriorities(renderBasicEntity* first, renderBasicEntity* second, float x,
                                            float y) const
{
    // Of the two handles the first wins where they overlap. Both handle checks are then
    // overridden: a point on the first handle that also lies in the ring band returns 4, and one
    // on the ball returns 3.
    int result = -1;
    if (contains(first, x, y))
        result = 1;
    else if (contains(second, x, y))
        result = 2;
    if (inRingBand(ring, x, y))
        return 4;
    if (contains(ball, x, y))
        return 3;
    return result;
}

// ---- simpleAxisMoveComponent -------------------------------------------------------------

simpleAxisMoveComponent::simpleAxisMoveComponent(const std::string& nameIn, const std::string& firstArrowTexture,
                                                 const std::string& secondArrowTexture,
                                                 const std::string& ballTexture, basicGame* gameIn)
    : simpleAxisArrowBase(nameIn, firstArrowTexture, secondArrowTexture, ballTexture, 0.5f, gameIn)
{
}

simpleAxisMoveComponent::~simpleAxisMoveComponent()
{
    // extra is created only by the move-and-scale constructor and is null otherwise. The base
    // destructor flags the four shared entities after this one.
    flagForRemoval(extra);
}

void simpleAxisMoveComponent::update()
{
    updateProperties();
    const float w = propWidth;
    const float h = propHeight;
    const float b = ballScale;
    const float t = arrowThickness;
    // With w = h = 100, the ball scale of 0.5, thickness 0.3 and zero offsets, this gives a 30×60
    // first arrow, a 60×30 second arrow, a 50×50 ball and a 300×300 ring. An offset of 10 on the
    // first arrow makes it 40×70.
    setSize(firstArrow, t * w + firstOffset, 0.6f * h + firstOffset);
    setSize(secondArrow, 0.6f * h + secondOffset, t * w + secondOffset);
    setSize(ball, b * w + centreOffset, b * h + centreOffset);
    setSize(ring, 6.f * b * w + centreOffset, 6.f * b * h + centreOffset);
    place(ball, worldPosition, clampedAlpha);
    place(ring, worldPosition, clampedAlpha);
    if (ring)
        ring->angle = propAngle;
    // Sizing comes first so that this offset reads the new size: for the 30×60 first arrow the
    // arrow sits at P + (0, 30).
    if (firstArrow)
        place(firstArrow, worldPosition + glm::vec2(0.f, firstArrow->width), clampedAlpha);
    if (secondArrow)
        place(secondArrow, worldPosition + glm::vec2(secondArrow->height, 0.f), clampedAlpha);
}

int simpleAxisMoveComponent::pickHandle(float x, float y)
{
    return pickWithPriorities(firstArrow, secondArrow, x, y);
}

void simpleAxisMoveComponent::setAxisValue(int code, float value)
{
    // Codes 3 and 4 share centreOffset, so the ball and the ring grow together; any other code
    // changes nothing.
    switch (code) {
    case 1:
        firstOffset = value;
        break;
    case 2:
        secondOffset = value;
        break;
    case 3:
    case 4:
        centreOffset = value;
        break;
    default:
        break;
    }
}

void simpleAxisMoveComponent::resetAxisValues()
{
    // Clears only the three drag offsets; ball scale and thickness keep their values.
    firstOffset = secondOffset = centreOffset = 0.f;
}

void simpleAxisMoveComponent::declareToScript(lua_State* state)
{
    declareClass(state, "simpleAxisMoveComponent");
}

// ---- simpleAxisMoveScaleComponent ------------------------------------------------------------

const std::array<glm::vec2, 9> simpleAxisMoveScaleComponent::kCircleGrid = {
    glm::vec2(-1.f, 1.f), glm::vec2(0.f, 1.f),  glm::vec2(1.f, 1.f),  glm::vec2(-1.f, 0.f), glm::vec2(0.f, 0.f),
    glm::vec2(1.f, 0.f),  glm::vec2(-1.f, -1.f), glm::vec2(0.f, -1.f), glm::vec2(1.f, -1.f)};

// Registers seven more properties. Without a game or render manager it returns early, leaving
// circle and extra null.
simpleAxisMoveScaleComponent::simpleAxisMoveScaleComponent(const std::string& nameIn,
                                                           const std::string& firstArrowTexture,
                                                           const std::string& secondArrowTexture,
                                                           const std::string& ballTexture,
                                                           const std::string& circleTexture, basicGame* gameIn)
    : simpleAxisMoveComponent(nameIn, firstArrowTexture, secondArrowTexture, ballTexture, gameIn)
{
    addFloatProperty("circle_width", &circleWidth);
    addFloatProperty("circle_height", &circleHeight);
    addFloatProperty("circle_scale_left", &circleScaleLeft);
    addFloatProperty("circle_scale_right", &circleScaleRight);
    addFloatProperty("circle_scale_top", &circleScaleTop);
    addFloatProperty("circle_scale_bottom", &circleScaleBottom);
    addFloatProperty("ground_y", &groundY);
    if (!game || !game->getRenderManager())
        return;
    auto mesh = std::make_unique<renderGeneralTrianglesEntity>(game->getPlainProgram(),
                                                               game->getGameTexture(circleTexture, false));
    mesh->renderLayer = 2;
    // The counts match the arrays below: nine grid points and eight triangles, which take 24
    // indices.
    mesh->allocate(9, 8);
    std::vector<glm::vec2> points(kCircleGrid.begin(), kCircleGrid.end());
    std::vector<glm::vec2> uvs;
    // Maps grid coordinates from -1..1 to texture coordinates 0..1: (-1, 1) gives (0, 1) and the
    // centre (0, 0) gives (0.5, 0.5).
    for (const glm::vec2& g : kCircleGrid)
        uvs.emplace_back(g.x / 2.f + 0.5f, g.y / 2.f + 0.5f);
    // Two triangles for each of the four grid cells; the top-left cell of points 0, 1, 3 and 4
    // becomes (0,3,4) and (4,1,0).
    const std::vector<int> triangles = {0, 3, 4, 4, 1, 0, 1, 4, 5, 5, 2, 1, 3, 6, 7, 7, 4, 3, 4, 7, 8, 8, 5, 4};
    mesh->setMesh(points, triangles, uvs, false);
    circle = static_cast<renderGeneralTrianglesEntity*>(game->getRenderManager()->addRenderEntity(std::move(mesh)));
    extra = makeEntity(circleTexture);
    if (extra) {
        // The line starts hidden; update sets its visibility again on every call.
        extra->width = 300.f;
        extra->height = 0.2f;
        extra->visible = false;
    }
}

simpleAxisMoveScaleComponent::~simpleAxisMoveScaleComponent()
{
    // Runs before the move destructor, which flags extra, and the base destructor, which flags the
    // four shared entities.
    flagForRemoval(circle);
}

void simpleAxisMoveScaleComponent::update()
{
    // Runs the move update first so that worldPosition is current before the circle uses it.
    simpleAxisMoveComponent::update();
    if (circle) {
        for (size_t i = 0; i < kCircleGrid.size(); ++i) {
            const glm::vec2 g = kCircleGrid[i];
            // Points with a negative x take the left scale and all others the right; the centre
            // column has x 0, so its scale does not matter. With P = (10, 10), circleWidth 50,
            // circleHeight 40, left scale 2 and top scale 1, point 0 at (-1, 1) lands at (-90,
            // 50).
            const float sx = g.x < 0.f ? circleScaleLeft : circleScaleRight;
            const float sy = g.y < 0.f ? circleScaleBottom : circleScaleTop;
            const glm::vec2 p = worldPosition + glm::vec2(sx * circleWidth * g.x, sy * circleHeight * g.y);
            circle->setPointPosition(static_cast<int>(i), p.x, p.y);
        }
    }
    if (extra) {
        extra->visible = gizmoVisible && showGround;
        // The position is absolute, so the line does not follow the gizmo's world position.
        extra->position = glm::vec2(0.f, groundY);
    }
}

void simpleAxisMoveScaleComponent::setVisible(bool flag)
{
    // extra is not in ownedEntities, so the base call leaves it alone; update derives its
    // visibility from this flag and showGround.
    gizmoVisible = flag;
    simpleAxisMoveComponent::setVisible(flag);
}

std::vector<renderBasicEntity*> simpleAxisMoveScaleComponent::ownedEntities() const
{
    // The order here is the order bringToFront applies to the entities.
    std::vector<renderBasicEntity*> list{circle};
    for (renderBasicEntity* entity : simpleAxisMoveComponent::ownedEntities())
        list.push_back(entity);
    return list;
}

// ---- simpleAxisScaleComponent ------------------------------------------------------------

simpleAxisScaleComponent::simpleAxisScaleComponent(const std::string& nameIn, const std::string& firstArrowTexture,
                                                   const std::string& secondArrowTexture,
                                                   const std::string& ballTexture, basicGame* gameIn)
    : simpleAxisArrowBase(nameIn, firstArrowTexture, secondArrowTexture, ballTexture, 0.35f, gameIn)
{
    // Both end handles use the ball texture and are created after the three base entities.
    firstEnd = makeEntity(ballTexture);
    secondEnd = makeEntity(ballTexture);
}

simpleAxisScaleComponent::~simpleAxisScaleComponent()
{
    // The base destructor calls its own ownedEntities, not this override, so the end handles must
    // be flagged here.
    flagForRemoval(firstEnd);
    flagForRemoval(secondEnd);
}

std::vector<renderBasicEntity*> simpleAxisScaleComponent::ownedEntities() const
{
    return {firstArrow, secondArrow, ball, firstEnd, secondEnd, ring};
}

void simpleAxisScaleComponent::update()
{
    // With w = h = 100, the ball scale of 0.35, thickness 0.3 and zero offsets, the first arrow is
    // 30×100, the second 100×30, the ball and both ends 35×35, and the ring 280×280. A first
    // offset of 10 gives a 40×101 first arrow and a 45×45 first end.
    updateProperties();
    const float w = propWidth;
    const float h = propHeight;
    const float b = ballScale;
    const float t = arrowThickness;
    // Both arrow lengths follow "height".
    setSize(firstArrow, t * w + firstOffset, h + 0.1f * firstOffset + firstExtension);
    setSize(secondArrow, h + 0.1f * secondOffset + secondExtension, t * w + secondOffset);
    setSize(ball, b * w + centreOffset, b * h + centreOffset);
    setSize(firstEnd, b * w + firstOffset, b * h + firstOffset);
    setSize(secondEnd, b * w + secondOffset, b * h + secondOffset);
    setSize(ring, 8.f * b * w + centreOffset, 8.f * b * h + centreOffset);
    const glm::vec2 p = worldPosition;
    place(ball, p, clampedAlpha);
    if (firstArrow) {
        // The arrow is centred half its length from P and its end handle a full length away; with
        // length 100 these are P + (0, 50) and P + (0, 100). An extension lengthens the arrow and
        // pushes the end handle out.
        const float half = firstArrow->height / 2.f;
        place(firstArrow, p + glm::vec2(0.f, half), clampedAlpha);
        place(firstEnd, p + glm::vec2(0.f, 2.f * half), clampedAlpha);
    }
    if (secondArrow) {
        const float half = secondArrow->width / 2.f;
        place(secondArrow, p + glm::vec2(half, 0.f), clampedAlpha);
        place(secondEnd, p + glm::vec2(2.f * half, 0.f), clampedAlpha);
    }
    place(ring, p, clampedAlpha);
    if (ring)
        ring->angle = propAngle;
}

int simpleAxisScaleComponent::pickAxis(float x, float y)
{
    // Unlike the move gizmo, the hit handles here are the end handles, not the arrows.
    return pickWithPriorities(firstEnd, secondEnd, x, y);
}

void simpleAxisScaleComponent::setAxisOffset(int code, float value)
{
    // Codes other than 1 to 3 change nothing.
    if (code == 1)
        firstOffset = value;
    else if (code == 2)
        secondOffset = value;
    else if (code == 3)
        centreOffset = value;
}

void simpleAxisScaleComponent::resetAxisOffsets()
{
    firstOffset = secondOffset = centreOffset = 0.f;
}

void simpleAxisScaleComponent::setAxisExtension(int code, float value)
{
    // Code 4 writes centreOffset rather than an extension, so resetAxisExtensions leaves it set;
    // resetAxisOffsets clears it.
    if (code == 1)
        firstExtension = value;
    else if (code == 2)
        secondExtension = value;
    else if (code == 4)
        centreOffset = value;
}

void simpleAxisScaleComponent::resetAxisExtensions()
{
    firstExtension = secondExtension = 0.f;
}

void simpleAxisScaleComponent::declareToScript(lua_State* state)
{
    declareClass(state, "simpleAxisScaleComponent");
}

// ---- simpleAxisRotateComponent ------------------------------------------------------------

simpleAxisRotateComponent::simpleAxisRotateComponent(const std::string& nameIn, const std::string& ringTexture,
                                                     basicGame* gameIn)
    : simpleAxisBase(nameIn, gameIn)
{
    ring = makeEntity(ringTexture);
}

simpleAxisRotateComponent::~simpleAxisRotateComponent()
{
    flagForRemoval(ring);
}

void simpleAxisRotateComponent::update()
{
    updateProperties();
    // A sizeOffset of 10 on a 100×100 ring gives 110×110.
    setSize(ring, propWidth + sizeOffset, propHeight + sizeOffset);
    place(ring, worldPosition, clampedAlpha);
    if (ring)
        ring->angle = propAngle;
}

void simpleAxisRotateComponent::setVisible(bool flag)
{
    visible = flag;
    setVisibleFlag(ring, flag);
}

void simpleAxisRotateComponent::bringToFront(bool flag)
{
    moveInList(ring, flag);
}

bool simpleAxisRotateComponent::hitTest(float x, float y)
{
    // Tests the ring's whole pick area, unlike the band test that the arrow gizmos use.
    return contains(ring, x, y);
}

void simpleAxisRotateComponent::declareToScript(lua_State* state)
{
    declareClass(state, "simpleAxisRotateComponent");
}
