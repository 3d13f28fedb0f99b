/*
 * Converts keyframe tracks between interpolator objects and rapidjson channel objects. Each writer
 * builds its channel in a local object, fills parallel "times" and "values" arrays and a "type"
 * tag, and attaches the channel to the parent under the property name. Each reader takes the same
 * two arrays back and pairs them by index. writeDataInterpolators and readDataInterpolators apply
 * the per-track functions to a whole interpolatorManager. The "type" text a writer stores is
 * exactly the text the reader matches to pick the track class.
 */
#include "EngineCore/animation/channelJSON.h"

#include <iostream>
#include <memory>
#include <vector>

using namespace dataExSerialize;

bool writeDataBezierInterpolator(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& name,
                                 const bezierPathSplineInterpolator* interp)
{
    if (!interp) return false;
    // Each point splits into its x as the time and its y as the value, so points (0,1),(5,2)
    // become times [0,5] and values [1,2].
    const std::vector<glm::vec2>& points = interp->getPoints();
    std::vector<float> times, values;
    times.reserve(points.size());
    values.reserve(points.size());
    for (const glm::vec2& p : points) {
        times.push_back(p.x);
        values.push_back(p.y);
    }
    rapidjson::Value channel(rapidjson::kObjectType);
    writeFloatArray(doc, channel, "times", times);
    writeFloatArray(doc, channel, "values", values);
    writeString(doc, channel, "type", "bezierPathSplineInterpolator");
    writeValue(doc, parent, name, channel);
    return true;
}

void readDataBezierInterpolator(rapidjson::Document& doc, const rapidjson::Value& channel,
                                bezierPathSplineInterpolator* interp)
{
    if (!interp) return;
    // Clearing first means the channel's points never get appended after points already in the
    // track.
    interp->clearPoints();
    const std::vector<float> times = readFloatArray(channel, "times");
    const std::vector<float> values = readFloatArray(channel, "values");
    if (times.size() != values.size()) {
        std::cout << "ERROR! readDataBezierInterpolator() - read_times.size() != read_values.size()" << std::endl;
        return;
    }
    // getPoints hands back the track's own vector, so the points are filled in place.
    std::vector<glm::vec2>& points = interp->getPoints();
    points.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) points.emplace_back(times[i], values[i]);
    // The frame table is only rebuilt for a path of two or more points; with zero or one point it
    // is not rebuilt.
    if (points.size() >= 2) interp->rebuildFrameTable();
}

bool writeDataFixedInterpolator(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& name,
                                const fixedValueInterpolator* interp)
{
    if (!interp) return false;
    std::vector<int32_t> times, values;
    // Frames and values are pushed together in the key map's iteration order, so index i of both
    // arrays is the same key.
    for (const auto& key : interp->getKeyMap()) {
        times.push_back(key.first);
        values.push_back(key.second);
    }
    rapidjson::Value channel(rapidjson::kObjectType);
    writeIntArray(doc, channel, "times", times);
    writeIntArray(doc, channel, "values", values);
    writeString(doc, channel, "type", "fixedValueInterpolator");
    writeValue(doc, parent, name, channel);
    return true;
}

void readDataFixedInterpolator(rapidjson::Document& doc, const rapidjson::Value& channel,
                               fixedValueInterpolator* interp)
{
    if (!interp) return;
    // Old keys are dropped before reading, so a frame absent from the channel does not survive the
    // read.
    interp->getKeyMap().clear();
    const std::vector<int32_t> times = readIntArray(channel, "times");
    const std::vector<int32_t> values = readIntArray(channel, "values");
    if (times.size() != values.size()) {
        std::cout << "ERROR! readDataFixedInterpolator() - read_times.size() != read_values.size()" << std::endl;
        return;
    }
    for (size_t i = 0; i < times.size(); ++i) interp->setKeyValue(times[i], values[i]);
}

bool writeDataInterpolators(rapidjson::Document& doc, rapidjson::Value& motorObject,
                            const interpolatorManager& manager)
{
    rapidjson::Value channels(rapidjson::kObjectType);
    for (const auto& entry : manager.getInterpolators()) {
        const basicInterpolator* interp = entry.second.get();
        // The first cast that matches decides the channel form; a track matching neither cast adds
        // no member to the channels object.
        if (auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(interp)) {
            writeDataBezierInterpolator(doc, channels, entry.first, bezier);
        } else if (auto* fixed = dynamic_cast<const fixedValueInterpolator*>(interp)) {
            writeDataFixedInterpolator(doc, channels, entry.first, fixed);
        }
    }
    writeValue(doc, motorObject, "interpolators", channels);
    return true;
}

int readDataInterpolators(rapidjson::Document& doc, const rapidjson::Value& motorObject,
                          interpolatorManager& manager)
{
    const rapidjson::Value* channels = nullptr;
    // FindMember is only valid on an object, so a motor value of any other JSON type is treated
    // like a motor without channels.
    if (motorObject.IsObject()) {
        auto it = motorObject.FindMember("interpolators");
        if (it != motorObject.MemberEnd()) channels = &it->value;
    }
    if (!channels) return 0; // a motor without channels
    if (!channels->IsObject()) {
        std::cout << "readDataInterpolators() - Warning, interpolators has the wrong type!" << std::endl;
        return 0;
    }
    int count = 0;
    for (const auto& member : channels->GetObject()) {
        // The name is built with its stored length, so it matches the member name exactly.
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        const std::string type = readString(member.value, "type");
        // A member whose type text matches neither name falls through both branches, so it is
        // neither stored nor counted.
        if (type == "bezierPathSplineInterpolator") {
            // The (0, 0) arguments only give a starting object; readDataBezierInterpolator clears
            // its points and refills them from the channel.
            auto track = std::make_unique<bezierPathSplineInterpolator>(0.f, 0.f);
            readDataBezierInterpolator(doc, member.value, track.get());
            manager.setInterpolator(name, std::move(track));
            ++count;
        } else if (type == "fixedValueInterpolator") {
            auto track = std::make_unique<fixedValueInterpolator>();
            readDataFixedInterpolator(doc, member.value, track.get());
            manager.setInterpolator(name, std::move(track));
            ++count;
        }
    }
    return count;
}
