/*
 * Deforms a region with control points. reset fills a table with one weight per region point and
 * control point, computed from rest distances. Each run turns the pose points into frames and sums
 * weighted displacements, which are written as local displacements or, with post bindings, through
 * the triangle binder as post displacements. Pose points follow their tracks through
 * onInterpolatorUpdated or samplePosePoints, and they are added and removed together with their
 * control points by index. reset must follow any change to the control points, because run only
 * uses as many points as the weight table has columns.
 */
#include "EngineCore/motors/deform/meshDeformControlPtsMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/deformRegionPoints.h"
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- points --------------------------------------------------------------------

void meshDeformControlPt::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("");
    setType("meshDeformControlPt");
}

void meshDeformControlPt::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeGlmVec2(doc, jsonValue, "pt", pt);
    dataExSerialize::writeFloat(doc, jsonValue, "radius", radius);
}

void meshDeformControlPt::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    pt = dataExSerialize::readGlmVec2(value, "pt");
    radius = dataExSerialize::readFloat(value, "radius");
}

void meshDeformPosePt::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("");
    setType("meshDeformPosePt");
}

void meshDeformPosePt::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeString(doc, jsonValue, "pt_x_string", pt_x_string);
    dataExSerialize::writeString(doc, jsonValue, "pt_y_string", pt_y_string);
    dataExSerialize::writeString(doc, jsonValue, "angle_string", angle_string);
    dataExSerialize::writeString(doc, jsonValue, "scale_x_string", scale_x_string);
    dataExSerialize::writeString(doc, jsonValue, "scale_y_string", scale_y_string);
}

void meshDeformPosePt::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // pt, angle and scale are not read here. dataReadBack copies pt from the matching control
    // point, and angle and scale keep their values until the tracks update them.
    pt_x_string = dataExSerialize::readString(value, "pt_x_string");
    pt_y_string = dataExSerialize::readString(value, "pt_y_string");
    angle_string = dataExSerialize::readString(value, "angle_string");
    scale_x_string = dataExSerialize::readString(value, "scale_x_string");
    scale_y_string = dataExSerialize::readString(value, "scale_y_string");
}

// ---- motor -----------------------------------------------------------------------

meshDeformControlPtsMotor::meshDeformControlPtsMotor()
{
    setTypeName("meshDeformControlPtsMotor");
}

void meshDeformControlPtsMotor::addControlPoint(const meshDeformControlPt& point, const std::string& ptXName,
                                                const std::string& ptYName, const std::string& angleName,
                                                const std::string& scaleXName, const std::string& scaleYName)
{
    // The weights are not widened here, so the new point has no effect until the next reset raises
    // weightStride.
    controlPoints.push_back(point);
    meshDeformPosePt pose;
    pose.pt = point.pt;
    pose.pt_x_string = ptXName;
    pose.pt_y_string = ptYName;
    pose.angle_string = angleName;
    pose.scale_x_string = scaleXName;
    pose.scale_y_string = scaleYName;
    posePoints.push_back(pose);
}

void meshDeformControlPtsMotor::removeControlPoint(int index)
{
    if (index < 0 || index >= static_cast<int>(controlPoints.size()))
        return;
    controlPoints.erase(controlPoints.begin() + index);
    // The weight columns stay as they are until reset. Until then, each point after the removed
    // index reads the column of the point that came before it.
    if (index < static_cast<int>(posePoints.size()))
        posePoints.erase(posePoints.begin() + index);
}

void meshDeformControlPtsMotor::samplePosePoints(float frame)
{
    // A name with no track keeps the pose's current value. A name with a track is sampled at that
    // track's own time, dt * frame.
    auto valueAt = [this, frame](const std::string& name, float fallback) {
        const basicInterpolator* track = getInterpolator(name);
        return track ? track->getValueAt(track->dt * frame) : fallback;
    };
    for (meshDeformPosePt& pose : posePoints) {
        pose.pt.x = valueAt(pose.pt_x_string, pose.pt.x);
        pose.pt.y = valueAt(pose.pt_y_string, pose.pt.y);
        // The angle track holds degrees, so the radian fallback is converted to degrees and the
        // sampled result converted back to radians.
        pose.angle = degreesToRadians(valueAt(pose.angle_string, radiansToDegrees(pose.angle)));
        pose.scaleX = valueAt(pose.scale_x_string, pose.scaleX);
        pose.scaleY = valueAt(pose.scale_y_string, pose.scaleY);
    }
}

