/*
 * Makes a movie play as a guide behind the character. reset puts a renderVideoEntity into the
 * game's render manager, adds four corner handles from startCorners, and fits the movie quad to
 * the rectangle they span. Each frame, update asks the entity for time currentFrame × timeScale
 * within the copied mode range, and the base then sizes the handles. Taps go through the base
 * handleTap with the movie entity as the picture. After a corner drag, afterCornerDrag restores
 * the movie's frame aspect ratio before the base refits the entity. Visibility and alpha calls are
 * ignored until the guide has loaded.
 */
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderVideoEntity.h"

#include <iostream>

using namespace dataExSerialize;

meshGuideVideo::meshGuideVideo(const std::string& assetFilenameIn, basicGame* gameIn) : meshGuideMotor(gameIn)
{
    assetFilename = assetFilenameIn;
}

meshGuideVideo::~meshGuideVideo()
{
    if (videoEntity)
        videoEntity->removeFlag = true;
}

void meshGuideVideo::update()
{
    // With a time scale of 2, frame 10 asks for movie time 20.
    if (videoEntity)
        videoEntity->setVideoTime(currentFrame * timeScale, rangeStart, rangeEnd);
    meshGuideMotor::update();
}

void meshGuideVideo::reset()
{
    // The render manager owns the old entity, so it is only flagged here and the pointer is
    // dropped.
    if (videoEntity)
        videoEntity->removeFlag = true;
    videoEntity = nullptr;
    clearHandles();
    // A missing file stops here with no entity and no handles, because clearHandles has already
    // run.
    loaded = fileExists(assetFilename);
    if (!loaded)
        return;
    // Without a game, a render manager or the shader program, the guide stays unloaded and gets no
    // handles.
    renderManager* manager = game ? game->getRenderManager() : nullptr;
    shaderProgram* program = manager && manager->shaders ? manager->shaders->getProgram("Swizzle Texture Program")
                                                         : nullptr;
    if (!program) {
        std::cout << "meshGuideVideo::reset() - ERROR! No \"Swizzle Texture Program\" to draw the movie with."
                  << std::endl;
        loaded = false;
        return;
    }
    auto entity = std::make_unique<renderVideoEntity>(program, assetFilename);
    entity->renderLayer = 1;
    entity->position = glm::vec2(0.f);
    entity->width = 2.f;
    entity->height = 2.f;
    // The manager takes ownership and returns the entity it keeps; the 2×2 size at the origin
    // lasts only until the fit below.
    videoEntity = static_cast<renderVideoEntity*>(manager->addRenderEntity(std::move(entity)));
    for (const glm::vec2& corner : startCorners())
        addHandle(corner);
    setHandlesVisible(false);
    // With the default corners (-2,-2) to (2,-2), the movie becomes 4×4 centred on the origin.
    fitEntityToHandles();
}

void meshGuideVideo::fitEntityToHandles()
{
    if (videoEntity)
        fitRectToHandles(videoEntity->width, videoEntity->height, videoEntity->position);
}

void meshGuideVideo::afterCornerDrag(int index)
{
    // A frame size of zero (nothing reported yet) would divide by zero below, so the drag then
    // keeps whatever shape moveCorner gave.
    if (!videoEntity || videoEntity->getFrameWidth() <= 0 || videoEntity->getFrameHeight() <= 0 || index < 0 ||
        index > 3 || handles.size() < 4)
        return;
    // Example: frame 200×100 gives a = 2. Dragging corner 2 with c1.x = -2, c2.x = 2 and c0.y = -2
    // gives y = -2 + 4/2 = 0. Corners 2 and 1 move to y = 0, and the bottom edge stays.
    const float a = static_cast<float>(videoEntity->getFrameWidth()) / static_cast<float>(videoEntity->getFrameHeight());
    glm::vec2 c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = getHandlePosition(i);
    // The edge opposite the dragged corner stays; the height becomes width / a.
    int pair[2] = {0, 3};
    float y = 0.f;
    switch (index) {
    case 0:
        y = c[1].y + (c[0].x - c[3].x) / a;
        pair[0] = 0, pair[1] = 3;
        break;
    case 1:
        y = c[0].y - (c[1].x - c[2].x) / a;
        pair[0] = 1, pair[1] = 2;
        break;
    case 2:
        y = c[0].y + (c[2].x - c[1].x) / a;
        pair[0] = 2, pair[1] = 1;
        break;
    default:
        y = c[1].y - (c[3].x - c[0].x) / a;
        pair[0] = 3, pair[1] = 0;
        break;
    }
    // Only vertical deltas are applied, so the width set by the drag is kept.
    for (int k : pair)
        moveHandle(k, glm::vec2(0.f, y - c[k].y));
}

void meshGuideVideo::tap(int kind, float x, float y)
{
    handleTap(kind, x, y, videoEntity);
}

bool meshGuideVideo::containsPoint(float x, float y)
{
    return loaded && videoEntity && videoEntity->containsPoint(glm::vec2(x, y));
}

void meshGuideVideo::setVisible(bool flag)
{
    if (!loaded)
        return;
    meshGuideMotor::setVisible(flag);
    if (videoEntity)
        videoEntity->visible = flag;
}

void meshGuideVideo::setAlpha(float value)
{
    if (!loaded)
        return;
    meshGuideMotor::setAlpha(value);
    // Values outside 0..1 are clamped for the movie, e.g. 1.5 becomes 1.
    if (videoEntity)
        videoEntity->alpha = clampFloat(value, 0.f, 1.f);
}

float meshGuideVideo::getVideoScaleX() const
{
    return loaded && videoEntity ? videoEntity->width : 0.f;
}

float meshGuideVideo::getVideoScaleY() const
{
    return loaded && videoEntity ? videoEntity->height : 0.f;
}

glm::vec2 meshGuideVideo::getVideoPosition() const
{
    return loaded && videoEntity ? videoEntity->position : glm::vec2(0.f);
}

void meshGuideVideo::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshGuideVideo");
}

void meshGuideVideo::dataWrite(rapidjson::Document& doc)
{
    meshGuideMotor::dataWrite(doc);
    writeFloat(doc, jsonValue, "time_scale", timeScale);
}

void meshGuideVideo::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    meshGuideMotor::dataReadBack(doc, value);
    // A value that is not an object also gives 1. The base read comes first, so name, points and
    // asset come from the same value.
    timeScale = value.IsObject() && value.HasMember("time_scale") ? readFloat(value, "time_scale") : 1.f;
}
