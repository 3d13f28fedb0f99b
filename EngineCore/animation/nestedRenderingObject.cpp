/*
 * Poses a tree of textured rectangles. Each rectangle owns its children and one cue per execution
 * mode. update moves the mode blend forward and steps the current mode's cue. It mixes in the
 * target mode's pose, composes a local matrix with the parent's and stores the world corners,
 * position and angle, then recurses into the children. The strip functions walk the trees
 * parent-first and emit the stored corners. They therefore show the pose of the last update.
 */
#include "EngineCore/animation/nestedRenderingObject.h"

#include "EngineCore/animation/geometryUtil.h"

#include <cmath>
#include <iostream>

nestedRenderingObject::nestedRenderingObject(float widthIn, float heightIn, float leftUIn, float topVIn,
                                             float rightUIn, float bottomVIn)
    : width(widthIn), height(heightIn), leftU(leftUIn), topV(topVIn), rightU(rightUIn), bottomV(bottomVIn)
{
    for (auto& c : worldCorners) {
        c = glm::vec2(0.f);
    }
    cues.reserve(193);
}

void nestedRenderingObject::addChild(nestedRenderingObject* object)
{
    if (object) {
        children.emplace_back(object);
    }
}

void nestedRenderingObject::setCue(int32_t mode, animateCue* cue)
{
    // operator[] creates the entry when it is missing, and reset deletes any cue the mode held
    // before. Passing null leaves an empty entry, which getCue treats as absent.
    cues[mode].reset(cue);
}

animateCue* nestedRenderingObject::getCue(int32_t mode) const
{
    auto it = cues.find(mode);
    if (it != cues.end() && it->second) {
        return it->second.get();
    }
    // When the default mode has an entry, its pointer is returned as it is, even if that pointer
    // is null.
    if (mode != defaultExecMode) {
        auto fallback = cues.find(defaultExecMode);
        return fallback != cues.end() ? fallback->second.get() : nullptr;
    }
    std::cout << "FATAL ERROR! Could not find DEFALT_EXEC_MODE for animated cue!" << std::endl;
    return nullptr;
}

void nestedRenderingObject::setExecMode(int32_t mode, float blendStep)
{
    // The first call jumps straight to the mode with no blend.
    if (currentMode == noMode || targetMode == noMode) {
        currentMode = targetMode = mode;
        blend = blendStep;
        return;
    }
    // Switching the target restarts the blend at 0. With blendStep 0.25 it runs 0.25, 0.5, 0.75,
    // 1.0, and the fifth call passes 1, so the target becomes current. While both modes match,
    // blend stays clamped at 1.
    if (mode != targetMode) {
        targetMode = mode;
        blend = 0.f;
    }
    blend += blendStep;
    if (blend > 1.f) {
        blend = 1.f;
        currentMode = mode;
    }
}