void meshDeformControlPtsMotor::onInterpolatorUpdated(basicInterpolator* interp, const std::string& name)
{
    const float value = interp->getValue();
    for (meshDeformPosePt& pose : posePoints) {
        // The tests are exclusive for each pose, so if one name serves both x and y, only x
        // changes. A name shared by several poses updates all of them.
        if (name == pose.pt_x_string)
            pose.pt.x = value;
        else if (name == pose.pt_y_string)
            pose.pt.y = value;
        else if (name == pose.scale_x_string)
            pose.scaleX = value;
        else if (name == pose.scale_y_string)
            pose.scaleY = value;
        else if (name == pose.angle_string)
            pose.angle = degreesToRadians(value);
    }
}

float meshDeformControlPtsMotor::getWeight(int g, int i) const
{
    const size_t at = static_cast<size_t>(g) * weightStride + static_cast<size_t>(i);
    // i must be below the stride so it does not spill into the next row. For example, with stride
    // 3, g 0 and i 4 would land on entry 4, which is g 1's second weight.
    if (g < 0 || i < 0 || static_cast<size_t>(i) >= weightStride || at >= weights.size())
        return 0.f;
    return weights[at];
}

glm::vec2 meshDeformControlPtsMotor::getSkinnedPt(int index) const
{
    return skinnedPointAt(skinnedPts, index);
}

void meshDeformControlPtsMotor::reset()
{
    // A negative point count is treated as zero, which leaves the table empty.
    const int32_t numPts = region ? std::max(region->getNumPts(), 0) : 0;
    weightStride = controlPoints.size();
    weights.assign(static_cast<size_t>(numPts) * weightStride, 0.f);
    for (int32_t g = 0; g < numPts; ++g) {
        const glm::vec2 p = region->getRestPt(g);
        for (size_t i = 0; i < weightStride; ++i) {
            const float d = glm::length(p - controlPoints[i].pt);
            const float r = controlPoints[i].radius;
            // At d = r both branches give 1, so the weight falls off without a jump. With r 2, d 3
            // gives 1 / 2^6 = 1/64, and d 4 gives 1/729.
            weights[g * weightStride + i] = r >= d ? 1.f : 1.f / std::pow(d - r + 1.f, 6.f);
        }
    }
    // The weights are kept for both modes, but local mode empties the binder and skinned array so
    // that no post-mode data lingers.
    if (!use_post_bindings || !region) {
        binder.clear();
        skinnedPts.clear();
        return;
    }
    skinnedPts.assign(3 * static_cast<size_t>(numPts), 0.f);
    binder.build(*region);
}

glm::vec2 meshDeformControlPtsMotor::displacementAt(int g, const glm::vec2& p) const
{
    const size_t count = poseFrames.size();
    // Row g starts here. Every i below poseFrames.size() is in range, because preparePoseFrames
    // caps that size at weightStride and run calls this only when the table fits the region.
    const float* w = weights.data() + static_cast<size_t>(g) * weightStride;
    glm::vec2 d(0.f);
    for (size_t i = 0; i < count; ++i) {
        const poseFrame& f = poseFrames[i];
        // The point is scaled about the rest position, then rotated and placed at the posed
        // position. Example: rest (0,0), posed (1,0), scale 1 and angle 90 degrees take p (1,0) to
        // (1,1), a displacement of (0,1) before weighting.
        const glm::vec2 local = (p - f.rest) * f.scale;
        const glm::vec2 moved = f.posed + glm::vec2(local.x * f.cosAngle - local.y * f.sinAngle,
                                                    local.x * f.sinAngle + local.y * f.cosAngle);
        d += w[i] * (moved - p);
    }
    return d;
}

void meshDeformControlPtsMotor::preparePoseFrames()
{
    // Pose points beyond the weights (added since the last reset) add nothing.
    const size_t count = std::min({posePoints.size(), controlPoints.size(), weightStride});
    poseFrames.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const meshDeformPosePt& pose = posePoints[i];
        poseFrames[i] = {controlPoints[i].pt, pose.pt, glm::vec2(pose.scaleX, pose.scaleY), std::cos(pose.angle),
                         std::sin(pose.angle)};
    }
}

