/*
 * Shows, frame by frame, one image of a manager's table on a single region by warping that
 * region's UVs. The constructor installs the "image" track and a setter that turns the track's
 * value into imageTag. update runs that setter through updateInterpolators, then run looks the tag
 * up in the manager's table. setRegion measures the region's UV box once and keeps its center and
 * size in fields. run combines that box with the image's texture center and size.
 * applyTimedImageKeys, setImageKey and removeImageKey all edit the same track, and reading back
 * marks stepped channels as image tracks again.
 */
#include "EngineCore/motors/deform/meshUVSwapMotor.h"

#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/regionMotorList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

// Per axis the scale is image size over region size: an image 0.1 wide on a region 0.4 wide gives
// 0.25. A region 0.5 wide showing an image 0.25 wide gives 0.5.
glm::vec2 uvSwapScale(const glm::vec2& imageSize, const glm::vec2& regionSize)
{
    auto axis = [](float image, float extent) {
        // The negated test also sends a NaN extent to 1, since NaN compares false with everything.
        if (!(extent > 0.f))
            return 1.f;
        const float ratio = image / extent;
        // A huge image over a tiny extent can overflow to infinity, for example 1e30 / 1e-30; that
        // also falls back to 1.
        return std::isfinite(ratio) ? ratio : 1.f;
    };
    return glm::vec2(axis(imageSize.x, regionSize.x), axis(imageSize.y, regionSize.y));
}

