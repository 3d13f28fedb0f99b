/*
 * Keeps one region's triangle mesh in local coordinates and derives its placed points from a
 * scale, a counter-clockwise rotation and a translation. Setters only mark the placed points
 * stale. computeFinalPts rebuilds them and the bounding box, which containsPt and scaleTriPackages
 * then read, so call it after any change and before those. setPts and initWeights keep the
 * per-bone weight vectors at one entry per point, and dataRead pads short ones on load. dataWrite
 * and dataRead map each field to a JSON member of the node.
 */
#include "EngineCore/mesh/meshTriPackage.h"

#include "EngineCore/animation/geometryUtil.h"

#include <algorithm>
#include <cmath>
#include <iostream>

meshTriPackage::meshTriPackage(const std::string& nameIn, const std::vector<glm::vec2>& ptsIn,
                               const std::vector<int32_t>& indicesIn, const glm::vec2& uvScale, bool centre)
    : pts(ptsIn), indices(indicesIn)
{
    name = nameIn;
    // The uvs come from the points as given, so centring below moves the points but not the
    // texture mapping; e.g. point (10, 4) with uvScale (0.1, 0.25) gives uv (1, 1).
    uvs.reserve(pts.size());
    for (const auto& p : pts) {
        uvs.emplace_back(p.x * uvScale.x, p.y * uvScale.y);
    }
    if (centre) {
        centerPts();
    }
    should_recompute = true;
    tag_id = 0;
}

// Delegates with no points, so centring has no effect and the uv scale is never applied.
meshTriPackage::meshTriPackage() : meshTriPackage(std::string(), {}, {}, glm::vec2(1.f, 1.f), true) {}

// The base is default-constructed rather than copied; copyFrom then sets the node's name and type
// along with the mesh data.
meshTriPackage::meshTriPackage(const meshTriPackage& other) : dataNode()
{
    copyFrom(other);
}

meshTriPackage& meshTriPackage::operator=(const meshTriPackage& other)
{
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

void meshTriPackage::copyFrom(const meshTriPackage& other)
{
    pts = other.pts;
    indices = other.indices;
    uvs = other.uvs;
    final_pts = other.final_pts;
    weight_map = other.weight_map;
    name = other.name;
    type = other.type;
    translate = other.translate;
    scale_x = other.scale_x;
    scale_y = other.scale_y;
    angle = other.angle;
    should_recompute = other.should_recompute;
    bounding_box = other.bounding_box;
    tag_id = other.tag_id;
    string_id = other.string_id;
    // fixed_bone_ids stay this package's own
}

void meshTriPackage::setPts(const std::vector<glm::vec2>& ptsIn)
{
    pts = ptsIn;
    // Weights are resized, not remapped: weight i stays with point i, extra points get 0, and a
    // shorter list drops the trailing weights. The uvs are left as they are.
    resizeWeightsToPts();
    should_recompute = true;
}

void meshTriPackage::resizeWeightsToPts()
{
    for (auto& entry : weight_map) {
        entry.second.resize(pts.size(), 0.f);
    }
}

void meshTriPackage::setTranslate(const glm::vec2& t)
{
    translate = t;
    should_recompute = true;
}

void meshTriPackage::setScale(float x, float y)
{
    scale_x = x;
    scale_y = y;
    should_recompute = true;
}

void meshTriPackage::setAngle(float radians)
{
    angle = radians;
    should_recompute = true;
}

void meshTriPackage::centerPts()
{
    if (!pts.empty()) {
        // An empty list skips the mean but is still marked stale.
        const glm::vec2 mean = averagePoint(pts);
        for (auto& p : pts) {
            p -= mean;
        }
    }
    should_recompute = true;
}

void meshTriPackage::computeFinalPts()
{
    // Resized before the stale check so final_pts always has one entry per point, even when
    // nothing is recomputed; new entries stay (0, 0) until the next recomputation.
    final_pts.resize(pts.size(), glm::vec2(0.f));
    if (!should_recompute) {
        return;
    }
    should_recompute = false;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t i = 0; i < pts.size(); ++i) {
        const glm::vec2 q(pts[i].x * scale_x, pts[i].y * scale_y);
        // Scale first, then rotate counter-clockwise, then translate: point (1, 0) with scale (2,
        // 1), angle pi/2 and translate (5, 5) gives q = (2, 0), then (5, 7).
        final_pts[i] = glm::vec2(q.x * c - q.y * s + translate.x, q.y * c + q.x * s + translate.y);
    }
    // The box is refreshed only here, so getBoundingBox and containsPt see the placement from the
    // last recomputation.
    bounding_box = getPointsBounds(final_pts);
}

