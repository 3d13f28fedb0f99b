/*
 * Places an image guide in the game's scene and lets the user reshape it with four corner handles
 * that keep it an axis-aligned rectangle. meshGuideImage::reset loads the picture into the game's
 * texture manager, adds it and the handle sprites to the render manager, and fits the picture to
 * the handles. Taps then select and drag corners or move the whole picture, and every move refits
 * it. meshGuideMotorManager owns the guides, names them, registers them with the game and writes
 * or reads them all as one JSON node. Entities are only flagged for removal here, never deleted.
 */
#include "EngineCore/game/meshGuideMotor.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/render/renderBasicTextureEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureUtil.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

using namespace dataExSerialize;

namespace {

// Corners of the rectangle a guide starts with, in handle order.
const glm::vec2 kDefaultCorners[4] = {{-2.f, -2.f}, {-2.f, 2.f}, {2.f, 2.f}, {2.f, -2.f}};

// For each dragged corner: the neighbour sharing its x, then the one sharing its y.
const int kCornerNeighbours[4][2] = {{1, 3}, {0, 2}, {3, 1}, {2, 0}};

} // namespace

// ---- meshGuideMotor ---------------------------------------------------------------

meshGuideMotor::meshGuideMotor(basicGame* gameIn)
{
    game = gameIn;
    externallyOwned = true;
}

meshGuideMotor::~meshGuideMotor()
{
    // Only flags the handle sprites; the render manager still holds and removes them.
    clearHandles();
}

void meshGuideMotor::clearHandles()
{
    for (meshGuideHandle& handle : handles)
        if (handle.entity)
            handle.entity->removeFlag = true;
    handles.clear();
}

void meshGuideMotor::update()
{
    if (!game || !game->getRenderManager())
        return;
    const renderManager* manager = game->getRenderManager();
    const float worldWidth = manager->worldLimits.width();
    // A zero-width world would divide by zero in the scale factor below, so the sizes are left as
    // they are.
    if (worldWidth == 0.f)
        return;
    // Handles keep about the same size on screen whatever the zoom.
    const float factor = manager->cameraView.width() / worldWidth * 50.f;
    for (meshGuideHandle& handle : handles) {
        // Example: a camera view 10 wide in a world 100 wide gives a factor of 10 / 100 * 50 = 5,
        // so a handle of base scale s becomes 5s, but never smaller than kMinHandleSize.
        const float size = std::max(kMinHandleSize, handle.baseScale * factor);
        handle.entity->width = size;
        handle.entity->height = size;
    }
}

void meshGuideMotor::setVisible(bool flag)
{
    setHandlesVisible(flag);
}

void meshGuideMotor::setAlpha(float value)
{
    for (meshGuideHandle& handle : handles)
        handle.entity->alpha = clampFloat(value, 0.f, 1.f);
}

glm::vec2 meshGuideMotor::getHandlePosition(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= handles.size())
        return glm::vec2(0.f);
    return handles[static_cast<size_t>(index)].entity->position;
}

void meshGuideMotor::addHandle(const glm::vec2& point)
{
    if (!game || !game->getRenderManager())
        return;
    auto entity = std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(),
                                                             game->getGameTexture("plain-node.png", false));
    entity->width = kHandleScale;
    entity->height = kHandleScale;
    entity->position = point;
    entity->renderLayer = 2;
    entity->pickMargin = 0.f;
    meshGuideHandle handle;
    handle.entity = static_cast<renderBasicTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(entity)));
    // baseScale is the size before the zoom factor of update; selectHandle later swaps it between
    // the normal and the selected scale.
    handle.baseScale = kHandleScale;
    handles.push_back(handle);
}

void meshGuideMotor::setHandlesVisible(bool flag)
{
    for (meshGuideHandle& handle : handles)
        handle.entity->visible = flag;
}

int meshGuideMotor::hitTestHandles(float x, float y) const
{
    // Handles are tested in index order, so where handles overlap the lowest index wins; -1 means
    // no handle was hit.
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].entity->containsPoint(glm::vec2(x, y)))
            return static_cast<int>(i);
    return -1;
}

void meshGuideMotor::moveHandle(int index, const glm::vec2& delta)
{
    if (index < 0 || static_cast<size_t>(index) >= handles.size())
        return;
    handles[static_cast<size_t>(index)].entity->position += delta;
}

