/*
 * Lays each bone of the chain onto a path owned by a meshPathMotor. Each joint gets a path time
 * from getJointPathTime, and the path points at two neighbouring times form a segment. That
 * segment is turned by the angle, shifted by offsetX and offsetY, and then drawn toward a rigid
 * chain by keepLength. The path itself is looked up through the manager by pathId on every call.
 * Evaluation, however, uses pathFrames, a copy taken at set-up. After a set-up, run restarts
 * pathTime from the manager's time and then adds speed at the end of each step that has a path
 * with frames.
 */
#include "EngineCore/motors/bone/meshPathBoneMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <glm/glm.hpp>

#include <cmath>

namespace {

// A zero-length segment gives a zero direction instead of a division by zero. The bone's
// rest-length vector v and its offset o are then both zero.
glm::vec2 unitOrZero(const glm::vec2& v)
{
    const float len = glm::length(v);
    return len > 0.f ? v / len : glm::vec2(0.f, 0.f);
}

} // namespace

meshPathBoneMotor::meshPathBoneMotor()
{
    setTypeName("meshPathBoneMotor");
    addSetter("speed", [this](basicInterpolator* i) { speed = i->getValue(); });
    // Keyed in degrees and stored in radians for the cos and sin in run.
    addSetter("angle", [this](basicInterpolator* i) { angleRadians = degreesToRadians(i->getValue()); });
    addSetter("scale", [this](basicInterpolator* i) { scale = i->getValue(); });
    addSetter("timeOffset", [this](basicInterpolator* i) { timeOffset = i->getValue(); });
    addSetter("offsetX", [this](basicInterpolator* i) { offsetX = i->getValue(); });
    addSetter("offsetY", [this](basicInterpolator* i) { offsetY = i->getValue(); });
    // Keyed as a percent and held in [0, 1]: 40 gives 0.4, 150 gives 1, and −20 gives 0.
    addSetter("keepLength", [this](basicInterpolator* i) {
        keepLength = i->getValue() / 100.f;
        keepLength = keepLength < 0.f ? 0.f : (keepLength > 1.f ? 1.f : keepLength);
    });
    addSetter("manualPathTime", [this](basicInterpolator* i) { manualPathTime = i->getValue(); });

    const std::string type = "meshPathBoneMotor";
    registerPropertyHelp(type, "speed", "How fast it travels along the path.",
                         "1.0 is normal speed, increase to make it faster.");
    registerPropertyHelp(type, "angle", "Angle in Degrees of how the bones are oriented along the path",
                         "-360 to 360. 0 is default");
    registerPropertyHelp(type, "scale",
                         "How a group of bones are laid out along the path. Increase this value to stretch the bones "
                         "out more.",
                         "Any value > 0. Try 5.0 or 10.0.");
    registerPropertyHelp(type, "timeOffset", "The starting time offset of the position along the path.",
                         "Any value relative to your frame range.");
    registerPropertyHelp(type, "offsetX", "X dispalcement along the curve", "Any value.");
    registerPropertyHelp(type, "offsetY", "Y dispalcement along the curve", "Any value.");
    registerPropertyHelp(type, "keepLength",
                         "Tries to preserve the length of the bones. 100 is the maximum value where the length is "
                         "always preserved.",
                         "0 to 100.");
    registerPropertyHelp(type, "manualPathTime",
                         "Allows you to key manually where you are on the motion curve. If value is < 0, this value "
                         "is inactive.",
                         "0 to 100. 0 is start of the path, 100 is at the end of the path.");
}

meshPathMotor* meshPathBoneMotor::getPath() const
{
    // Looked up by id on each call, so renaming a path keeps the link, while removing it makes the
    // result null.
    if (manager == nullptr || manager->getPathMotorManager() == nullptr) {
        return nullptr;
    }
    return manager->getPathMotorManager()->findMotorById(pathId);
}

void meshPathBoneMotor::setPathByName(const std::string& pathName)
{
    if (manager == nullptr || manager->getPathMotorManager() == nullptr) {
        return;
    }
    // An unknown name leaves pathId as it was. pathFrames keeps the frames read at the last
    // setupFromBones until the next one.
    if (meshPathMotor* path = manager->getPathMotorManager()->findMotor(pathName)) {
        pathId = path->getId();
    }
}

float meshPathBoneMotor::getJointPathTime(int i) const
{
    // Joints are spaced 0.5 × scale path frames apart. When manualPathTime is 0 or more, a percent
    // between the first and last snapshot frames replaces pathTime. Example: frames 0 to 60,
    // manual 50, scale 2 and joint 2 give 2 + 0 + 30 = 32.
    const float base = static_cast<float>(i) * 0.5f * scale + timeOffset;
    if (manualPathTime >= 0.f && !pathFrames.empty()) {
        const float first = static_cast<float>(pathFrames.front());
        const float last = static_cast<float>(pathFrames.back());
        return base + first + (last - first) * manualPathTime * 0.01f;
    }
    return base + pathTime;
}

void meshPathBoneMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    // Cleared first, so that a missing path leaves no frames from an earlier one.
    pathFrames.clear();
    if (const meshPathMotor* path = getPath()) {
        pathFrames = path->getPathFrames();
    }
    restartPending = true;
}

void meshPathBoneMotor::run()
{
    if (restartPending) {
        restartPending = false;
        // pathTime restarts from the manager's current time, so the chain's position depends on
        // where the timeline is when it is set up again.
        pathTime = manager ? manager->getTime() : 0.f;
    }
    const meshPathMotor* path = getPath();
    if (path == nullptr) {
        // no path to follow: the chain shows its rest pose
        for (meshBone* bone : bones) {
            bone->setWorldStartPt(bone->getWorldRestStartPt());
            bone->setWorldEndPt(bone->getWorldRestEndPt());
        }
        return;
    }
    // The path exists but had no frames at set-up: bones are left as they are and pathTime is
    // held.
    if (pathFrames.empty()) {
        return;
    }
    const int n = static_cast<int>(bones.size());
    const float last = static_cast<float>(pathFrames.back());
    bool pastEnd = false;
    // Only joints 1 to n are tested. If any of them lies past the last frame, no bone is moved,
    // yet pathTime still grows below. With automatic time, the chain therefore stays where it is
    // until the next set-up.
    for (int j = 1; j <= n; ++j) {
        if (getJointPathTime(j) > last) {
            pastEnd = true;  // the chain stays where it was last placed
            break;
        }
    }
    if (!pastEnd) {
        const float c = std::cos(angleRadians);
        const float s = std::sin(angleRadians);
        glm::vec2 prevEnd(0.f, 0.f);
        for (int j = 0; j < n; ++j) {
            glm::vec2 a = path->getPathPointAtTime(pathFrames, getJointPathTime(j));
            glm::vec2 b = path->getPathPointAtTime(pathFrames, getJointPathTime(j + 1));
            // turn the segment about its midpoint
            const glm::vec2 mid = (a + b) * 0.5f;
            const glm::vec2 da = a - mid;
            const glm::vec2 db = b - mid;
            a = mid + glm::vec2(c * da.x - s * da.y, s * da.x + c * da.y);
            b = mid + glm::vec2(c * db.x - s * db.y, s * db.x + c * db.y);
            const glm::vec2 d = unitOrZero(b - a);
            const glm::vec2 across(-d.y, d.x);
            // offsetX moves along the turned segment and offsetY moves at 90 degrees
            // counter-clockwise from it. Both ends move by the same amount.
            const glm::vec2 o = d * offsetX + across * offsetY;
            a += o;
            b += o;
            meshBone* bone = bones[static_cast<size_t>(j)];
            // The rest length is measured on the 3D world rest points, so depth counts even though
            // the output is 2D.
            const float restLength = glm::length(glm::vec3(bone->getWorldRestEndPt() - bone->getWorldRestStartPt()));
            const glm::vec2 v = unitOrZero(b - a) * restLength;
            glm::vec2 start, end;
            if (j == 0) {
                // the first bone always keeps its rest length
                start = a;
                end = a + v;
            } else {
                // keepLength 0 puts the bone exactly on the path points a to b, so its length
                // follows the path. keepLength 1 starts it at the previous bone's end and runs it
                // at rest length in the segment's direction, giving a joined chain. Values between
                // are weighted averages of those two placements.
                start = (1.f - keepLength) * a + keepLength * prevEnd;
                end = (1.f - keepLength) * b + keepLength * (prevEnd + v);
            }
            // z is fixed to 0, whatever depth the rest pose had.
            bone->setWorldStartPt(glm::vec4(start.x, start.y, 0.f, 1.f));
            bone->setWorldEndPt(glm::vec4(end.x, end.y, 0.f, 1.f));
            prevEnd = end;
        }
    }
    // Advances by speed path frames on each run, whatever the manager's time step.
    pathTime += speed;
}

void meshPathBoneMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    setType("meshPathBoneMotor");
}

void meshPathBoneMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, jsonValue, "path_id", pathId);
}

void meshPathBoneMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                                     const std::vector<meshBone*>& allBones)
{
    meshBonesMotor::dataReadBack(doc, value, allBones);
    // Reads back only the id. The path itself is found later through getPath, once a linked path
    // manager holds a path with that id.
    pathId = dataExSerialize::readInt(value, "path_id");
}
