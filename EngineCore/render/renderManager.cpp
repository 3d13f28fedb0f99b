/*
 * Implements the entity lists, shader program loading, the 2D camera and the scissor boxes of
 * renderManager. Entities are held as unique_ptr in three lists. The main list is drawn front to
 * back in order. The second list is only visited by dead-entity removal and destruction. The
 * pending list collects entities added while a pass runs, and flushPendingEntities appends them to
 * the main list. The constructor builds the blur buffers and fills the program fields from a
 * table. The camera keeps cameraView, a world-unit rectangle that can be clamped into worldLimits
 * and mapped to and from screenRect pixels. Entities refer to scissor boxes by the index that
 * addScissorBox returns.
 */
#include "EngineCore/render/renderManager.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/render/renderPhysicsLink.h"
#include "platform/image/platformFiles.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
// One table row: a pointer to a renderManager member, so the constructor loop can store each
// loaded program straight into its own field.
struct programResource {
    shaderProgram* renderManager::*field;
    const char* vertexName;
    const char* fragmentName;
    const char* tagName;
};

// The manager's own programs, loaded in this order.
const programResource kManagerPrograms[] = {
    {&renderManager::horizontalBlurProgram, "blur_vshader", "blur_horizontal_fshader",
     "RenderManager_Horizontal_Blur_Shader"},
    {&renderManager::verticalBlurProgram, "blur_vshader", "blur_vertical_fshader",
     "RenderManager_Vertical_Blur_Shader"},
    {&renderManager::baseTextureProgram, "base_texture_vshader", "base_texture_fshader",
     "RenderManager_Base_Texture_Shader"},
    {&renderManager::brightnessCutoffProgram, "base_texture_colour_vary_vshader", "brightness_cutoff_fshader",
     "RenderManager_Brightness_Cutoff_Shader"},
    {&renderManager::eraseProgram, "base_texture_colour_vary_vshader", "erase_fshader",
     "RenderManager_Erase_Shader"},
};

using entityList = std::vector<std::unique_ptr<renderBasicEntity>>;

// Searches by raw pointer identity in linear time and answers end() when the entity is not in the
// list.
entityList::iterator findEntity(entityList& list, const renderBasicEntity* entity)
{
    return std::find_if(list.begin(), list.end(),
                        [entity](const std::unique_ptr<renderBasicEntity>& e) { return e.get() == entity; });
}

// Resets every entity from front to back before emptying the list, so destructors run in list
// order.
void deleteInOrder(entityList& list)
{
    for (auto& entity : list)
        entity.reset();
    list.clear();
}

// Erase-remove keeps the survivors in their relative order and also drops empty slots.
void removeFlagged(entityList& list)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<renderBasicEntity>& e) { return !e || e->removeFlag; }),
               list.end());
}
} // namespace

renderManager::renderManager(const renderRect& screen, const renderRect& view, const renderRect& world)
    : screenRect(screen), cameraView(view), worldLimits(world)
{
    weaponRenders = std::make_unique<weaponRenderManager>();
    shaders = std::make_unique<shaderManager>();
    matrixLoadIdentity(cameraMatrix);
    matrixLoadIdentity(perspectiveMatrix);
    // Remembers the bound framebuffer so that building the blur buffers leaves the caller's
    // binding as it was.
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    createOffscreenBuffers();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(current));
    for (const programResource& resource : kManagerPrograms) {
        shaderProgram* program = loadShaderProgramFromFiles(resource.vertexName, resource.fragmentName);
        // A failed load leaves the field null; drawTexturedQuad then draws nothing for that
        // program.
        if (program)
            program->tagName = resource.tagName;
        this->*resource.field = program;
    }
    depthTestEnabled = true;
}

renderManager::~renderManager()
{
    // The entity lists are emptied first, while the weapon renders and the shader manager still
    // exist.
    deleteInOrder(entities);
    deleteInOrder(secondEntities);
    deleteInOrder(pendingEntities);
    weaponRenders.reset();
    shaders.reset();
    std::cout << "renderManager::~renderManager() - Freeing offscreen buffers." << std::endl;
    offscreen[0].release();
    offscreen[1].release();
    if (lowQualityBuffer.isCreated()) {
        std::cout << "renderManager::~renderManager() - Freeing low quality buffers." << std::endl;
        lowQualityBuffer.release();
    }
}

// ---- Entity list ------------------------------------------------------------