void meshGuideMotor::selectHandle(int index)
{
    for (size_t i = 0; i < handles.size(); ++i)
        handles[i].baseScale = static_cast<int>(i) == index ? kSelectedHandleScale : kHandleScale;
}

void meshGuideMotor::setModeState(float frame, float start, float end)
{
    currentFrame = frame;
    rangeStart = start;
    rangeEnd = end;
}

std::vector<glm::vec2> meshGuideMotor::startCorners() const
{
    std::vector<glm::vec2> corners;
    // A saved list of exactly four points restores the corners in saved order; an empty list gets
    // the defaults without a warning.
    if (handlePoints.size() == 4) {
        for (const b2Vec2& p : handlePoints)
            corners.emplace_back(p.x, p.y);
        return corners;
    }
    // Every guide has four corners: a saved list of another length would
    // leave the picture's fit reading handles that do not exist.
    if (!handlePoints.empty()) {
        std::cout << "meshGuideMotor::reset() - Warning, " << getName() << " has " << handlePoints.size()
                  << " handle points instead of 4; using the default corners." << std::endl;
    }
    corners.assign(std::begin(kDefaultCorners), std::end(kDefaultCorners));
    return corners;
}

void meshGuideMotor::moveCorner(int index, const glm::vec2& delta)
{
    moveHandle(index, delta);
    // An index beyond the four corners moves only its own handle, without neighbours.
    if (index < 0 || index > 3)
        return;
    // Example: dragging corner 0 at (-2, -2) by (1, 0.5) moves it to (-1, -1.5), corner 1 from
    // (-2, 2) to (-1, 2) and corner 3 from (2, -2) to (2, -1.5), so the four still form a
    // rectangle.
    moveHandle(kCornerNeighbours[index][0], glm::vec2(delta.x, 0.f));
    moveHandle(kCornerNeighbours[index][1], glm::vec2(0.f, delta.y));
}

void meshGuideMotor::dragCorner(int index, const glm::vec2& delta)
{
    if (loaded)
        moveCorner(index, delta);
}

void meshGuideMotor::fitRectToHandles(float& width, float& height, glm::vec2& centre) const
{
    // Leaves the outputs untouched until the guide is loaded and has at least four handles.
    if (!loaded || handles.size() < 4)
        return;
    const glm::vec2 c0 = getHandlePosition(0);
    // With the default corners: width 2 - (-2) = 4, height 2 - (-2) = 4, and the centre is the
    // midpoint of (-2, -2) and (2, 2), the origin. This relies on handles 0 and 2 being opposite
    // corners.
    width = getHandlePosition(3).x - c0.x;
    height = getHandlePosition(1).y - c0.y;
    centre = (c0 + getHandlePosition(2)) * 0.5f;
}

void meshGuideMotor::handleTap(int kind, float x, float y, renderBasicEntity* picture)
{
    if (!loaded)
        return;
    const glm::vec2 point(x, y);
    // Kind 0 picks the handle under the point, or the picture when no handle is hit; kind 1 moves
    // the pick by the distance from the last point; kind 2 drops the selection. Other kinds are
    // ignored.
    switch (kind) {
    case 0:
        selectedHandle = hitTestHandles(x, y);
        selectHandle(selectedHandle);
        // lastPointer is set on every pick, so the first move measures its delta from the picked
        // point.
        lastPointer = point;
        draggingPicture = selectedHandle < 0 && picture && picture->containsPoint(point);
        break;
    case 1: {
        const glm::vec2 delta = point - lastPointer;
        lastPointer = point;
        if (selectedHandle >= 0) {
            moveCorner(selectedHandle, delta);
            afterCornerDrag(selectedHandle);
            // The refit follows every move, so the picture tracks the handles during the drag.
            fitToHandles();
        } else if (draggingPicture) {
            // Moving all four handles by the same delta moves the picture without changing its
            // size.
            for (int i = 0; i < 4; ++i)
                moveHandle(i, delta);
            fitToHandles();
        }
        break;
    }
    case 2:
        selectedHandle = -1;
        selectHandle(-1);
        break;
    default:
        break;
    }
}

void meshGuideMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setName(getName());
    setType("meshGuideMotor");
}

void meshGuideMotor::dataWrite(rapidjson::Document& doc)
{
    // Handle positions replace the saved points only when handles exist; a guide never reset, or
    // one whose picture failed to load, writes back the points it read.
    if (!handles.empty()) {
        handlePoints.clear();
        for (const meshGuideHandle& handle : handles)
            handlePoints.emplace_back(handle.entity->position.x, handle.entity->position.y);
    }
    writeb2Vec2Array(doc, jsonValue, "handle_points", handlePoints);
    writeString(doc, jsonValue, "asset_filename", assetFilename);
}

void meshGuideMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(readString(value, "name"));
    // Points are only stored here; meshGuideImage::reset builds the handles from them.
    handlePoints = readb2Vec2Array(value, "handle_points");
    assetFilename = readString(value, "asset_filename");
}

// ---- meshGuideImage -----------------------------------------------------------------

meshGuideImage::meshGuideImage(const std::string& assetFilenameIn, basicGame* gameIn) : meshGuideMotor(gameIn)
{
    assetFilename = assetFilenameIn;
}

meshGuideImage::~meshGuideImage()
{
    releasePicture();
}

void meshGuideImage::releasePicture()
{
    if (imageEntity)
        imageEntity->removeFlag = true;
    imageEntity = nullptr;
    // The picture's texture is this guide's alone: it goes with the guide
    // (the entity holding it is flagged and no longer drawn).
    if (!textureName.empty() && game && game->getTextureManager())
        game->getTextureManager()->removeTexture(textureName);
    textureName.clear();
}

void meshGuideImage::reset()
{
    // Everything from a previous load is dropped and loaded is cleared first, so any early return
    // below leaves a guide with no picture, no handles and loaded false.
    releasePicture();
    clearHandles();
    loaded = false;
    if (!fileExists(assetFilename) || !game || !game->getRenderManager() || !game->getTextureManager())
        return;
    std::unique_ptr<textureObject> picture = loadTextureFromFile(assetFilename, "", true, false, true, -1, 0.f, 1.f,
                                                                 1.f, 0.f, -1, -1, -1);
    if (!picture || picture->textureId == 0) {
        std::cout << "meshGuideImage::reset() - ERROR! Could not load the guide image: " << assetFilename
                  << std::endl;
        return;
    }
    // Unique per guide, so removing it never touches another texture.
    textureName = "guide_image:" + std::to_string(id) + ":" + assetFilename;
    picture->name = textureName;
    textureObject* texture = game->getTextureManager()->addTexture(std::move(picture));
    auto entity = std::make_unique<renderBasicTextureEntity>(nullptr, game->getPlainProgram(), texture);
    entity->renderLayer = 1;
    entity->position = glm::vec2(0.f);
    entity->width = 2.f;
    entity->height = 2.f;
    imageEntity =
        static_cast<renderBasicTextureEntity*>(game->getRenderManager()->addRenderEntity(std::move(entity)));
    // loaded is set before the handles are fitted, because fitRectToHandles returns early while it
    // is false.
    loaded = true;
    for (const glm::vec2& corner : startCorners())
        addHandle(corner);
    // Handles start hidden; setVisible on the guide shows them together with the picture.
    setHandlesVisible(false);
    fitEntityToHandles();
}

void meshGuideImage::fitEntityToHandles()
{
    if (imageEntity)
        fitRectToHandles(imageEntity->width, imageEntity->height, imageEntity->position);
}

void meshGuideImage::tap(int kind, float x, float y)
{
    handleTap(kind, x, y, imageEntity);
}

bool meshGuideImage::containsPoint(float x, float y)
{
    return loaded && imageEntity->containsPoint(glm::vec2(x, y));
}

void meshGuideImage::setVisible(bool flag)
{
    if (!loaded)
        return;
    meshGuideMotor::setVisible(flag);
    imageEntity->visible = flag;
}

void meshGuideImage::setAlpha(float value)
{
    if (!loaded)
        return;
    meshGuideMotor::setAlpha(value);
    imageEntity->alpha = clampFloat(value, 0.f, 1.f);
}

void meshGuideImage::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshGuideImage");
}

// ---- meshGuideMotorManager ------------------------------------------------------------

meshGuideMotorManager::meshGuideMotorManager()
{
    setName("guideManager");
    setType("meshGuideMotorManager");
}

meshGuideMotorManager::~meshGuideMotorManager()
{
    clearGuides();
}

void meshGuideMotorManager::letGo(std::unique_ptr<meshGuideMotor> guide)
{
    // dead and externallyOwned are set whether or not the guide is registered; an unregistered
    // guide is deleted when guide leaves scope at the end of this call.
    guide->dead = true;
    guide->externallyOwned = false;
    // The game deletes it at its next sweep.
    if (guide->isRegistered())
        guide.release();
}