void nestedRenderingObject::update(int32_t mode, const float* parentMatrix, bool mirror, float blendStep)
{
    setExecMode(mode, blendStep);
    animateCue* c = getCue(currentMode);
    if (!c) {
        std::cout << "nestedRenderingObject::update() - Error! No cue for execution mode " << currentMode
                  << ", update skipped." << std::endl;
        return;
    }
    // Only the current mode's cue is stepped. The target's cue is read at whatever state it
    // already has.
    c->step();

    glm::vec2 d = c->getDisplacement();
    glm::vec2 k = c->getScale();
    glm::vec2 v = c->localPivot;
    float a = c->getAngle();
    // The blend mixes the two cues linearly, so a blend of 0.5 takes the midpoint of each
    // displacement, scale, pivot and angle.
    if (targetMode != currentMode) {
        // a target without a cue of its own (nor a default one) leaves the current pose
        if (animateCue* t = getCue(targetMode)) {
            const float f = blend;
            d = mixVec2(d, t->getDisplacement(), f);
            k = mixVec2(k, t->getScale(), f);
            v = mixVec2(v, t->localPivot, f);
            a = (1.f - f) * a + f * t->getAngle();
        }
    }

    float local[9];
    setIdentityMat3(local);
    translateMat3(local, d.x, d.y);
    rotateMat3Degrees(local, a);
    scaleMat3(local, k.x, k.y);
    translateMat3(local, v.x, v.y);
    if (mirror) {
        scaleMat3(local, -1.f, 1.f);
    }
    float world[9];
    // The local matrix comes first and the parent's second: in the row-vector convention, the
    // parent's transform applies after the local one.
    multiplyMat3(world, local, parentMatrix);

    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    worldCorners[0] = transformPointMat3(glm::vec2(-hw, -hh), world);
    worldCorners[1] = transformPointMat3(glm::vec2(hw, -hh), world);
    worldCorners[2] = transformPointMat3(glm::vec2(-hw, hh), world);
    worldCorners[3] = transformPointMat3(glm::vec2(hw, hh), world);
    // Elements 6 and 7 are the translation row of the row-vector matrix.
    worldPosition = glm::vec2(world[6], world[7]);

    glm::vec2 edge = worldCorners[1] - worldCorners[0];
    const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
    // Below this length the edge is left as it is, so a rectangle collapsed to zero width does not
    // divide by zero.
    if (length >= 1.1920929e-7f) {
        edge /= length;
    }
    worldAngle = vectorAngle(edge);

    for (auto& child : children) {
        // Children receive the same mode and blendStep, so each runs its own blend. Mirror is
        // passed as false, yet a mirrored parent's flip still reaches the children through world.
        child->update(mode, world, false, blendStep);
    }
}

namespace {

void collectDepthFirst(const nestedRenderingObject* object, std::vector<const nestedRenderingObject*>& out)
{
    if (!object) {
        return;
    }
    out.push_back(object);
    for (const auto& child : object->getChildren()) {
        collectDepthFirst(child.get(), out);
    }
}

} // namespace

// Each array must hold 2 * (6n - 2) floats for n objects. For example, three objects give 6 + 6 +
// 4 = 16 vertices, which is 32 floats per array.
int nestedRenderingObject::getStripVerticesOfList(const std::vector<const nestedRenderingObject*>& roots,
                                                  float* positions, float* texCoords)
{
    std::vector<const nestedRenderingObject*> objects;
    for (const nestedRenderingObject* root : roots) {
        collectDepthFirst(root, objects);
    }
    int count = 0;
    auto emit = [&](const glm::vec2& p, float u, float v) {
        positions[2 * count] = p.x;
        positions[2 * count + 1] = p.y;
        texCoords[2 * count] = u;
        texCoords[2 * count + 1] = v;
        ++count;
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        const nestedRenderingObject& o = *objects[i];
        // The corner order (lower left, lower right, upper left, upper right) makes each rectangle
        // two strip triangles.
        emit(o.worldCorners[0], o.leftU, o.bottomV);
        emit(o.worldCorners[1], o.rightU, o.bottomV);
        emit(o.worldCorners[2], o.leftU, o.topV);
        emit(o.worldCorners[3], o.rightU, o.topV);
        if (i + 1 < objects.size()) {
            // two repeated vertices make the joining triangles degenerate
            emit(o.worldCorners[3], o.rightU, o.topV);
            emit(objects[i + 1]->worldCorners[0], o.rightU, o.topV);
        }
    }
    return count;
}

int nestedRenderingObject::getStripVertices(const nestedRenderingObject* root, float* positions, float* texCoords)
{
    return getStripVerticesOfList({root}, positions, texCoords);
}

void makeRootTransform(const glm::vec2& position, float angle, float* outMatrix)
{
    setIdentityMat3(outMatrix);
    translateMat3(outMatrix, position.x, position.y);
    // The angle arrives in radians and is converted, because the matrix rotation takes degrees.
    rotateMat3Degrees(outMatrix, radiansToDegrees(angle));
}
