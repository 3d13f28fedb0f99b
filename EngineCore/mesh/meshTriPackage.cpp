#include "EngineCore/mesh/meshTriPackage.h"

#include "EngineCore/animation/geometryUtil.h"

#include <algorithm>
#include <cmath>

meshTriPackage::meshTriPackage(const std::string& nameIn, const std::vector<glm::vec2>& ptsIn,
                               const std::vector<int32_t>& indicesIn, const glm::vec2& uvScale, bool centre)
    : pts(ptsIn), indices(indicesIn), name(nameIn)
{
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

meshTriPackage::meshTriPackage() : meshTriPackage(std::string(), {}, {}, glm::vec2(1.f, 1.f), true) {}

meshTriPackage::meshTriPackage(const meshTriPackage& other)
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
        const glm::vec2 mean = averagePoint(pts);
        for (auto& p : pts) {
            p -= mean;
        }
    }
    should_recompute = true;
}

void meshTriPackage::computeFinalPts()
{
    final_pts.resize(pts.size(), glm::vec2(0.f));
    if (!should_recompute) {
        return;
    }
    should_recompute = false;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t i = 0; i < pts.size(); ++i) {
        const glm::vec2 q(pts[i].x * scale_x, pts[i].y * scale_y);
        final_pts[i] = glm::vec2(q.x * c - q.y * s + translate.x, q.y * c + q.x * s + translate.y);
    }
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
    const glm::vec2 centre = (bounding_box.first + bounding_box.second) * 0.5f;
    if (!pointInCenteredRect(p, centre, bounding_box.second.x - bounding_box.first.x,
                             bounding_box.second.y - bounding_box.first.y)) {
        return false;
    }
    std::vector<glm::vec2> corners(3);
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
    return weight_map[boneName];
}

void meshTriPackage::initWeights(const std::string& boneName)
{
    weight_map[boneName].assign(pts.size(), 0.f);
}

void meshTriPackage::clearWeights(const std::string& boneName)
{
    auto found = weight_map.find(boneName);
    if (found != weight_map.end()) {
        found->second.assign(pts.size(), 0.f);
    }
}

void meshTriPackage::renameWeightBone(const std::string& oldName, const std::string& newName)
{
    auto found = weight_map.find(oldName);
    if (found == weight_map.end()) {
        return;
    }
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
    glm::vec2 g(0.f);
    for (const auto* p : packages) {
        g += (p->getBoundingBox().first + p->getBoundingBox().second) * 0.5f;
    }
    g /= static_cast<float>(packages.size());
    for (auto* p : packages) {
        p->setScale(p->getScaleX() * scale.x, p->getScaleY() * scale.y);
        std::vector<glm::vec2> moved = p->getFinalPts();
        for (auto& q : moved) {
            q = scale * (q - g) + g;
        }
        // a package without final points keeps its translate
        if (!moved.empty()) {
            p->setTranslate(averagePoint(moved));
        }
        p->computeFinalPts();
    }
}
