#pragma once
// Bends a region with control points: each has a rest position and a radius
// of full influence, and an animated pose (position, rotation, two-axis
// scale) that drags the region points near it along. Region point p moves by
// d = sum over control points i of w_i(p) * ((P_i + R(angle_i) S_i (p - c_i)) - p)
// with w = 1 within the radius r, else 1 / (dist - r + 1)^6 (not normalised).
//
// Without post bindings d is a local displacement (before skinning). With
// post bindings p + d is carried through the rest triangle that holds it
// (restTriangleBinder) and written as a post displacement (after skinning).
//
// The i-th pose point belongs to the i-th control point; its five tracks live
// in the motor's interpolator table under the names it holds. Saved with
// "control_points", "pose_control_points" and "use_post_bindings" after the
// base members.

#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/restTriangleBinder.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

class meshDeformControlPt : public dataExSerialize::dataNode {
public:
    meshDeformControlPt() = default;
    meshDeformControlPt(const glm::vec2& ptIn, float radiusIn) : pt(ptIn), radius(radiusIn) {}

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // rest position, in the region's rest-point coordinates
    glm::vec2 pt{0.f, 0.f};
    float radius = 0.f;
};

class meshDeformPosePt : public dataExSerialize::dataNode {
public:
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // Values come from the tracks; only the names are saved.
    glm::vec2 pt{0.f, 0.f};
    // radians (the track holds degrees)
    float angle = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;
    std::string pt_x_string;
    std::string pt_y_string;
    std::string angle_string;
    std::string scale_x_string;
    std::string scale_y_string;
};

class meshDeformControlPtsMotor : public meshDeformMotor {
public:
    meshDeformControlPtsMotor();

    void onInterpolatorUpdated(basicInterpolator* interp, const std::string& name) override;
    void run() override;
    // Weights; in the post mode also the triangle binder and skinned array.
    void reset() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value) override;

    // Appends the control point and its pose point (at the control point,
    // angle 0, scale 1) with the names of its five tracks; the caller makes
    // the tracks.
    void addControlPoint(const meshDeformControlPt& point, const std::string& ptXName, const std::string& ptYName,
                         const std::string& angleName, const std::string& scaleXName,
                         const std::string& scaleYName);
    // Removes both points at the index (nothing outside the list); the caller
    // deletes the tracks.
    void removeControlPoint(int index);
    std::vector<meshDeformControlPt>& getControlPoints() { return controlPoints; }
    std::vector<meshDeformPosePt>& getPoseControlPoints() { return posePoints; }
    bool getUsePostBindings() const { return use_post_bindings; }
    void setUsePostBindings(bool flag) { use_post_bindings = flag; }
    // Each pose point takes its tracks' values at the frame.
    void samplePosePoints(float frame);

    // Weight of control point i on region point g (0 outside the tables).
    float getWeight(int g, int i) const;
    const std::vector<glm::vec2>& getPostPts() const { return postPts; }
    const restTriangleBinder& getBinder() const { return binder; }
    glm::vec2 getSkinnedPt(int index) const;

private:
    // One pose point as the run applies it, its rotation taken once per run.
    struct poseFrame {
        glm::vec2 rest;
        glm::vec2 posed;
        glm::vec2 scale;
        float cosAngle;
        float sinAngle;
    };

    void preparePoseFrames();
    // The summed displacement of region point g at rest point p.
    glm::vec2 displacementAt(int g, const glm::vec2& p) const;

    std::vector<meshDeformControlPt> controlPoints;
    std::vector<meshDeformPosePt> posePoints;
    // region point g, control point i -> weights[g * weightStride + i]
    std::vector<float> weights;
    size_t weightStride = 0;
    bool use_post_bindings = false;
    std::vector<poseFrame> poseFrames;
    std::vector<glm::vec2> postPts;
    restTriangleBinder binder;
    // 3 floats per region point
    std::vector<float> skinnedPts;
};