glm::vec2 meshTriPackage::getCentroid() const
{
    return pts.empty() ? glm::vec2(0.f) : averagePoint(pts);
}

std::pair<glm::vec2, glm::vec2> meshTriPackage::getPtsBoundingBox() const
{
    return getPointsBounds(pts);
}

bool meshTriPackage::containsPt(const glm::vec2& p) const
{
    // Cheap rejection against the stored box before any triangle is tested.
    const glm::vec2 centre = (bounding_box.first + bounding_box.second) * 0.5f;
    if (!pointInCenteredRect(p, centre, bounding_box.second.x - bounding_box.first.x,
                             bounding_box.second.y - bounding_box.first.y)) {
        return false;
    }
    std::vector<glm::vec2> corners(3);
    // Triangles are index triples over final_pts. Trailing indices short of a full triple are
    // ignored, and a triple with an out-of-range index is skipped instead of read.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool valid = true;
        for (size_t k = 0; k < 3; ++k) {
            const int32_t idx = indices[t + k];
            if (idx < 0 || static_cast<size_t>(idx) >= final_pts.size()) {
                valid = false;
                break;
            }
            corners[k] = final_pts[static_cast<size_t>(idx)];
        }
        if (valid && pointInPolygon(p, corners)) {
            return true;
        }
    }
    return false;
}

std::set<int32_t> meshTriPackage::getConnectedPts(int32_t k) const
{
    std::set<int32_t> connected;
    if (indices.size() < 3) {
        return connected;
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int32_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (tri[0] != k && tri[1] != k && tri[2] != k) {
            continue;
        }
        // k itself is left out, and the set merges corners shared by several triangles; e.g.
        // triangles (0,1,2) and (0,2,3) give {1, 2, 3} for k = 0.
        for (int32_t v : tri) {
            if (v != k) {
                connected.insert(v);
            }
        }
    }
    return connected;
}

std::vector<float>& meshTriPackage::getWeights(const std::string& boneName)
{
    // For an unknown name, operator[] inserts an empty vector, not one sized to the points.
    return weight_map[boneName];
}

void meshTriPackage::initWeights(const std::string& boneName)
{
    // Creates the entry, or resets an existing one to one zero per point.
    weight_map[boneName].assign(pts.size(), 0.f);
}

void meshTriPackage::clearWeights(const std::string& boneName)
{
    auto found = weight_map.find(boneName);
    if (found != weight_map.end()) {
        // Unknown names are left absent rather than created.
        found->second.assign(pts.size(), 0.f);
    }
}

void meshTriPackage::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    auto found = weight_map.find(oldName);
    if (found == weight_map.end()) {
        return;
    }
    // The vector is copied out before erase because erasing destroys the node it lives in; an
    // existing entry under newName is overwritten.
    std::vector<float> weights = found->second;
    weight_map.erase(found);
    weight_map[newName] = std::move(weights);
}

bool meshTriPackage::hasFixedBoneId(int32_t id) const
{
    return std::find(fixed_bone_ids.begin(), fixed_bone_ids.end(), id) != fixed_bone_ids.end();
}

void scaleTriPackages(const glm::vec2& scale, const std::vector<meshTriPackage*>& packages)
{
    if (packages.empty()) {
        return;
    }
    // g is the mean of the stored box centres, so each package's box should match its current
    // placement before this call.
    glm::vec2 g(0.f);
    for (const auto* p : packages) {
        g += (p->getBoundingBox().first + p->getBoundingBox().second) * 0.5f;
    }
    g /= static_cast<float>(packages.size());
    for (auto* p : packages) {
        // setScale only marks the package stale, so getFinalPts below still returns the points of
        // the old placement.
        p->setScale(p->getScaleX() * scale.x, p->getScaleY() * scale.y);
        std::vector<glm::vec2> moved = p->getFinalPts();
        for (auto& q : moved) {
            // Each old final point is scaled about g; with g = (0, 0) and scale (2, 2), the point
            // (4, 2) goes to (8, 4).
            q = scale * (q - g) + g;
        }
        // a package without final points keeps its translate
        if (!moved.empty()) {
            // When the points are centred, the old final points average to translate, so the new
            // translate is the old centre scaled about g.
            p->setTranslate(averagePoint(moved));
        }
        p->computeFinalPts();
    }
}

// ---- JSON ------------------------------------------------------------------------

namespace {

void writeVec2Pair(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const glm::vec2& v)
{
    dataExSerialize::writeGlmVec2(doc, target, key, v);
}

} // namespace

