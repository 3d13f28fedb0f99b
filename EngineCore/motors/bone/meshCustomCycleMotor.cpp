/*
 * Replays a stored motion capture on the motor's bone chain as a repeating cycle. setupFromBones
 * finds the capture named by captureName through the manager's capture manager and accepts it only
 * when its captured chain has as many bones as the motor's. run then samples the capture at a time
 * built from phaseTime, speed and phase, places each sample by scale, displacement and rotation,
 * and writes the bones' world start and end points. The six animatable properties reach their
 * fields through setters registered in the constructor. The capture name is saved as
 * "capture_animation_name".
 */
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/mesh/meshAnimDataCapture.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"

#include <glm/glm.hpp>

#include <cmath>

meshCustomCycleMotor::meshCustomCycleMotor()
{
    setTypeName("meshCustomCycleMotor");
    // Each setter copies an interpolator's value into its field when the interpolators advance;
    // angle is keyed in degrees and stored in radians.
    addSetter("dispX", [this](basicInterpolator* i) { dispX = i->getValue(); });
    addSetter("dispY", [this](basicInterpolator* i) { dispY = i->getValue(); });
    addSetter("phase", [this](basicInterpolator* i) { phase = i->getValue(); });
    addSetter("scale", [this](basicInterpolator* i) { scale = i->getValue(); });
    addSetter("speed", [this](basicInterpolator* i) { speed = i->getValue(); });
    addSetter("angle", [this](basicInterpolator* i) { angleRadians = degreesToRadians(i->getValue()); });

    const std::string type = "meshCustomCycleMotor";
    registerPropertyHelp(type, "dispX",
                         "Determines the displacement or offset of the capture data in the X direction.", "Any value.");
    registerPropertyHelp(type, "dispY",
                         "Determines the displacement or offset of the capture data in the Y direction.", "Any value.");
    registerPropertyHelp(type, "phase",
                         "Determines how the capture animation starts. Use this to offset the timing of the capture "
                         "cycle animation.",
                         "Any value but try values 0 to 1.0 first.");
    registerPropertyHelp(type, "scale",
                         "Determines the overall physical size of the capture data, use this to scale up/down the "
                         "captured bone animation.",
                         "Any value.");
    registerPropertyHelp(type, "speed", "How quickly the captured animation data plays back.",
                         "Any value, but start with a value of 25.0 as the base default.");
    registerPropertyHelp(type, "angle",
                         "An angle rotation offset for the capture data, use this to rotate the resulting playback by "
                         "a certain angular value.",
                         "Any value.");
}

void meshCustomCycleMotor::setupFromBones()
{
    meshBonesMotor::setupFromBones();
    // Everything is cleared first, so any early return below leaves the motor not ready, and run
    // does nothing until the next successful set-up.
    ready = false;
    phaseTime = 0.f;
    capture = nullptr;
    chainBones.clear();
    captureBoneIds.clear();
    if (manager == nullptr || !isBoneChain(bones)) {
        return;
    }
    // chainBones holds the bones in the order sortBonesAsChain gives, which is then paired one for
    // one with the capture's bone chain.
    chainBones = meshBoneUtil::sortBonesAsChain(bones);
    meshAnimCaptureManager* captures = manager->getAnimCaptureManager();
    if (captures == nullptr) {
        return;
    }
    meshAnimDataCapture* cap = captures->findCapture(captureName);
    if (cap == nullptr || !cap->computeFrameRange(captures->getRootBone())) {
        return;
    }
    const std::vector<meshBone*>& captured = cap->getBoneChain();
    // Bones are paired by position, so the counts must match; a three-bone chain cannot replay a
    // two-bone capture.
    if (captured.size() != chainBones.size()) {
        return;
    }
    ready = true;
    capture = cap;
    for (const meshBone* bone : captured) {
        captureBoneIds.push_back(bone->getTagId());
    }
    // Every sample is taken relative to captureCentre, so the capture is replayed around that
    // point rather than at its recorded position.
    captureCentre = captureBoneIds.empty() ? glm::vec2(0.f, 0.f) : cap->averageBoneMidpoint(captureBoneIds[0]);
}

