// Drawing of the posed character: ghosts first, then the character by one of
// four paths (region by region with per-region textures, unlit, normal-map
// lit, fully lit), in the order of the draw-order switch in force.

#include "EngineCore/render/renderPoseMeshEntity.h"

#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An attribute the program lacks (location -1) is skipped, not an error. A stride of 0 means the
// floats are tightly packed, size per vertex.
void setAttrib(shaderProgram* program, const char* attribName, int size, const float* data)
{
    const GLint location = program->getAttribLocation(attribName);
    if (location < 0)
        return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, data);
}

} // namespace

const std::vector<int32_t>* renderPoseMeshEntity::switchOrderInForce()
{
    switchInForce.reset();
    if (!layerMotorManager)
        return nullptr;
    // The switch is looked up by whole frame, truncated toward zero: 12.9 gives frame 12, and -0.5
    // gives frame 0.
    const int32_t frame = static_cast<int32_t>(std::trunc(currentTime));
    switchInForce = layerMotorManager->getSwitchForTime(frame);
    // The pointer points into switchInForce, so it stays valid only until that is reset; both
    // callers reset it once they are done with the order.
    return switchInForce ? &switchInForce->getSwitchOrder() : nullptr;
}

// The result is drawIndices filled with indexCount indices. With no compositions or no switch in
// force it is a plain copy; otherwise regions come in switch order. Example: regions A (start 0, 6
// indices) and B (start 6, 3 indices) with order [B] give B's 3 indices, then A's 6.
const uint32_t* renderPoseMeshEntity::getDrawIndices()
{
    if (!drawIndices || !indices)
        return nullptr;
    uint32_t* out = drawIndices.get();
    const std::vector<int32_t>* order = compositions.empty() ? nullptr : switchOrderInForce();
    if (!order) {
        std::memcpy(out, indices, static_cast<size_t>(indexCount) * sizeof(uint32_t));
        return out;
    }

    // Each region is placed once, at its first mention: a repeated id or one
    // the character lacks would run past the end of the buffer. Regions the
    // order leaves out follow in the composition's order, so every triangle
    // is still drawn and the buffer is filled to indexCount.
    const auto& regions = compositions.front()->getRegions();
    regionPlaced.assign(regions.size(), 0);
    int32_t filled = 0;
    auto place = [&](size_t k) {
        const meshRenderRegion* region = regions[k].get();
        const int32_t first = region->getStartIndex();
        // Clamping to the room left keeps filled at or below indexCount. A region cut short by the
        // clamp still counts as placed.
        const int32_t count = std::min(region->getNumIndices(), indexCount - filled);
        // A region with a bad range is not marked placed, so the second pass tries it again and
        // skips it again.
        if (first < 0 || count <= 0 || first + count > indexCount)
            return;
        std::memcpy(out + filled, indices + first, static_cast<size_t>(count) * sizeof(uint32_t));
        filled += count;
        regionPlaced[k] = 1;
    };
    for (int32_t id : *order) {
        for (size_t k = 0; k < regions.size(); ++k) {
            if (regions[k]->getTagId() == id) {
                if (!regionPlaced[k])
                    place(k);
                break;
            }
        }
    }
    for (size_t k = 0; k < regions.size(); ++k) {
        if (!regionPlaced[k])
            place(k);
    }
    // Indices no region covers keep their stored order at the end.
    if (filled < indexCount)
        std::memcpy(out + filled, indices + filled, static_cast<size_t>(indexCount - filled) * sizeof(uint32_t));
    switchInForce.reset();
    return out;
}

// Must follow buildIfNeeded, because it uses programId. The blend is for premultiplied alpha: the
// source colour is added whole, and the destination is scaled by one minus the source alpha.
void renderPoseMeshEntity::bindCommonArrays(shaderProgram* program, const float* points, const float* pointColors)
{
    glUseProgram(program->programId);
    setAttrib(program, "v_position", 3, points);
    setAttrib(program, "v_texCoord", 2, uvs);
    setAttrib(program, "v_color", 4, pointColors);
    glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &matrix.m[0][0]);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void renderPoseMeshEntity::draw()
{
    // Without every array, or with no indices, nothing at all is drawn, ghosts included.
    if (!renderPoints || !colors || !uvs || !indices || indexCount <= 0)
        return;
    // Culling is turned on only for this entity and turned off again at the end, so later draws
    // are not culled. Front faces wind counter-clockwise.
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    if (cullFaces)
        glEnable(GL_CULL_FACE);

    // ghost counts only in-range offsets, so the k-th in-range offset uses ghostPoints[k]. Offsets
    // past the stored ghosts are still counted, but they are not drawn.
    size_t ghost = 0;
    for (float offset : ghostOffsets) {
        if (!ghostInRange(offset))
            continue;
        // A positive offset takes the next colour; zero or a negative offset takes the previous
        // colour.
        if (ghost < ghostPoints.size())
            drawGhost(ghost, offset > 0.f ? ghostNextColor : ghostPrevColor);
        ++ghost;
    }

    if (uvSwapDraw) {
        drawRegionByRegion();
    } else {
        // fullyLit uses fullProgram, normalLit uses normalProgram, and any other path uses
        // mainProgram.
        const lightingPath path = lighting.choosePath();
        shaderProgram* program = path == lightingPath::fullyLit    ? lighting.fullProgram
                                 : path == lightingPath::normalLit ? lighting.normalProgram
                                                                   : mainProgram;
        drawCharacter(program, path);
    }

    if (cullFaces)
        glDisable(GL_CULL_FACE);
}