renderBasicEntity* renderManager::addRenderEntity(std::unique_ptr<renderBasicEntity> entity, bool toPending)
{
    // A null entity adds nothing and answers null.
    if (!entity)
        return nullptr;
    // The back-pointer is set before ownership moves into the list.
    entity->manager = this;
    entityList& list = toPending ? pendingEntities : entities;
    list.push_back(std::move(entity));
    // The pointer stays valid for as long as the list owns the entity, even after the vector
    // reallocates.
    return list.back().get();
}

renderBasicEntity* renderManager::addSecondEntity(std::unique_ptr<renderBasicEntity> entity)
{
    if (!entity)
        return nullptr;
    entity->manager = this;
    secondEntities.push_back(std::move(entity));
    return secondEntities.back().get();
}

void renderManager::removeRenderEntity(renderBasicEntity* entity)
{
    auto it = findEntity(entities, entity);
    if (it != entities.end())
        entities.erase(it);
}

void renderManager::removeDeadEntities()
{
    removeFlagged(entities);
    removeFlagged(secondEntities);
}

void renderManager::clearRenderEntities()
{
    deleteInOrder(entities);
}

bool renderManager::hasRenderEntity(const renderBasicEntity* entity) const
{
    return std::any_of(entities.begin(), entities.end(),
                       [entity](const std::unique_ptr<renderBasicEntity>& e) { return e.get() == entity; });
}

void renderManager::sendRenderEntityToBack(renderBasicEntity* entity)
{
    auto it = findEntity(entities, entity);
    if (it == entities.end())
        return;
    // Rotating [begin, it, it+1) moves the element to index 0 and shifts the earlier ones up by
    // one: [A, B, C] with C gives [C, A, B]. It is then drawn first, beneath the others.
    std::rotate(entities.begin(), it, it + 1);
}

void renderManager::bringRenderEntityToFront(renderBasicEntity* entity)
{
    auto it = findEntity(entities, entity);
    if (it == entities.end())
        return;
    // Moves the element to the end so it is drawn last: [A, B, C] with A gives [B, C, A].
    std::rotate(it, it + 1, entities.end());
}

renderBasicEntity* renderManager::insertRenderEntityNextTo(std::unique_ptr<renderBasicEntity> entity,
                                                           const renderBasicEntity* reference, bool before)
{
    if (!entity)
        return nullptr;
    auto it = findEntity(entities, reference);
    // Returning here lets the by-value unique_ptr go out of scope, which deletes the entity.
    if (it == entities.end())
        return nullptr;
    entity->manager = this;
    // "After" means inserting before the reference's successor, which is end() when the reference
    // is last.
    if (!before)
        ++it;
    return entities.insert(it, std::move(entity))->get();
}

void renderManager::moveRenderEntityNextTo(renderBasicEntity* entity, const renderBasicEntity* reference,
                                           bool before)
{
    // Unlinking first with an absent reference would drop the entity on the
    // floor: check both before touching the list.
    if (entity == reference)
        return;
    auto it = findEntity(entities, entity);
    if (it == entities.end() || findEntity(entities, reference) == entities.end())
        return;
    // Erasing the entity keeps the reference in the list because the two differ.
    // insertRenderEntityNextTo searches again, since iterators taken before the erase are no
    // longer valid.
    std::unique_ptr<renderBasicEntity> moving = std::move(*it);
    entities.erase(it);
    insertRenderEntityNextTo(std::move(moving), reference, before);
}

void renderManager::flushPendingEntities()
{
    // Pending entities keep the order in which they were added and go after every existing entity.
    for (auto& entity : pendingEntities)
        entities.push_back(std::move(entity));
    pendingEntities.clear();
}

void renderManager::printNumObjects() const
{
    std::cout << "renderManager() - Number of objects: " << entities.size() << std::endl;
}

// ---- Programs -------------------------------------------------------------------

shaderProgram* renderManager::loadShaderProgramFromFiles(const std::string& vertexName,
                                                         const std::string& fragmentName)
{
    // Shader texts live in the resources' "shaders" folder.
    const std::string vertexPath = getResourcePathString("shaders/" + vertexName, "vsh");
    const std::string fragmentPath = getResourcePathString("shaders/" + fragmentName, "fsh");
    // An empty path means the resource was not found. An empty file text counts as a failure too.
    const std::string vertexText = vertexPath.empty() ? std::string() : readFileToString(vertexPath);
    if (vertexText.empty()) {
        std::cout << "renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load vertex shader: "
                  << vertexPath << std::endl;
        return nullptr;
    }
    const std::string fragmentText = fragmentPath.empty() ? std::string() : readFileToString(fragmentPath);
    if (fragmentText.empty()) {
        std::cout << "renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load fragment shader "
                  << fragmentPath << std::endl;
        return nullptr;
    }
    // The program is only registered with the shader manager here. drawEntities and the blur
    // passes build it through buildAllIfNeeded before it is used.
    return shaders->addProgram(vertexText, fragmentText);
}

