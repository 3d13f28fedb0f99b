#pragma once
// Scene guides: reference pictures (or movies) placed in the animate view
// behind the character. A guide is at once a game process object of the
// view's game (category "ui": the game updates it every frame and its render
// manager draws its entities) and a data node saved with the document under
// "MeshGuideMotorManager".
//
// The manager owns its guides. A guide registered with a game is externally
// owned there; when the manager lets a registered guide go it flags it dead
// and hands it to the game, whose next sweep deletes it. A guide that never
// reached a game is deleted by the manager at once.
//
// JSON of a guide: {"name", "type": "meshGuideImage" | "meshGuideVideo",
// "handle_points": [x0, y0, x1, y1, ...] (corners 0 lower left, 1 upper left,
// 2 upper right, 3 lower right), "asset_filename", and for a video guide
// "time_scale"}. The manager: {"name": "guideManager", "type":
// "meshGuideMotorManager", "motors": {<guide name>: guide, ...}}.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/game/basicGameProcessInterface.h"

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

class basicGame;
class renderBasicEntity;
class renderBasicTextureEntity;
class renderVideoEntity;
class textureObject;

struct meshGuideHandle {
    // Owned by the game's render manager; flagged for removal with the guide.
    renderBasicTextureEntity* entity = nullptr;
    // 0.35, or 0.55 while the handle is being dragged.
    float baseScale = 0.35f;
};

class meshGuideMotor : public basicGameProcessInterface, public dataExSerialize::dataNode {
public:
    static constexpr float kHandleScale = 0.35f;
    static constexpr float kSelectedHandleScale = 0.55f;
    // Handles never shrink below this many world units.
    static constexpr float kMinHandleSize = 0.25f;

    explicit meshGuideMotor(basicGame* gameIn = nullptr);
    // Flags every handle entity for removal.
    ~meshGuideMotor() override;

    // Sizes the handles to the zoom.
    void update() override;
    virtual void reset() {}
    virtual bool containsPoint(float x, float y) { return false; }
    virtual void setVisible(bool flag);
    virtual void setAlpha(float value);

    void setGame(basicGame* gameIn) { game = gameIn; }
    basicGame* getGame() const { return game; }
    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;
    const std::string& getAssetFilename() const { return assetFilename; }
    void setAssetFilename(const std::string& name) { assetFilename = name; }
    std::vector<b2Vec2>& getHandlePoints() { return handlePoints; }
    const std::vector<meshGuideHandle>& getHandles() const { return handles; }
    glm::vec2 getHandlePosition(int index) const;

    void addHandle(const glm::vec2& point);
    void setHandlesVisible(bool flag);
    // The first handle whose entity contains the point, or -1.
    int hitTestHandles(float x, float y) const;
    void moveHandle(int index, const glm::vec2& delta);
    // 0.55 for that handle, 0.35 for the others (-1: all 0.35).
    void selectHandle(int index);

    // Copied in by meshGuideMotorManager::setGuidesModeState.
    float getCurrentFrame() const { return currentFrame; }
    float getRangeStart() const { return rangeStart; }
    float getRangeEnd() const { return rangeEnd; }
    void setModeState(float frame, float start, float end);

    // moveCorner once the picture is loaded (image and video guides alike).
    void dragCorner(int index, const glm::vec2& delta);

    // The manager sets it when the game took the guide.
    bool isRegistered() const { return registered; }
    void setRegistered(bool flag) { registered = flag; }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "handle_points" (the handles' current positions when there are any),
    // then "asset_filename".
    void dataWrite(rapidjson::Document& doc) override;
    // "name", "handle_points" and "asset_filename"; nothing is loaded.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

protected:
    // The four corners to load with: the saved points when there are exactly
    // four, else (-2, -2), (-2, 2), (2, 2), (2, -2).
    std::vector<glm::vec2> startCorners() const;
    // Removes the handles (flagging their entities) before a new load.
    void clearHandles();
    // Press, drag and release over the picture entity (image and video guides
    // alike, ignored until loaded); afterCornerDrag runs after a corner
    // moved, before the fit.
    void handleTap(int kind, float x, float y, renderBasicEntity* picture);
    // The picture rectangle the four handles span: width from corner 0 to 3,
    // height from corner 0 to 1, centre between corners 0 and 2. Nothing
    // unless loaded with four handles.
    void fitRectToHandles(float& width, float& height, glm::vec2& centre) const;
    virtual void afterCornerDrag(int index) {}
    virtual void fitToHandles() {}
    // Moves one corner by delta and its two neighbours along, keeping the
    // rectangle axis-aligned.
    void moveCorner(int index, const glm::vec2& delta);

    std::string assetFilename;
    std::vector<meshGuideHandle> handles;
    std::vector<b2Vec2> handlePoints;
    glm::vec2 lastPointer{0.f, 0.f};
    float currentFrame = 0.f;
    float rangeStart = 0.f;
    float rangeEnd = 0.f;
    bool registered = false;
    // The picture and handles are in the game (image and video guides).
    bool loaded = false;
    int selectedHandle = -1;
    bool draggingPicture = false;
};

class meshGuideImage : public meshGuideMotor {
public:
    explicit meshGuideImage(const std::string& assetFilenameIn = std::string(), basicGame* gameIn = nullptr);
    // Flags the picture for removal and frees its texture.
    ~meshGuideImage() override;