// The ghost uses its own points and colours but the character's uvs, texture and index order. It
// is tinted through the ambient colour at half alpha.
void renderPoseMeshEntity::drawGhost(size_t ghostIndex, const glm::vec3& colour)
{
    if (!ghostProgram)
        return;
    ghostProgram->buildIfNeeded();
    if (ghostProgram->programId == 0)
        return;
    const uint32_t* order = getDrawIndices();
    if (!order)
        return;
    bindCommonArrays(ghostProgram, ghostPoints[ghostIndex].data(), ghostColors[ghostIndex].data());
    glUniform3f(ghostProgram->getUniformLocation("p_ambient_color"), colour.r, colour.g, colour.b);
    glUniform1f(ghostProgram->getUniformLocation("p_alpha"), 0.5f);
    effectQuad::bindTexture(ghostProgram, "base_texture", 0, texture);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, order);
}

void renderPoseMeshEntity::drawCharacter(shaderProgram* program, lightingPath path)
{
    if (!program)
        return;
    program->buildIfNeeded();
    // A lit program that failed to build draws nothing; the plain one still can.
    if (program->programId == 0 && path != lightingPath::unlit) {
        program = mainProgram;
        path = lightingPath::unlit;
        if (!program)
            return;
        program->buildIfNeeded();
    }
    if (program->programId == 0)
        return;
    const uint32_t* order = getDrawIndices();
    if (!order)
        return;
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    bindCommonArrays(program, renderPoints, colors);
    // Lit paths get their lighting from applyLightingUniforms; the unlit path only zeroes the
    // ambient colour.
    if (path == lightingPath::unlit)
        glUniform3f(program->getUniformLocation("p_ambient_color"), 0.f, 0.f, 0.f);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
    applyLightingUniforms(lighting, program, path);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, order);
    glDisable(GL_MULTISAMPLE);
}

// Each region is a separate glDrawElements into the stored indices, with its own texture. Slot 0
// binds the main texture (or 0 without one), and slot 1 binds secondTexture when there is one. Any
// other slot keeps whichever texture was bound last.
void renderPoseMeshEntity::drawRegionByRegion()
{
    if (!mainProgram || compositions.empty())
        return;
    mainProgram->buildIfNeeded();
    if (mainProgram->programId == 0)
        return;
    bindCommonArrays(mainProgram, renderPoints, colors);
    glUniform3f(mainProgram->getUniformLocation("p_ambient_color"), 0.f, 0.f, 0.f);
    glUniform1i(mainProgram->getUniformLocation("base_texture"), 0);
    glActiveTexture(GL_TEXTURE0);

    meshRenderBoneComposition* first = compositions.front();
    const auto& regions = first->getRegions();
    drawOrder.clear();
    // The order is copied because the switch that holds it is released just below. Without a
    // switch, the composition's own region order is used.
    if (const std::vector<int32_t>* order = switchOrderInForce()) {
        drawOrder = *order;
    } else {
        for (const auto& region : regions)
            drawOrder.push_back(region->getTagId());
    }
    switchInForce.reset();

    auto drawRegion = [&](size_t k) {
        // A region is marked before its range is checked, so a region with a bad range is not
        // tried again in the second pass.
        regionPlaced[k] = 1;
        const meshRenderRegion* region = regions[k].get();
        if (region->getTextureSlot() == 0)
            glBindTexture(GL_TEXTURE_2D, texture ? texture->textureId : 0);
        else if (region->getTextureSlot() == 1 && secondTexture)
            glBindTexture(GL_TEXTURE_2D, secondTexture->textureId);
        const int32_t firstIndex = region->getStartIndex();
        const int32_t count = region->getNumIndices();
        if (firstIndex < 0 || count <= 0 || firstIndex + count > indexCount)
            return;
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices + firstIndex);
    };
    // As in getDrawIndices: unknown ids are skipped, a region listed twice is
    // drawn once, and regions the order leaves out are drawn after it.
    regionPlaced.assign(regions.size(), 0);
    for (int32_t id : drawOrder) {
        size_t k = 0;
        // The first region carrying the tag is the one drawn.
        while (k < regions.size() && regions[k]->getTagId() != id)
            ++k;
        if (k < regions.size() && !regionPlaced[k])
            drawRegion(k);
    }
    for (size_t k = 0; k < regions.size(); ++k) {
        if (!regionPlaced[k])
            drawRegion(k);
    }
}
