/*
 * Draws a renderManager frame and keeps an effect clock shared by all views. drawPass updates the
 * entities, then draws either through the low-quality buffer or straight into the target, in layer
 * order 1, 0 and 2. With glow on, glow and post2 entities are also drawn into the two small blur
 * buffers, blurred back and forth, and laid over the target. drawEntities sets the GL state,
 * builds the camera, perspective and pixel matrices, hands each entity its matrix and dispatches
 * on the pass kind. The passes share screenOffset, passViewport and the framebuffer binding. Each
 * pass restores these before it returns, and drawPass ends with the target bound and the pending
 * entities flushed.
 */
#include "EngineCore/render/renderManager.h"

#include "EngineCore/render/renderPhysicsLink.h"

#include <atomic>
#include <iostream>

namespace {
// One clock for the whole process, shared by every view's render thread.
std::atomic<float> effectClock{0.f};

// Used for the perspective matrix when the camera view has no area.
const float kFallbackAspect = 1.3333334f;
} // namespace

float advanceEffectClock()
{
    float current = effectClock.load();
    // On failure, compare_exchange_weak reloads current, so the loop retries until this call's
    // +0.1 is stored. Concurrent calls therefore each add exactly once.
    while (!effectClock.compare_exchange_weak(current, current + 0.1f)) {
    }
    return current + 0.1f;
}

float getEffectClock()
{
    return effectClock.load();
}

void renderManager::createOffscreenBuffers(int size)
{
    offscreenWidth = size;
    offscreenHeight = size;
    // Counts only the buffers built by this call.
    offscreenCount = 0;
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    for (int i = 0; i < 2; ++i) {
        if (offscreen[i].create(offscreenWidth, offscreenHeight, static_cast<GLuint>(current))) {
            std::cout << "renderManager::createOffscreenBuffers() - Created offscreen frame buffer " << i << "."
                      << std::endl;
            ++offscreenCount;
        } else {
            std::cout << "renderManager::createOffscreenBuffers() - WARNING! Could not create offscreen frame buffer "
                      << i << " !" << std::endl;
        }
    }
}

bool renderManager::createLowQualityBuffer(int width, int height)
{
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    // The caller's framebuffer binding is read and passed along.
    if (lowQualityBuffer.create(width, height, static_cast<GLuint>(current))) {
        std::cout << "renderManager::setUseLowQualityRender() - Created offscreen low-quality frame buffer."
                  << std::endl;
        return true;
    }
    std::cout << "renderManager::setUseLowQualityRender() - WARNING! Could not create offscreen low-quality frame "
                 "buffer!"
              << std::endl;
    // drawPass tests isComplete, so a failed buffer only makes frames skip the low-quality path.
    return false;
}

void renderManager::setUseLowQualityRender(bool flag)
{
    useLowQuality = flag;
    // Built once, at 512 x 384, the first time the mode is turned on. Turning it off keeps the
    // buffer.
    if (flag && !lowQualityBuffer.isCreated())
        createLowQualityBuffer(512, 384);
}

bool renderManager::blurBuffersUsable() const
{
    // Both buffers must be complete; offscreenCount is not consulted.
    return offscreen[0].isComplete() && offscreen[1].isComplete();
}

void renderManager::prepareEntities(renderPhysicsLink* physics)
{
    setPhysicsLink(physics);
    // Indexing rereads the size on each step, so entities appended during an update are updated
    // too, and no iterator goes stale if the vector reallocates.
    for (size_t i = 0; i < entities.size(); ++i)
        entities[i]->update(this);
    // Weapons update after every entity has updated.
    if (physicsLink)
        physicsLink->updateWeapons(*this);
}