void meshTriPackage::dataPrepareWrite(rapidjson::Document&)
{
    // The type is set during preparation, ahead of dataWrite.
    setType("meshTriPackage");
}

void meshTriPackage::dataWrite(rapidjson::Document& doc)
{
    using namespace dataExSerialize;
    writeGlmVec2Array(doc, jsonValue, "tri_pts", pts);
    writeIntArray(doc, jsonValue, "tri_indices", indices);
    writeGlmVec2Array(doc, jsonValue, "tri_uvs", uvs);
    writeGlmVec2Array(doc, jsonValue, "final_tri_pts", final_pts);
    rapidjson::Value weights(rapidjson::kObjectType);
    for (const auto& entry : weight_map) {
        // Each bone becomes a member named after the bone; the std::map writes them in name order.
        writeFloatArray(doc, weights, entry.first, entry.second);
    }
    // rapidjson's AddMember appends without replacing, so a weight_map left from an earlier write
    // is removed first to avoid a duplicate key.
    if (jsonValue.HasMember("weight_map")) {
        jsonValue.RemoveMember("weight_map");
    }
    jsonValue.AddMember("weight_map", weights, doc.GetAllocator());
    writeVec2Pair(doc, jsonValue, "translate", translate);
    writeFloat(doc, jsonValue, "scale_x", scale_x);
    writeFloat(doc, jsonValue, "scale_y", scale_y);
    writeFloat(doc, jsonValue, "angle", angle);
    writeBool(doc, jsonValue, "should_recompute", should_recompute);
    // The dots are part of the key names; the pair is written as two flat members.
    writeVec2Pair(doc, jsonValue, "bounding_box.first", bounding_box.first);
    writeVec2Pair(doc, jsonValue, "bounding_box.second", bounding_box.second);
    writeInt(doc, jsonValue, "tag_id", tag_id);
    writeString(doc, jsonValue, "string_id", string_id);
    writeIntArray(doc, jsonValue, "fixed_bone_ids", fixed_bone_ids);
}

void meshTriPackage::dataRead(rapidjson::Document&, const rapidjson::Value& value)
{
    using namespace dataExSerialize;
    // The node's name is read directly from the "name" member.
    name = readString(value, "name");
    pts = readGlmVec2Array(value, "tri_pts");
    indices = readIntArray(value, "tri_indices");
    uvs = readGlmVec2Array(value, "tri_uvs");
    final_pts = readGlmVec2Array(value, "final_tri_pts");
    if (value.IsObject() && value.HasMember("weight_map")) {
        const rapidjson::Value& weights = value["weight_map"];
        if (weights.IsObject()) {
            // The old map is cleared only when the member is an object; a missing or wrong-typed
            // weight_map leaves the current weights in place.
            weight_map.clear();
            for (const auto& member : weights.GetObject()) {
                const std::string bone(member.name.GetString(), member.name.GetStringLength());
                // Each member is read back by its own name from the weights object.
                weight_map[bone] = readFloatArray(weights, bone);
            }
        } else {
            std::cout << "ERROR! meshTriPackage::dataRead() - weight_map of " << name << " is not an object, ignored"
                      << std::endl;
        }
    }
    translate = readGlmVec2(value, "translate");
    scale_x = readFloat(value, "scale_x");
    scale_y = readFloat(value, "scale_y");
    angle = readFloat(value, "angle");
    // The flag and box are restored as saved, so a package saved stale is recomputed on the next
    // computeFinalPts.
    should_recompute = readBool(value, "should_recompute");
    bounding_box.first = readGlmVec2(value, "bounding_box.first");
    bounding_box.second = readGlmVec2(value, "bounding_box.second");
    tag_id = readInt(value, "tag_id");
    string_id = readString(value, "string_id");
    fixed_bone_ids = readIntArray(value, "fixed_bone_ids");

    // Short weight lists are padded with 0 so every point has a weight; longer
    // ones are kept as read (nothing of the file is dropped).
    for (auto& entry : weight_map) {
        if (entry.second.size() != pts.size()) {
            std::cout << "WARNING! meshTriPackage::dataRead() - weights of " << entry.first << " in " << name
                      << " have " << entry.second.size() << " entries for " << pts.size() << " points" << std::endl;
        }
        if (entry.second.size() < pts.size()) {
            entry.second.resize(pts.size(), 0.f);
        }
    }
    // A uv count mismatch is only reported; the uvs are kept as read.
    if (uvs.size() != pts.size()) {
        std::cout << "WARNING! meshTriPackage::dataRead() - " << name << " has " << uvs.size() << " uvs for "
                  << pts.size() << " points" << std::endl;
    }
}