namespace {

// Toward zero, held inside the int range (a track read from a file, or a
// timing file's frames, may hold any number); NaN gives fallback.
int32_t truncateToInt(double value, int32_t fallback)
{
    if (std::isnan(value))
        return fallback;
    // Truncation comes before the clamp, so 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
    // Both bounds are exact in double, so the cast never sees an out-of-range value.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

meshUVSwapMotor::meshUVSwapMotor()
{
    auto track = std::make_unique<fixedValueInterpolator>();
    // dataReadBack applies this kind tag again to stepped channels after reading, so a loaded
    // track carries it as well.
    track->kindTag = basicInterpolator::kSpriteSwapImageTag;
    setInterpolator("image", std::move(track));
    // updateInterpolators fires this setter. A NaN track value sets the tag to -1.
    addSetter("image", [this](basicInterpolator* interp) { imageTag = truncateToInt(interp->getValue(), -1); });
}

meshUVSwapMotor::~meshUVSwapMotor() = default;

fixedValueInterpolator* meshUVSwapMotor::getImageTrack() const
{
    // Yields null when the "image" channel holds another interpolator kind; every caller then does
    // nothing.
    return dynamic_cast<fixedValueInterpolator*>(getInterpolator("image"));
}

void meshUVSwapMotor::setRegion(meshRenderRegion* regionIn)
{
    region = regionIn;
    if (region)
        regionId = region->getTagId();
    // Runs for a null region too, which resets the stored bounds to zero.
    computeRegionUVBounds();
}

void meshUVSwapMotor::computeRegionUVBounds(const std::function<glm::vec2(const glm::vec2&)>& toSpace)
{
    regionUVCenter = glm::vec2(0.f);
    regionUVSize = glm::vec2(0.f);
    const int32_t count = region ? region->getNumPts() : 0;
    if (count <= 0)
        return;
    const std::vector<glm::vec2>& reference = region->getRefUvs();
    // Reference UVs are used only when their count equals the point count. For example, 4 points
    // with 4 reference UVs use the reference list, while 4 points with none read the interleaved
    // u, v buffer.
    const bool useReference = reference.size() == static_cast<size_t>(count);
    const float* buffer = region->getUvs();
    if (!useReference && !buffer)
        return;
    // low starts at the largest float and high at the lowest, so the first point sets both.
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(std::numeric_limits<float>::lowest());
    for (int32_t i = 0; i < count; ++i) {
        glm::vec2 uv = useReference ? reference[static_cast<size_t>(i)] : glm::vec2(buffer[2 * i], buffer[2 * i + 1]);
        if (toSpace)
            uv = toSpace(uv);
        low = glm::min(low, uv);
        high = glm::max(high, uv);
    }
    // UVs whose u runs from 0.2 to 0.6 give center u 0.4 and size 0.4.
    regionUVCenter = (low + high) * 0.5f;
    regionUVSize = high - low;
}

void meshUVSwapMotor::run(meshUVMotorManager* manager)
{
    // A null manager is treated like a tag without an image.
    const meshUVImage* image = manager ? manager->getImage(imageTag) : nullptr;
    if (!image || !region)
        return;
    // The warp maps a reference uv to (uv - center) * scale + texCenter. With center 0.4, region
    // size 0.4 and image width 0.1, a point at u 0.6 lands 0.2 * 0.25 = 0.05 right of the image's
    // center.
    region->setUvWarpLocalOffset(regionUVCenter);
    region->setUvWarpGlobalOffset(image->getTexCenter());
    region->setUvWarpScale(uvSwapScale(glm::vec2(image->getWidth(), image->getHeight()), regionUVSize));
    region->setUseUvWarp(true);
    region->setTextureSlot(imageTag < 0 ? 1 : 0);
}

void meshUVSwapMotor::update(meshUVMotorManager* manager)
{
    // Tracks first, so run reads this frame's imageTag rather than the previous one.
    updateInterpolators();
    run(manager);
}

void meshUVSwapMotor::setImageKey(int32_t frame, int32_t tag)
{
    if (fixedValueInterpolator* track = getImageTrack())
        track->setKeyValue(frame, tag);
}

bool meshUVSwapMotor::removeImageKey(int32_t frame)
{
    fixedValueInterpolator* track = getImageTrack();
    return track && track->removeKey(frame);
}

void meshUVSwapMotor::applyTimedImageKeys(int32_t start, std::vector<std::pair<int32_t, std::string>>& timedTags,
                                          const std::map<std::string, int32_t>& tagImageKeys, float speed)
{
    fixedValueInterpolator* track = getImageTrack();
    if (!track || timedTags.empty())
        return;
    auto frameLess = [](const auto& a, const auto& b) { return a.first < b.first; };
    // m is the smallest listed frame. It keeps its value even after the list is shifted below.
    const int32_t m = std::min_element(timedTags.begin(), timedTags.end(), frameLess)->first;
    if (m < 0) {
        // Only negative runs are shifted, so frames -2 and 0 become 0 and 2.
        for (auto& entry : timedTags)
            entry.first = truncateToInt(static_cast<double>(entry.first) - m, 0);
    }
    // Products in single precision, as the timing tool computes them; sums
    // in double and held in the int range.
    auto scaled = [speed](double frames) {
        // For example, 3 frames at speed 0.5 give 1.5 in float, truncated to 1.
        return std::trunc(static_cast<double>(static_cast<float>(frames) * speed));
    };
    // Tracing start 10, speed 1 and frames -2, 0: after the shift the frames are 0, 2, base is 10
    // + (-2) = 8, and the landings are 8 + 2 = 10 and 8 + 4 = 12.
    const double base = static_cast<double>(start) + scaled(m);
    std::vector<int32_t> landings;
    landings.reserve(timedTags.size());
    for (const auto& entry : timedTags)
        landings.push_back(truncateToInt(base + scaled(static_cast<double>(entry.first) - m), start));

    // minmax rather than first and last entries, so an unsorted list or a negative speed still
    // yields the true span.
    const auto span = std::minmax_element(landings.begin(), landings.end());
    auto& keys = track->getKeyMap();
    // lower_bound of the lowest landing to upper_bound of the highest removes every key in that
    // closed range, ends included, and leaves keys outside it alone.
    keys.erase(keys.lower_bound(*span.first), keys.upper_bound(*span.second));
    for (size_t i = 0; i < timedTags.size(); ++i) {
        auto found = tagImageKeys.find(timedTags[i].second);
        // An unmapped name gets no key, but its frame was still cleared above if it lies inside
        // the span.
        if (found != tagImageKeys.end())
            track->setKeyValue(landings[i], found->second);
    }
}

void meshUVSwapMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    // Sets the type that the following dataWrite output is read back by.
    setType("meshUVSwapMotor");
}

void meshUVSwapMotor::dataWrite(rapidjson::Document& doc)
{
    // The motor is passed twice, once in each of the two roles the helper takes.
    regionMotorList::writeRegionAndChannels(doc, *this, regionId, *this);
}

void meshUVSwapMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // The helper reads the name and the channels into this motor and returns the region id.
    regionId = regionMotorList::readNameRegionAndChannels(doc, value, *this, *this);
    for (auto& entry : getInterpolators()) {
        // Every stepped channel gets the image kind tag, not only "image".
        if (dynamic_cast<fixedValueInterpolator*>(entry.second.get()))
            entry.second->kindTag = basicInterpolator::kSpriteSwapImageTag;
    }
}
