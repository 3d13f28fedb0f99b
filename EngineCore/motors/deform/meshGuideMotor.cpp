/*
 * Keeps scene guides in a manager that owns them and saves them to and reads them from JSON. Each
 * guide writes its handle points and asset filename, and a video guide adds its time scale after
 * the base fields. The manager owns guides through unique pointers and hands out raw pointers,
 * which stay valid until the guide is removed, the list is cleared or the list is reread. On save,
 * each guide is nested under its name in a "motors" object. On read, the class is picked from each
 * member's "type", which each guide's dataPrepareWrite sets.
 */
#include "EngineCore/motors/deform/meshGuideMotor.h"

#include <cstdio>
#include <iostream>

using namespace dataExSerialize;

// ---- meshGuideMotor ---------------------------------------------------------------

void meshGuideMotor::setModeState(float frame, float start, float end)
{
    currentFrame = frame;
    rangeStart = start;
    rangeEnd = end;
}

void meshGuideMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // Only the type is set here; the name stays whatever addGuide or dataReadBack gave it.
    setType("meshGuideMotor");
}

void meshGuideMotor::dataWrite(rapidjson::Document& doc)
{
    // The name is not written here, but dataReadBack reads it from the member's "name".
    writeb2Vec2Array(doc, jsonValue, "handle_points", handlePoints);
    writeString(doc, jsonValue, "asset_filename", assetFilename);
}

void meshGuideMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(readString(value, "name"));
    handlePoints = readb2Vec2Array(value, "handle_points");
    assetFilename = readString(value, "asset_filename");
}

meshGuideImage::meshGuideImage(const std::string& assetFilenameIn)
{
    assetFilename = assetFilenameIn;
}

void meshGuideImage::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshGuideImage");
}

meshGuideVideo::meshGuideVideo(const std::string& assetFilenameIn)
{
    assetFilename = assetFilenameIn;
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
    // IsObject is checked first so HasMember is never asked of a non-object value; either failure
    // gives 1.
    timeScale = value.IsObject() && value.HasMember("time_scale") ? readFloat(value, "time_scale") : 1.f;
}

// ---- meshGuideMotorManager ------------------------------------------------------------

meshGuideMotorManager::meshGuideMotorManager()
{
    setName("guideManager");
    setType("meshGuideMotorManager");
}

meshGuideMotorManager::~meshGuideMotorManager() = default;

meshGuideMotor* meshGuideMotorManager::addGuide(std::unique_ptr<meshGuideMotor> guide, bool rename)
{
    // A null guide adds nothing and returns null.
    if (!guide) return nullptr;
    // The name is taken before the push, so the check does not count the guide itself. Without
    // rename, a name already in use is kept, and removeGuide would then remove both guides.
    if (rename) guide->setName(getNewGuideName());
    guides.push_back(std::move(guide));
    // The list still owns the guide; the pointer dangles after removeGuide, clearGuides, or a
    // dataReadBack that finds "motors".
    return guides.back().get();
}

std::string meshGuideMotorManager::getNewGuideName() const
{
    // The loop always ends because at most guides.size() names are taken. For example, guides
    // named guide_1 and guide_3 give guide_2.
    for (int n = 1;; ++n) {
        const std::string candidate = "guide_" + std::to_string(n);
        if (!getGuideByName(candidate)) return candidate;
    }
}

void meshGuideMotorManager::removeGuide(const std::string& guideName, bool removeAsset)
{
    for (auto it = guides.begin(); it != guides.end();) {
        if ((*it)->getName() != guideName) {
            ++it;
            continue;
        }
        // std::remove deletes the file by path; its result is ignored, so a missing file does not
        // stop the erase.
        if (removeAsset && !(*it)->getAssetFilename().empty()) std::remove((*it)->getAssetFilename().c_str());
        // erase returns the next element, so the loop neither skips a guide nor uses an invalid
        // iterator.
        it = guides.erase(it);
    }
}

void meshGuideMotorManager::clearGuides()
{
    guides.clear();
}

meshGuideMotor* meshGuideMotorManager::getGuideByName(const std::string& guideName) const
{
    for (const auto& guide : guides) {
        if (guide->getName() == guideName) return guide.get();
    }
    return nullptr;
}

std::vector<meshGuideMotor*> meshGuideMotorManager::getGuides() const
{
    std::vector<meshGuideMotor*> list;
    for (const auto& guide : guides) list.push_back(guide.get());
    return list;
}

void meshGuideMotorManager::setGuidesModeState(float frame, float start, float end)
{
    for (const auto& guide : guides) guide->setModeState(frame, start, end);
}

void meshGuideMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    // The name and type are set again here, so a name changed since construction is undone on
    // save.
    setName("guideManager");
    setType("meshGuideMotorManager");
    for (const auto& guide : guides) prepareNodeWrite(guide.get(), doc);
}

void meshGuideMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value motors(rapidjson::kObjectType);
    for (const auto& guide : guides) writeNode(doc, motors, guide->getName(), guide.get());
    writeValue(doc, jsonValue, "motors", motors);
}

void meshGuideMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject()) return;
    const auto motorsIt = value.FindMember("motors");
    if (motorsIt == value.MemberEnd()) return;
    // The list is cleared before the type check, so a "motors" that is not an object still leaves
    // no guides.
    guides.clear();
    if (!motorsIt->value.IsObject()) {
        std::cout << "meshGuideMotorManager::dataReadBack() - Warning, motors is not an object!" << std::endl;
        return;
    }
    for (const auto& member : motorsIt->value.GetObject()) {
        const std::string type = readString(member.value, "type");
        std::unique_ptr<meshGuideMotor> guide;
        if (type == "meshGuideImage") guide = std::make_unique<meshGuideImage>();
        else if (type == "meshGuideVideo") guide = std::make_unique<meshGuideVideo>();
        if (!guide) {
            std::cout << "meshGuideMotorManager::dataReadBack() - Warning, skipping a guide of type " << type
                      << std::endl;
            continue;
        }
        // The virtual call reaches meshGuideVideo's override for video guides, so their time_scale
        // is read too.
        guide->dataReadBack(doc, member.value);
        guides.push_back(std::move(guide));
    }
}