void meshCustomCycleMotor::run()
{
    if (!ready || capture == nullptr) {
        return;
    }
    // The capture lives in the capture manager's list, which the capture
    // windows may change before the next set-up; a capture that is no longer
    // there (removed, or moved by the list growing) is not read again.
    meshAnimCaptureManager* captures = manager ? manager->getAnimCaptureManager() : nullptr;
    if (captures == nullptr || captures->findCapture(captureName) != capture) {
        ready = false;
        capture = nullptr;
        return;
    }
    if (!chainBones.empty()) {
        // one cycle spans the capture's frames; sampleBone wraps t into it
        const float n = static_cast<float>(capture->getLastFrame() + 1 - capture->getFirstFrame());
        // Example: frames 10 to 33 give n = 24; with phaseTime 0.48, speed 25 and phase 0, t =
        // 0.48 / 24 * 25 = 0.5.
        const float t = phaseTime / n * speed + phase;

        // the turn the first bone's posed parent gives its rest direction
        meshBone* first = chainBones[0];
        const glm::vec4 restDelta = first->getWorldRestEndPt() - first->getWorldRestStartPt();
        const glm::mat4& parentMat = first->getParentWorldMat();
        // a is where the posed parent puts the first bone's rest start; every written point is an
        // offset from a, so the cycle moves with the parent.
        const glm::vec4 a = parentMat * first->getLocalRestStartPt();
        const glm::vec4 posedDelta = parentMat * first->getLocalRestEndPt() - a;
        // the signed angle from R to U; atan2 of (cross, dot) is the same
        // angle as acos(dot) signed by the cross product, without acos's loss
        // of precision near 0 (a parent at rest turns nothing); a bone of no
        // length has no direction and turns nothing
        float theta = 0.f;
        const glm::vec2 r(restDelta.x, restDelta.y);
        const glm::vec2 u(posedDelta.x, posedDelta.y);
        if (glm::length(r) > 0.f && glm::length(u) > 0.f) {
            // Example: r = (1, 0) and u = (0, 1) give atan2(1, 0) = +pi/2, a quarter turn
            // counterclockwise.
            theta = std::atan2(r.x * u.y - r.y * u.x, glm::dot(r, u));
        }
        const float w = theta + angleRadians;
        const float c = std::cos(w);
        const float s = std::sin(w);
        // turn rotates a 2D vector counterclockwise by w, the parent's turn plus the angle
        // property.
        auto turn = [c, s](const glm::vec2& v) { return glm::vec2(c * v.x - s * v.y, s * v.x + c * v.y); };

        const glm::vec2 disp(dispX, dispY);
        for (size_t i = 0; i < chainBones.size() && i < captureBoneIds.size(); ++i) {
            const boneCaptureData rec = capture->sampleBone(captureBoneIds[i], t);
            // Example: a sample 2 right of captureCentre with scale 0.5 and dispX 1 gives (2 * 0.5
            // + 1, 0) = (2, 0), which is then turned by w.
            const glm::vec2 sp = turn((rec.start_pt - captureCentre) * scale + disp);
            const glm::vec2 ep = turn((rec.end_pt - captureCentre) * scale + disp);
            // z and w are copied from a, so every written point lies in a's plane.
            chainBones[i]->setWorldStartPt(glm::vec4(a.x + sp.x, a.y + sp.y, a.z, a.w));
            chainBones[i]->setWorldEndPt(glm::vec4(a.x + ep.x, a.y + ep.y, a.z, a.w));
        }
    }
    // phaseTime grows only on runs that reach this line, so the cycle position counts steps since
    // set-up rather than following the manager's time.
    phaseTime += manager ? manager->getTimeStep() : 0.f;
}

void meshCustomCycleMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataPrepareWrite(doc);
    // setType after the base call replaces the base type, so the saved "type" is the one
    // createBoneMotorByType reads back to make this motor.
    setType("meshCustomCycleMotor");
}

void meshCustomCycleMotor::dataWrite(rapidjson::Document& doc)
{
    meshBonesMotor::dataWrite(doc);
    dataExSerialize::writeString(doc, jsonValue, "capture_animation_name", captureName);
}

void meshCustomCycleMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value,
                                        const std::vector<meshBone*>& allBones)
{
    meshBonesMotor::dataReadBack(doc, value, allBones);
    // The name is read after the base data and takes effect only at the next setupFromBones.
    captureName = dataExSerialize::readString(value, "capture_animation_name");
}