// ---- Camera -----------------------------------------------------------------------

void renderManager::setCameraView(const glm::vec2& centre, float width, float height)
{
    // Example: centre (10, 5), width 4, height 2 gives x 8..12 and y 4..6.
    cameraView.x0 = centre.x - width * 0.5f;
    cameraView.x1 = centre.x + width * 0.5f;
    cameraView.y0 = centre.y - height * 0.5f;
    cameraView.y1 = centre.y + height * 0.5f;
}

void renderManager::setCameraViewClamped(const glm::vec2& centre, float width, float height)
{
    // If either side is too small, both sides take the minimum size. Example: minimum (16, 9) with
    // a request of (20, 5) becomes (16, 9), so the result keeps the minimum's proportions rather
    // than the request's.
    if (width < minViewSize.x || height < minViewSize.y) {
        width = minViewSize.x;
        height = minViewSize.y;
    }
    setCameraView(centre, width, height);
    clampCameraToWorld();
}

void renderManager::centerCameraOnBody(const baseBody* body, float width, float height)
{
    if (!body)
        return;
    if (!physicsLink) {
        // Before the first pass there is no physics world to ask: the request
        // waits for the link.
        pendingCameraBody = body;
        pendingCameraSize = glm::vec2(width, height);
        return;
    }
    // The pending request is used up once a link exists, even when the body turns out to be
    // removed.
    pendingCameraBody = nullptr;
    if (physicsLink->isBodyRemoved(body))
        return;
    setCameraView(physicsLink->getBodyCenter(body), width, height);
    clampCameraToWorld();
}

void renderManager::setPhysicsLink(renderPhysicsLink* physics)
{
    physicsLink = physics;
    // Replays a camera request that was made before any link existed.
    if (physicsLink && pendingCameraBody)
        centerCameraOnBody(pendingCameraBody, pendingCameraSize.x, pendingCameraSize.y);
}

void renderManager::clampCameraToWorld()
{
    // Each test shifts the view without resizing it. When the view is wider than the world, the
    // high-edge test runs last and wins. Example: world x 0..10 and view -1..11: +1 gives 0..12,
    // then -2 gives -2..10.
    if (cameraView.x0 < worldLimits.x0) {
        const float d = worldLimits.x0 - cameraView.x0;
        cameraView.x0 += d;
        cameraView.x1 += d;
    }
    if (cameraView.x1 > worldLimits.x1) {
        const float d = cameraView.x1 - worldLimits.x1;
        cameraView.x0 -= d;
        cameraView.x1 -= d;
    }
    if (cameraView.y0 < worldLimits.y0) {
        const float d = worldLimits.y0 - cameraView.y0;
        cameraView.y0 += d;
        cameraView.y1 += d;
    }
    if (cameraView.y1 > worldLimits.y1) {
        const float d = cameraView.y1 - worldLimits.y1;
        cameraView.y0 -= d;
        cameraView.y1 -= d;
    }
}

void renderManager::resetCameraToWorld()
{
    cameraView = worldLimits;
}

namespace {
// Width over height of the minimum view; the current view's when no minimum is set.
float zoomAspect(const glm::vec2& minViewSize, const renderRect& view)
{
    // Example: a minimum of (16, 9) gives 1.777…; with no minimum, a 40 x 20 view gives 2. A view
    // with no area falls back to 1.
    if (minViewSize.x > 0.f && minViewSize.y > 0.f)
        return minViewSize.x / minViewSize.y;
    if (view.width() > 0.f && view.height() > 0.f)
        return view.width() / view.height();
    return 1.f;
}
} // namespace

void renderManager::zoomCameraByWidth(float width)
{
    const float aspect = zoomAspect(minViewSize, cameraView);
    // The width is raised to the minimum and then capped at the world width; the cap wins when the
    // minimum exceeds the world. Example: minimum 4, world 100, request 2 gives width 4 and height
    // 4 / aspect. The centre is kept and the view is not clamped.
    const float newWidth = std::min(worldLimits.width(), std::max(minViewSize.x, width));
    setCameraView(getCameraCenter(), newWidth, newWidth / aspect);
}