void meshDeformControlPtsMotor::run()
{
    if (!region)
        return;
    const int32_t numPts = std::max(region->getNumPts(), 0);
    // Weights from a reset of another region size are not used.
    const bool weighted = weights.size() == static_cast<size_t>(numPts) * weightStride;
    // The frames are rebuilt on every run, so track values that changed since the last run take
    // effect.
    preparePoseFrames();
    if (!use_post_bindings) {
        // The displacement is added to what is already there rather than replacing it. Points
        // beyond the array's length are skipped. If the weights do not fit, nothing is added, but
        // local mode is still switched on.
        std::vector<glm::vec2>& local = region->getLocalDisplacements();
        const int32_t count = std::min(numPts, static_cast<int32_t>(local.size()));
        for (int32_t g = 0; weighted && g < count; ++g)
            local[g] += displacementAt(g, region->getRestPt(g));
        region->setUseLocalDisplacements(true);
        region->setUsePostDisplacements(false);
        return;
    }
    // Post mode needs a bone map, and without one this run writes nothing.
    if (!boneMap)
        return;
    postPts.resize(numPts);
    for (int32_t g = 0; g < numPts; ++g) {
        const glm::vec2 p = region->getRestPt(g);
        // If the weights do not fit, each point stays at rest, and the post displacements are
        // still written from those rest positions.
        postPts[g] = weighted ? p + displacementAt(g, p) : p;
    }
    binder.writePostDisplacements(*region, *boneMap, postPts, skinnedPts);
}

namespace {

template <typename Node>
void writeNodeList(rapidjson::Document& doc, rapidjson::Value& target, const char* key, std::vector<Node>& list)
{
    // The pointers refer to the list's own elements and stay valid because the list is not resized
    // during this call.
    std::vector<dataExSerialize::dataNode*> nodes;
    nodes.reserve(list.size());
    for (Node& node : list)
        nodes.push_back(&node);
    dataExSerialize::writeNodeArray(doc, target, key, nodes);
}

// Without the array member (or with one that is not an array) the list stays.
template <typename Node>
void readNodeList(rapidjson::Document& doc, const rapidjson::Value& value, const char* key, std::vector<Node>& list)
{
    if (!value.IsObject() || !value.HasMember(key) || !value[key].IsArray())
        return;
    // An existing list is replaced as a whole, and an array that is present but empty clears it.
    list.clear();
    for (const rapidjson::Value& element : value[key].GetArray()) {
        Node node;
        node.dataRead(doc, element);
        list.push_back(node);
    }
}

} // namespace

void meshDeformControlPtsMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshDeformControlPtsMotor");
    // Each child point is prepared too, which gives it an empty name and its type before the
    // arrays are written.
    for (meshDeformControlPt& point : controlPoints)
        dataExSerialize::prepareNodeWrite(&point, doc);
    for (meshDeformPosePt& pose : posePoints)
        dataExSerialize::prepareNodeWrite(&pose, doc);
}

void meshDeformControlPtsMotor::dataWrite(rapidjson::Document& doc)
{
    // The base members are written first, then the two arrays and the flag under the keys that
    // dataReadBack reads.
    meshDeformMotor::dataWrite(doc);
    writeNodeList(doc, getJsonValue(), "control_points", controlPoints);
    writeNodeList(doc, getJsonValue(), "pose_control_points", posePoints);
    dataExSerialize::writeBool(doc, getJsonValue(), "use_post_bindings", use_post_bindings);
}

void meshDeformControlPtsMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    meshDeformMotor::dataReadBack(doc, value);
    readNodeList(doc, value, "control_points", controlPoints);
    readNodeList(doc, value, "pose_control_points", posePoints);
    // The i-th pose point drives the i-th control point: a document whose
    // lists differ keeps only the pairs it has.
    if (controlPoints.size() != posePoints.size()) {
        std::printf("meshDeformControlPtsMotor::dataReadBack() - Warning, %zu control points but %zu pose points!\n",
                    controlPoints.size(), posePoints.size());
        // For example, 3 control points and 2 pose points keep the first 2 of each list.
        const size_t pairs = std::min(controlPoints.size(), posePoints.size());
        controlPoints.resize(pairs);
        posePoints.resize(pairs);
    }
    // The saved pose holds only track names, so each pose starts at its control point's rest
    // position until its tracks update it.
    for (size_t i = 0; i < posePoints.size(); ++i)
        posePoints[i].pt = controlPoints[i].pt;
    use_post_bindings = dataExSerialize::readBool(value, "use_post_bindings");
}

void registerControlPtsMotorTypes(meshBoneUtil::deformMotorTypeTable& table)
{
    // Registers the control-points kind with the meshDeformNodeDataWorker descriptor, so the table
    // can build both the motor and its descriptor by default construction.
    table.add(meshBoneUtil::makeDeformMotorType<meshDeformControlPtsMotor, meshDeformNodeDataWorker>(
        "meshDeformControlPtsMotor"));
}
