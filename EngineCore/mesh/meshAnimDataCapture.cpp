/*
 * Records each frame's bone start and end points from the bone cache into a map keyed by frame,
 * and replays them by time. computeFrameRange must run after capturing or loading: it sets the
 * first and last frame and the bone chain that sampleBone and averageBoneMidpoint rely on.
 * Sampling wraps time into one cycle and blends neighbouring frames linearly. The frames are saved
 * as one JSON object keyed by the frame number as text, one pose node each, and read back the same
 * way, replacing what was held.
 */
#include "EngineCore/mesh/meshAnimDataCapture.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"

#include <cmath>
#include <iostream>

namespace {

// Each bone a direct child of the one before it; the same check, and line,
// as a bone motor's chain check.
bool isChain(const std::vector<meshBone*>& bones)
{
    // An empty or one-bone list counts as a chain; the loop stops at the first break.
    for (size_t i = 1; i < bones.size(); ++i) {
        if (!bones[i - 1]->hasChild(bones[i])) {
            std::cout << "meshBonesMotor::addBones() - ERROR! Not child of sequence!" << std::endl;
            return false;
        }
    }
    return true;
}

boneCaptureData recordAt(const std::map<int32_t, meshAnimPoseCapture>& frames, int32_t frame, int32_t boneId)
{
    // A frame or bone not recorded gives zero points, which then enter the blend with their
    // weight.
    auto f = frames.find(frame);
    if (f == frames.end()) {
        return boneCaptureData();
    }
    const auto& bones = f->second.getBoneData();
    auto b = bones.find(boneId);
    return b == bones.end() ? boneCaptureData() : b->second;
}

} // namespace

meshAnimDataCapture::meshAnimDataCapture(const std::string& nameIn)
{
    setName(nameIn);
}

meshAnimDataCapture::meshAnimDataCapture(const meshAnimDataCapture& other)
    : dataExSerialize::dataNode(other), capture_data(other.capture_data)
{
}

meshAnimDataCapture& meshAnimDataCapture::operator=(const meshAnimDataCapture& other)
{
    dataExSerialize::dataNode::operator=(other);
    capture_data = other.capture_data;
    return *this;
}

void meshAnimDataCapture::captureFrame(meshBoneCacheManager& cache, const std::vector<meshBone*>& bones,
                                       int32_t frame)
{
    meshAnimPoseCapture pose;
    for (const meshBone* bone : bones) {
        // Keyed by the bone's tag id, not its name; only x and y of each point are kept.
        const auto pts = cache.retrieveSingleBoneValueAtTime(bone->getName(), static_cast<float>(frame));
        pose.setBoneData(bone->getTagId(), glm::vec2(pts.first.x, pts.first.y),
                         glm::vec2(pts.second.x, pts.second.y));
    }
    // Assignment replaces the whole earlier pose of this frame, dropping bones missing from this
    // list.
    capture_data[frame] = pose;
}

void meshAnimDataCapture::captureFrameRange(meshBoneCacheManager& cache, const std::vector<meshBone*>& bones,
                                            int32_t first, int32_t last)
{
    // A 64-bit counter, so last = INT32_MAX cannot overflow the increment and loop forever.
    for (int64_t frame = first; frame <= last; ++frame) {
        captureFrame(cache, bones, static_cast<int32_t>(frame));
    }
}

bool meshAnimDataCapture::computeFrameRange(meshBone* root)
{
    if (capture_data.empty()) {
        return false;
    }
    // The map is ordered by frame, so these are the smallest and largest frame; gaps between them
    // are not checked.
    first_frame = capture_data.begin()->first;
    last_frame = capture_data.rbegin()->first;
    // Only the earliest frame's bones make up the chain, and it is stored even when the check
    // below fails.
    bone_chain = meshBoneUtil::sortBonesAsChain(capture_data.begin()->second.getCapturedBones(root));
    return isChain(bone_chain);
}

boneCaptureData meshAnimDataCapture::sampleBone(int32_t boneId, float t) const
{
    // Example: first 10, last 20, t = 1.25 gives u 0.25, x 12.5, so frames 12 and 13 blend half
    // and half; t = -0.25 wraps to u 0.75.
    const float u = t - std::floor(t);
    // u stays below 1, so c + 1 reaches last_frame at most; with first equal to last, f is 0 and
    // only that frame counts.
    const float x = static_cast<float>(first_frame) + static_cast<float>(last_frame - first_frame) * u;
    const float c = std::floor(x);
    const float f = x - c;
    const boneCaptureData a = recordAt(capture_data, static_cast<int32_t>(c), boneId);
    const boneCaptureData b = recordAt(capture_data, static_cast<int32_t>(c + 1.f), boneId);
    boneCaptureData out;
    out.start_pt = (1.f - f) * a.start_pt + f * b.start_pt;
    out.end_pt = (1.f - f) * a.end_pt + f * b.end_pt;
    return out;
}

glm::vec2 meshAnimDataCapture::averageBoneMidpoint(int32_t boneId) const
{
    constexpr int samples = 100;
    glm::vec2 sum(0.f, 0.f);
    for (int i = 0; i < samples; ++i) {
        // i / 99 runs from 0 to 1; t = 1 wraps to 0, so the first frame is sampled twice.
        const boneCaptureData r = sampleBone(boneId, static_cast<float>(i) / static_cast<float>(samples - 1));
        sum += (r.start_pt + r.end_pt) * 0.5f;
    }
    return sum / static_cast<float>(samples);
}

int meshAnimDataCapture::getFirstFrameBoneCount() const
{
    return capture_data.empty() ? 0 : static_cast<int>(capture_data.begin()->second.getBoneData().size());
}

void meshAnimDataCapture::dataPrepareWrite(rapidjson::Document& doc)
{
    // The type is set before each frame is prepared as a child node.
    setType("meshAnimDataCapture");
    for (auto& frame : capture_data) {
        dataExSerialize::prepareNodeWrite(&frame.second, doc);
    }
}

void meshAnimDataCapture::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value frames(rapidjson::kObjectType);
    for (auto& frame : capture_data) {
        // Frame numbers become member names as text; dataRead turns them back with stringToInt.
        dataExSerialize::writeNode(doc, frames, intToString(frame.first), &frame.second);
    }
    dataExSerialize::writeValue(doc, jsonValue, "capture_data", frames);
}

void meshAnimDataCapture::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(dataExSerialize::readString(value, "name"));
    // The name and frames are reset before any check, so a missing or malformed capture_data
    // leaves an empty capture; range and chain are not touched here.
    capture_data.clear();
    if (!value.IsObject() || !value.HasMember("capture_data")) {
        return;
    }
    const rapidjson::Value& frames = value["capture_data"];
    if (!frames.IsObject()) {
        std::cout << "meshAnimDataCapture::dataRead() - Warning, capture_data is not an object, ignored!"
                  << std::endl;
        return;
    }
    for (const auto& member : frames.GetObject()) {
        meshAnimPoseCapture pose;
        pose.dataRead(doc, member.value);
        // Two names that give the same frame number keep the later pose.
        capture_data[stringToInt(member.name.GetString())] = pose;
    }
}
