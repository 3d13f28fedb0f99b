#pragma once
// The channel form of the keyframe tracks in a document: one object per
// animated property, {"times", "values", "type"}, kept in a motor's
// "interpolators" object under the property name. A Bezier channel lists every
// point (key, handle, handle, key, ...); a stepped channel lists its keys in
// ascending frame order.

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"

#include <string>

// Adds the channel object of a Bezier track under name; true.
bool writeDataBezierInterpolator(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& name,
                                 const bezierPathSplineInterpolator* interp);
// Replaces the track's points by the stored ones and rebuilds its frame table
// (with at least 2 points). Mismatched "times" and "values" lengths print
// "ERROR! readDataBezierInterpolator() - read_times.size() != read_values.size()"
// and leave the track without points.
void readDataBezierInterpolator(rapidjson::Document& doc, const rapidjson::Value& channel,
                                bezierPathSplineInterpolator* interp);
bool writeDataFixedInterpolator(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& name,
                                const fixedValueInterpolator* interp);
// Replaces the keys; a frame stored twice keeps the later value. Mismatched
// lengths print the reader's error and leave the track without keys.
void readDataFixedInterpolator(rapidjson::Document& doc, const rapidjson::Value& channel,
                               fixedValueInterpolator* interp);

// A motor's "interpolators" object: every Bezier and stepped track of the
// manager, by property name; other kinds are not written. True.
bool writeDataInterpolators(rapidjson::Document& doc, rapidjson::Value& motorObject,
                            const interpolatorManager& manager);
// Reads every channel of the motor's "interpolators" object into a new track
// of its "type", stored under the member name (replacing the interpolator of
// that name); members of any other type are skipped. An absent
// "interpolators" reads nothing. Returns the number of channels read.
int readDataInterpolators(rapidjson::Document& doc, const rapidjson::Value& motorObject,
                          interpolatorManager& manager);