void renderManager::zoomCameraByHeight(float height)
{
    const float aspect = zoomAspect(minViewSize, cameraView);
    const float newHeight = std::min(worldLimits.height(), std::max(minViewSize.y, height));
    setCameraView(getCameraCenter(), aspect * newHeight, newHeight);
}

glm::vec2 renderManager::getCameraCenter() const
{
    return glm::vec2((cameraView.x0 + cameraView.x1) * 0.5f, (cameraView.y0 + cameraView.y1) * 0.5f);
}

bool renderManager::isBoxInView(float x0, float y0, float x1, float y1) const
{
    const double boxW = static_cast<double>(x1) - x0;
    const double boxH = static_cast<double>(y1) - y0;
    const double viewW = static_cast<double>(cameraView.x1) - cameraView.x0;
    const double viewH = static_cast<double>(cameraView.y1) - cameraView.y0;
    // Compares doubled distances between centres with the sums of the sizes, in double precision.
    // Example: view 0..10 and box 10..12 give 2 + 10 = 12 against |22 - 10| = 12. Since 12 > 12 is
    // false, touching edges do not count.
    const double dx = std::fabs((static_cast<double>(x0) + x1) - (static_cast<double>(cameraView.x0) + cameraView.x1));
    const double dy = std::fabs((static_cast<double>(y0) + y1) - (static_cast<double>(cameraView.y0) + cameraView.y1));
    return boxW + viewW > dx && boxH + viewH > dy;
}

glm::vec2 renderManager::worldToScreen(const glm::vec2& point) const
{
    return worldToScreenSized(point, screenRect.width(), screenRect.height());
}

glm::vec2 renderManager::worldToScreenSized(const glm::vec2& point, float width, float height) const
{
    // Example: view x 0..40 on an 800-pixel screen maps world x 20 to 400.
    return glm::vec2((point.x - cameraView.x0) / cameraView.width() * width,
                     (point.y - cameraView.y0) / cameraView.height() * height);
}

glm::vec2 renderManager::screenToWorld(const glm::vec2& point) const
{
    return screenToWorldSized(point, screenRect.width(), screenRect.height());
}

glm::vec2 renderManager::screenToWorldSized(const glm::vec2& point, float width, float height) const
{
    // Subtracts the screen's low corner, then scales by view size over pixel size. Example: screen
    // 0..800 and view 0..40 map pixel 400 to world 20.
    return glm::vec2((point.x - screenRect.x0) / width * cameraView.width() + cameraView.x0,
                     (point.y - screenRect.y0) / height * cameraView.height() + cameraView.y0);
}

void renderManager::makeOrthoAroundPoint(esMatrix& matrix, const glm::vec2& centre, float width, float height)
{
    matrixLoadIdentity(matrix);
    matrixOrtho(matrix, centre.x - width * 0.5f, centre.x + width * 0.5f, centre.y - height * 0.5f,
                centre.y + height * 0.5f, -1.f, 1.f);
}

void renderManager::setCameraScreenOffset(float x, float y)
{
    screenOffset = glm::vec2(x, y);
}

void renderManager::applyScreenViewport()
{
    // Uses the bare screen rectangle; the screen offset is not applied here.
    glViewport(static_cast<GLint>(screenRect.x0), static_cast<GLint>(screenRect.y0),
               static_cast<GLsizei>(screenRect.x1 - screenRect.x0), static_cast<GLsizei>(screenRect.y1 - screenRect.y0));
}

// ---- Scissor boxes -------------------------------------------------------------------

int renderManager::addScissorBox(const glm::vec2& low, const glm::vec2& high)
{
    scissorBoxes.push_back({low.x, low.y, high.x, high.y});
    // The index is the box's position. After clearScissorBoxes, old indices fall out of range and
    // applyScissorBox disables the test for them.
    return static_cast<int>(scissorBoxes.size()) - 1;
}

void renderManager::clearScissorBoxes()
{
    scissorBoxes.clear();
}

void renderManager::applyScissorBox(int index)
{
    if (index < 0 || index >= static_cast<int>(scissorBoxes.size())) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const renderRect& box = scissorBoxes[static_cast<size_t>(index)];
    glEnable(GL_SCISSOR_TEST);
    // Box corners are truncated to whole pixels; width and height are taken as high minus low.
    glScissor(static_cast<GLint>(box.x0), static_cast<GLint>(box.y0), static_cast<GLsizei>(box.x1 - box.x0),
              static_cast<GLsizei>(box.y1 - box.y0));
}

void renderManager::disableScissor()
{
    glDisable(GL_SCISSOR_TEST);
}