meshGuideMotor* meshGuideMotorManager::addGuide(std::unique_ptr<meshGuideMotor> guide, bool rename)
{
    if (!guide)
        return nullptr;
    // rename replaces any name the guide has with the first free guide_n, chosen before the guide
    // joins the list.
    if (rename)
        guide->setName(getNewGuideName());
    guides.push_back(std::move(guide));
    return guides.back().get();
}

std::string meshGuideMotorManager::getNewGuideName() const
{
    // Example: with guide_1 and guide_3 present the answer is guide_2; the loop ends because only
    // finitely many guides can hold a name.
    for (int n = 1;; ++n) {
        const std::string candidate = "guide_" + std::to_string(n);
        if (!getGuideByName(candidate))
            return candidate;
    }
}

void meshGuideMotorManager::removeGuide(const std::string& guideName, bool removeAsset)
{
    for (auto it = guides.begin(); it != guides.end();) {
        if ((*it)->getName() != guideName) {
            ++it;
            continue;
        }
        // This std::remove deletes the asset file from disk, not an element of the list; a failure
        // to delete is ignored.
        if (removeAsset && !(*it)->getAssetFilename().empty())
            std::remove((*it)->getAssetFilename().c_str());
        letGo(std::move(*it));
        // erase answers the next element, so every guide with the name is removed, not only the
        // first.
        it = guides.erase(it);
    }
}

void meshGuideMotorManager::clearGuides()
{
    for (auto& guide : guides)
        letGo(std::move(guide));
    guides.clear();
}

meshGuideMotor* meshGuideMotorManager::getGuideByName(const std::string& guideName) const
{
    for (const auto& guide : guides)
        if (guide->getName() == guideName)
            return guide.get();
    return nullptr;
}

std::vector<meshGuideMotor*> meshGuideMotorManager::getGuides() const
{
    std::vector<meshGuideMotor*> list;
    for (const auto& guide : guides)
        list.push_back(guide.get());
    return list;
}

void meshGuideMotorManager::addGuidesToGame(const std::string& categoryName)
{
    for (const auto& guide : guides) {
        basicGame* target = guide->getGame();
        // A guide without a game, or one its game already holds under its id, is skipped, so
        // calling this again adds no duplicates.
        if (!target || target->hasGameProcessObject(guide->id, guide.get()))
            continue;
        // Only a successful add marks the guide registered, which letGo later uses to hand it to
        // the game instead of deleting it.
        if (target->addGameProcessObject(categoryName, guide.get()))
            guide->setRegistered(true);
    }
}

void meshGuideMotorManager::setGuidesModeState(float frame, float start, float end)
{
    for (const auto& guide : guides)
        guide->setModeState(frame, start, end);
}

void meshGuideMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("guideManager");
    setType("meshGuideMotorManager");
    for (const auto& guide : guides)
        prepareNodeWrite(guide.get(), doc);
}

void meshGuideMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value motors(rapidjson::kObjectType);
    for (const auto& guide : guides)
        writeNode(doc, motors, guide->getName(), guide.get());
    writeValue(doc, jsonValue, "motors", motors);
}

void meshGuideMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject())
        return;
    const auto motorsIt = value.FindMember("motors");
    // A value without motors leaves the current guides in place; once motors is present they are
    // all let go, even if it turns out not to be an object.
    if (motorsIt == value.MemberEnd())
        return;
    clearGuides();
    if (!motorsIt->value.IsObject()) {
        std::cout << "meshGuideMotorManager::dataReadBack() - Warning, motors is not an object!" << std::endl;
        return;
    }
    for (const auto& member : motorsIt->value.GetObject()) {
        const std::string type = readString(member.value, "type");
        std::unique_ptr<meshGuideMotor> guide;
        // Only the two known guide types are rebuilt; a missing or unknown type string is reported
        // and the entry skipped.
        if (type == "meshGuideImage")
            guide = std::make_unique<meshGuideImage>();
        else if (type == "meshGuideVideo")
            guide = std::make_unique<meshGuideVideo>();
        if (!guide) {
            std::cout << "meshGuideMotorManager::dataReadBack() - Warning, skipping a guide of type " << type
                      << std::endl;
            continue;
        }
        // The read guide is not reset here, so it has no picture or handles until reset runs.
        guide->dataReadBack(doc, member.value);
        guides.push_back(std::move(guide));
    }
}
