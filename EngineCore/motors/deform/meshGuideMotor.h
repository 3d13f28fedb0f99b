#pragma once
// Scene guides: reference pictures (or movies) placed in the animate view
// behind the character, saved with the document under "MeshGuideMotorManager".
//
// This is the saved part of a guide: its name, asset file, corner handle
// points and the mode state the manager copies in. Drawing, handles and input
// belong to the view's game and are added where the game lives.
//
// JSON of a guide: {"name", "type": "meshGuideImage" | "meshGuideVideo",
// "handle_points": [x0, y0, x1, y1, ...] (corners 0 lower left, 1 upper left,
// 2 upper right, 3 lower right), "asset_filename", and for a video guide
// "time_scale"}. The manager: {"name": "guideManager", "type":
// "meshGuideMotorManager", "motors": {<guide name>: guide, ...}}.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <box2d/b2_math.h>

#include <memory>
#include <string>
#include <vector>

class meshGuideMotor : public dataExSerialize::dataNode {
public:
    meshGuideMotor() = default;
    ~meshGuideMotor() override = default;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    const std::string& getAssetFilename() const { return assetFilename; }
    void setAssetFilename(const std::string& name) { assetFilename = name; }
    std::vector<b2Vec2>& getHandlePoints() { return handlePoints; }

    // Copied in by meshGuideMotorManager::setGuidesModeState.
    float getCurrentFrame() const { return currentFrame; }
    float getRangeStart() const { return rangeStart; }
    float getRangeEnd() const { return rangeEnd; }
    void setModeState(float frame, float start, float end);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "handle_points" then "asset_filename".
    void dataWrite(rapidjson::Document& doc) override;
    // "name", "handle_points" and "asset_filename"; nothing is loaded.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

protected:
    std::string assetFilename;
    std::vector<b2Vec2> handlePoints;
    float currentFrame = 0.f;
    float rangeStart = 0.f;
    float rangeEnd = 0.f;
};

class meshGuideImage : public meshGuideMotor {
public:
    explicit meshGuideImage(const std::string& assetFilenameIn = std::string());
    void dataPrepareWrite(rapidjson::Document& doc) override;
};

class meshGuideVideo : public meshGuideMotor {
public:
    explicit meshGuideVideo(const std::string& assetFilenameIn = std::string());
    float getTimeScale() const { return timeScale; }
    void setTimeScale(float scale) { timeScale = scale; }
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // A guide saved without "time_scale" plays at 1, not frozen at 0.
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value) override;

private:
    float timeScale = 1.f;
};

class meshGuideMotorManager : public dataExSerialize::dataNode {
public:
    meshGuideMotorManager();
    ~meshGuideMotorManager() override;
    meshGuideMotorManager(const meshGuideMotorManager&) = delete;
    meshGuideMotorManager& operator=(const meshGuideMotorManager&) = delete;

    // Takes the guide; with rename it first gets getNewGuideName. Appended.
    meshGuideMotor* addGuide(std::unique_ptr<meshGuideMotor> guide, bool rename);
    // "guide_<n>" for the smallest n from 1 that no guide uses.
    std::string getNewGuideName() const;
    // Removes every guide of the name (the others keep their order); with
    // removeAsset each one's asset file is deleted from disk as well.
    void removeGuide(const std::string& guideName, bool removeAsset);
    // Removes every guide.
    void clearGuides();
    meshGuideMotor* getGuideByName(const std::string& guideName) const;
    std::vector<meshGuideMotor*> getGuides() const;
    void setGuidesModeState(float frame, float start, float end);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": the guides are replaced by the stored "meshGuideImage"
    // and "meshGuideVideo" members (others are skipped with a warning);
    // without it nothing changes.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    std::vector<std::unique_ptr<meshGuideMotor>> guides;
};