void renderManager::drawPass(renderPhysicsLink* physics, GLuint target)
{
    // Setting the link here also applies a camera centre that was requested before any link
    // existed.
    prepareEntities(physics);
    const glm::vec2 low(screenRect.x0, screenRect.y0);
    const glm::vec2 high(screenRect.x1, screenRect.y1);
    // An incomplete off-screen buffer was reported when it was made; the frame
    // is then drawn straight into the target instead.
    if (useLowQuality && lowQualityBuffer.isComplete()) {
        // The low-quality path draws no glow or post2 blur.
        drawLowQualityPass(target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        // Layer 1 is drawn first, underneath; layers 0 and 2 follow on top.
        drawEntities(0, low, high, 1);
        if (glowEnabled && blurBuffersUsable()) {
            // The glow blur (kind 1) is laid onto the target at once. The post2 blur (kind 4) is
            // left in buffer A, and the kind 3 draws below lay it over each entity that asks for
            // it.
            drawBlurPass(2, target, 1);
            drawBlurPass(2, target, 4);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            // Layers 0 and 2 are then depth-tested only against each other, not against layer 1.
            glClear(GL_DEPTH_BUFFER_BIT);
            drawEntities(3, low, high, 0);
            drawEntities(3, low, high, 2);
        } else {
            drawEntities(0, low, high, 0);
            drawEntities(0, low, high, 2);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
    // frameCounter belongs to this manager; the effect clock advances for every view.
    frameCounter += 1.f;
    advanceEffectClock();
    // Entities added during the frame are first drawn in the next frame.
    flushPendingEntities();
}

void renderManager::applyCompositeViewport()
{
    // One pixel wider and taller than the screen rectangle, as the composites
    // have always been laid.
    glViewport(static_cast<GLint>(screenOffset.x + screenRect.x0), static_cast<GLint>(screenOffset.y + screenRect.y0),
               static_cast<GLsizei>(screenRect.width()) + 1, static_cast<GLsizei>(screenRect.height()) + 1);
}

void renderManager::applyPassViewport()
{
    glViewport(passViewport[0], passViewport[1], passViewport[2], passViewport[3]);
}

void renderManager::drawEntities(int kind, const glm::vec2& low, const glm::vec2& high, int layer)
{
    if (depthTestEnabled) {
        glEnable(GL_DEPTH_TEST);
        // LEQUAL lets a later entity at the same depth still draw, so flat entities layer in list
        // order.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3})
        glActiveTexture(unit);
    // Entities start with texture unit 0 active.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Every texture and colour is premultiplied by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const glm::vec2 shake = physicsLink ? physicsLink->getShakeOffset() : glm::vec2(0.f);
    // The zoom shrinks the ortho view on every side. Example: view x 0..100 with zoom 5 gives
    // 5..95. The shake moves the view without resizing it.
    const float zoom = physicsLink ? physicsLink->getShakeZoom() : 0.f;
    // Programs loaded since the last pass are built before any entity draws.
    shaders->buildAllIfNeeded();

    // Stored so that entities with their own viewport, and blur overlays, can return to this
    // pass's viewport.
    passViewport[0] = static_cast<GLint>(screenOffset.x + low.x);
    passViewport[1] = static_cast<GLint>(screenOffset.y + low.y);
    passViewport[2] = static_cast<GLint>(high.x - low.x);
    passViewport[3] = static_cast<GLint>(high.y - low.y);
    applyPassViewport();

    matrixLoadIdentity(cameraMatrix);
    matrixOrtho(cameraMatrix, cameraView.x0 + zoom + shake.x, cameraView.x1 - zoom + shake.x,
                cameraView.y0 + zoom + shake.y, cameraView.y1 - zoom + shake.y, -1000.f, 1000.f);

    // The aspect follows the camera view, so the perspective camera shows the
    // same proportions as the orthographic one.
    const float viewW = cameraView.width();
    const float viewH = cameraView.height();
    const float aspect = (viewW > 0.f && viewH > 0.f) ? viewW / viewH : kFallbackAspect;
    const glm::vec2 centre = getCameraCenter();
    matrixLoadIdentity(perspectiveMatrix);
    // 45° field of view, with the camera centre plus shake translated to the axis. The shake zoom
    // is not applied to this camera.
    matrixPerspective(perspectiveMatrix, 45.f, aspect, 0.1f, 90000.f);
    matrixTranslate(perspectiveMatrix, -(centre.x + shake.x), -(centre.y + shake.y), 0.f);

    esMatrix screenMatrix;
    matrixLoadIdentity(screenMatrix);
    // Pixel coordinates of the pass area, for entities that do not use the camera.
    matrixOrtho(screenMatrix, low.x, high.x, low.y, high.y, -1.f, 1.f);

    int scissorIndex = -1;
    for (size_t i = 0; i < entities.size(); ++i) {
        renderBasicEntity* entity = entities[i].get();
        // The scissor state changes only when an entity's box differs from the previous entity's.
        // -1 means none.
        if (entity->scissorBoxIndex != scissorIndex) {
            applyScissorBox(entity->scissorBoxIndex);
            scissorIndex = entity->scissorBoxIndex;
        }
        if (entity->ownViewport) {
            // The entity's own viewport is given as x0, y0, x1, y1.
            const float* r = entity->viewportRect;
            glViewport(static_cast<GLint>(r[0]), static_cast<GLint>(r[1]), static_cast<GLsizei>(r[2] - r[0]),
                       static_cast<GLsizei>(r[3] - r[1]));
        }
        // Every entity without its own matrix gets one each pass, even when it does not draw in
        // this layer; an ownMatrix entity keeps whatever it holds.
        if (!entity->ownMatrix) {
            if (!entity->useCamera)
                matrixCopy(screenMatrix, entity->matrix);
            else if (entity->usePerspective)
                matrixCopy(perspectiveMatrix, entity->matrix);
            else
                matrixCopy(cameraMatrix, entity->matrix);
        }
        const bool drawsHere = entity->visible && entity->getRenderLayer() == layer;
        // Kind 0 draws normally; 1 draws only the glow; 2 and 4 draw post and post2; 3 draws
        // normally and then lays the blur over entities that need it.
        switch (kind) {
        case 0:
            if (drawsHere)
                entity->draw();
            break;
        case 1:
            if (drawsHere && entity->glowFlag)
                entity->drawGlow();
            break;
        case 2:
        case 4:
            if (drawsHere) {
                entity->drawPost();
                if (entity->post2Flag)
                    entity->drawPost2();
            }
            break;
        case 3:
            if (drawsHere) {
                entity->draw();
                if (entity->needsOffscreenRedraw())
                    drawBlurOverlay(entity, true);
            }
            break;
        default:
            break;
        }
        // Back to this pass's viewport, which inside a blur pass is the
        // buffer's, not the screen's.
        if (entity->ownViewport)
            applyPassViewport();
    }
    // Leaves the scissor test off for whatever follows the pass.
    if (scissorIndex != -1)
        glDisable(GL_SCISSOR_TEST);
}

void renderManager::drawTexturedQuad(shaderProgram* program, const char* samplerName, GLuint texture,
                                     const esMatrix& mvp, const float* positions, const float* texCoords)
{
    if (!program)
        return;
    // The quad is a 4-vertex triangle strip in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1),
    // with 2D positions and texture coordinates.
    const GLint mvpLoc = program->getUniformLocation("v_mvpMatrix");
    const GLint positionLoc = program->getAttribLocation("v_position");
    const GLint texCoordLoc = program->getAttribLocation("v_textureCoord");
    const GLint samplerLoc = program->getUniformLocation(samplerName);
    glUseProgram(program->programId);
    // With program id 0, nothing is drawn.
    if (program->programId == 0)
        return;
    glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, &mvp.m[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(samplerLoc, 0);
    // With no array buffer bound, the attribute pointers refer to the client arrays passed in.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Entities may leave their client arrays enabled; none of them may be read here.
    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    // Disables every attribute index the GL supports before enabling the quad's two.
    for (GLint i = 0; i < maxAttribs; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
    if (positionLoc >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(positionLoc));
        glVertexAttribPointer(static_cast<GLuint>(positionLoc), 2, GL_FLOAT, GL_FALSE, 0, positions);
    }
    if (texCoordLoc >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(texCoordLoc));
        glVertexAttribPointer(static_cast<GLuint>(texCoordLoc), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (positionLoc >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(positionLoc));
    if (texCoordLoc >= 0)
        glDisableVertexAttribArray(static_cast<GLuint>(texCoordLoc));
}

// The kind chooses the flag that triggers the pass: glow for 1, post2 for 2 and 4. Any other kind
// draws nothing.
void renderManager::drawBlurPass(int iterations, GLuint target, int kind)
{
    shaders->buildAllIfNeeded();
    bool (*hasTrigger)(const renderBasicEntity&) = nullptr;
    if (kind == 1)
        hasTrigger = [](const renderBasicEntity& e) { return e.glowFlag; };
    else if (kind == 2 || kind == 4)
        hasTrigger = [](const renderBasicEntity& e) { return e.post2Flag; };
    else
        return;
    bool triggered = false;
    // The pass runs only when some visible entity carries the flag.
    for (const auto& entity : entities)
        if (entity->visible && hasTrigger(*entity))
            triggered = true;
    if (!triggered || !blurBuffersUsable())
        return;

    const float w = static_cast<float>(offscreenWidth);
    const float h = static_cast<float>(offscreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen[0].getFramebuffer());
    // The entities are drawn into buffer A at buffer size.
    glViewport(0, 0, offscreenWidth, offscreenHeight);
    // The buffers start transparent whatever the view clears its screen
    // with; the view's clear colour is given back afterwards.
    GLfloat viewClearColour[4] = {0.f, 0.f, 0.f, 0.f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, viewClearColour);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The whole camera view into the small buffer; the screen offset belongs
    // to the target, not to the buffer.
    const glm::vec2 savedOffset = screenOffset;
    screenOffset = glm::vec2(0.f);
    // The camera matrices are unchanged, so the whole camera view is squeezed into the 128 x 128
    // buffer.
    drawEntities(kind, glm::vec2(0.f), glm::vec2(w, h), 0);
    screenOffset = savedOffset;

    // A quad covering the whole buffer, with uv 0..1.
    const float quad[8] = {0.f, 0.f, w, 0.f, 0.f, h, w, h};
    const float quadUV[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    esMatrix bufferMatrix;
    matrixLoadIdentity(bufferMatrix);
    matrixOrtho(bufferMatrix, 0.f, w, 0.f, h, -1.f, 1.f);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Each iteration blurs vertically from A into B, then horizontally from B back into A, so the
    // result ends in A. Two iterations make four blur draws.
    for (int i = 0; i < iterations; ++i) {
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen[1].getFramebuffer());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, offscreenWidth, offscreenHeight);
        drawTexturedQuad(verticalBlurProgram, "blur_texture", offscreen[0].getTexture(), bufferMatrix, quad, quadUV);
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen[0].getFramebuffer());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, offscreenWidth, offscreenHeight);
        drawTexturedQuad(horizontalBlurProgram, "blur_texture", offscreen[1].getTexture(), bufferMatrix, quad,
                         quadUV);
    }

    // Restored only after the last clear into the buffers.
    glClearColor(viewClearColour[0], viewClearColour[1], viewClearColour[2], viewClearColour[3]);

    // Kind 4 leaves the blurred image in A for drawBlurOverlay.
    if (kind != 4) {
        const float sw = screenRect.width();
        const float sh = screenRect.height();
        esMatrix screenMatrix;
        matrixLoadIdentity(screenMatrix);
        matrixOrtho(screenMatrix, screenRect.x0, screenRect.x1, screenRect.y0, screenRect.y1, -1.f, 1.f);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        applyCompositeViewport();
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Every flagged entity, visible or not: a hidden glow entity still
        // shows the glow that others triggered.
        for (const auto& entity : entities) {
            // Every flagged entity is covered, visible or not.
            if (!hasTrigger(*entity))
                continue;
            const auto bounds = entity->getViewBounds();
            const glm::vec2 a = bounds.first;
            const glm::vec2 b = bounds.second;
            const float positions[8] = {a.x, a.y, b.x, a.y, a.x, b.y, b.x, b.y};
            // uv is the bounds as fractions of the screen, matching the same fraction of the
            // buffer, which holds the whole view. Example: screen 800 x 600 and bounds (200,
            // 150)-(400, 300) give uv (0.25, 0.25)-(0.5, 0.5).
            const float uv[8] = {a.x / sw, a.y / sh, b.x / sw, a.y / sh, a.x / sw, b.y / sh, b.x / sw, b.y / sh};
            drawTexturedQuad(baseTextureProgram, "base_texture", offscreen[0].getTexture(), screenMatrix, positions,
                             uv);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

// Lays buffer A's region under the entity's bounds over the screen. Inside an entity pass it
// returns to the pass viewport, and it re-enables depth only when the manager uses depth testing.
void renderManager::drawBlurOverlay(renderBasicEntity* entity, bool restoreViewport)
{
    const float sw = screenRect.width();
    const float sh = screenRect.height();
    esMatrix screenMatrix;
    matrixLoadIdentity(screenMatrix);
    matrixOrtho(screenMatrix, screenRect.x0, screenRect.x1, screenRect.y0, screenRect.y1, -1.f, 1.f);
    applyCompositeViewport();
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto bounds = entity->getViewBounds();
    const glm::vec2 a = bounds.first;
    const glm::vec2 b = bounds.second;
    const float positions[8] = {a.x, a.y, b.x, a.y, a.x, b.y, b.x, b.y};
    const float uv[8] = {a.x / sw, a.y / sh, b.x / sw, a.y / sh, a.x / sw, b.y / sh, b.x / sw, b.y / sh};
    drawTexturedQuad(baseTextureProgram, "base_texture", offscreen[0].getTexture(), screenMatrix, positions, uv);
    if (restoreViewport)
        applyPassViewport();
    if (depthTestEnabled)
        glEnable(GL_DEPTH_TEST);
}

// Draws all three layers into the small buffer, then stretches the buffer over the screen
// rectangle of the target.
void renderManager::drawLowQualityPass(GLuint target)
{
    shaders->buildAllIfNeeded();
    const int lw = lowQualityBuffer.getWidth();
    const int lh = lowQualityBuffer.getHeight();
    glBindFramebuffer(GL_FRAMEBUFFER, lowQualityBuffer.getFramebuffer());
    glViewport(0, 0, lw, lh);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const glm::vec2 low(0.f, 0.f);
    const glm::vec2 high(static_cast<float>(lw), static_cast<float>(lh));
    // As in the blur passes, the screen offset applies where the buffer is
    // laid over the target, not inside the buffer.
    const glm::vec2 savedOffset = screenOffset;
    screenOffset = glm::vec2(0.f);
    drawEntities(0, low, high, 1);
    drawEntities(0, low, high, 0);
    drawEntities(0, low, high, 2);
    screenOffset = savedOffset;

    const float w = screenRect.width();
    const float h = screenRect.height();
    esMatrix screenMatrix;
    matrixLoadIdentity(screenMatrix);
    matrixOrtho(screenMatrix, screenRect.x0, screenRect.x1, screenRect.y0, screenRect.y1, -1.f, 1.f);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    applyCompositeViewport();
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // With blending off, the buffer's pixels replace the target's, transparent ones included.
    glDisable(GL_BLEND);
    const float positions[8] = {0.f, 0.f, w, 0.f, 0.f, h, w, h};
    const float uv[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    drawTexturedQuad(baseTextureProgram, "base_texture", lowQualityBuffer.getTexture(), screenMatrix, positions, uv);
    // Blending is turned back on for whatever draws next.
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}