    void tap(int kind, float x, float y) override;
    // Loads the picture (a file that is missing or cannot be decoded leaves the
    // guide unloaded, with a message for the latter) and makes the handles.
    void reset() override;
    bool containsPoint(float x, float y) override;
    void setVisible(bool flag) override;
    void setAlpha(float value) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    void fitEntityToHandles();

    bool isLoaded() const { return loaded; }
    renderBasicTextureEntity* getImageEntity() const { return imageEntity; }
    int getSelectedHandle() const { return selectedHandle; }

private:
    void fitToHandles() override { fitEntityToHandles(); }
    // Flags the picture and frees its texture.
    void releasePicture();

    renderBasicTextureEntity* imageEntity = nullptr;
    // Name of the picture's texture in the game's texture manager.
    std::string textureName;
};

class meshGuideVideo : public meshGuideMotor {
public:
    explicit meshGuideVideo(const std::string& assetFilenameIn = std::string(), basicGame* gameIn = nullptr);
    // Flags the movie entity for removal.
    ~meshGuideVideo() override;

    // Shows the movie at current frame x time scale, then sizes the handles.
    void update() override;
    void tap(int kind, float x, float y) override;
    void reset() override;
    bool containsPoint(float x, float y) override;
    void setVisible(bool flag) override;
    void setAlpha(float value) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // What the base writes, then "time_scale".
    void dataWrite(rapidjson::Document& doc) override;
    // A guide saved without "time_scale" plays at 1, not frozen at 0.
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value) override;

    void fitEntityToHandles();
    // The movie quad's full size and centre in world units; 0 when not loaded.
    float getVideoScaleX() const;
    float getVideoScaleY() const;
    glm::vec2 getVideoPosition() const;

    float getTimeScale() const { return timeScale; }
    void setTimeScale(float scale) { timeScale = scale; }
    bool isLoaded() const { return loaded; }
    renderVideoEntity* getVideoEntity() const { return videoEntity; }

private:
    void fitToHandles() override { fitEntityToHandles(); }
    // Keeps the movie's aspect ratio after a corner drag.
    void afterCornerDrag(int index) override;

    renderVideoEntity* videoEntity = nullptr;
    float timeScale = 1.f;
};

class meshGuideMotorManager : public dataExSerialize::dataNode {
public:
    meshGuideMotorManager();
    // Lets every guide go (see the file comment).
    ~meshGuideMotorManager() override;
    meshGuideMotorManager(const meshGuideMotorManager&) = delete;
    meshGuideMotorManager& operator=(const meshGuideMotorManager&) = delete;

    // Takes the guide; with rename it first gets getNewGuideName. Appended.
    meshGuideMotor* addGuide(std::unique_ptr<meshGuideMotor> guide, bool rename);
    // "guide_<n>" for the smallest n from 1 that no guide uses.
    std::string getNewGuideName() const;
    // Lets every guide of the name go (the others keep their order); with
    // removeAsset each one's asset file is deleted from disk as well.
    void removeGuide(const std::string& guideName, bool removeAsset);
    void clearGuides();
    meshGuideMotor* getGuideByName(const std::string& guideName) const;
    std::vector<meshGuideMotor*> getGuides() const;
    // Registers every guide its game does not hold yet under the category.
    void addGuidesToGame(const std::string& categoryName);
    void setGuidesModeState(float frame, float start, float end);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": the guides are replaced by the stored "meshGuideImage"
    // and "meshGuideVideo" members (others are skipped with a warning);
    // without it nothing changes.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    // Dead and no longer externally owned: to the game when it holds the
    // guide, else deleted here.
    static void letGo(std::unique_ptr<meshGuideMotor> guide);

    std::vector<std::unique_ptr<meshGuideMotor>> guides;
};
