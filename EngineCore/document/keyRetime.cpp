#include "EngineCore/document/keyRetime.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <set>

namespace EngineAppUtilities {

namespace {

constexpr float kNoKeyAbove = std::numeric_limits<float>::max();
// Negative but above -1: a key may reach frame 0 and no lower.
constexpr float kNoKeyBelow = -std::numeric_limits<float>::min();
constexpr float kMinRetimeFactor = 0.1f;
constexpr float kMaxRetimeFactor = 100.f;

// The records of one channel in the pane's order, with the times they move to.
struct knotGroup {
    basicInterpolator* channel = nullptr;  // null: the records whose channel was not found
    std::vector<globalKnotCopyData> records;
    std::vector<float> newTimes;

    bezierPathSplineInterpolator* curve() const { return dynamic_cast<bezierPathSplineInterpolator*>(channel); }
    fixedValueInterpolator* track() const { return dynamic_cast<fixedValueInterpolator*>(channel); }
};

// Groups in order of first appearance. A row's records are consecutive, so a
// record naming the previous record's channel reuses its look-up.
std::vector<knotGroup> groupByChannel(const std::vector<interpolatorManager*>& motors,
                                      const std::vector<globalKnotCopyData>& records)
{
    std::vector<knotGroup> groups;
    std::map<basicInterpolator*, size_t> groupOf;
    const globalKnotCopyData* previous = nullptr;
    basicInterpolator* previousChannel = nullptr;
    for (const globalKnotCopyData& record : records) {
        basicInterpolator* channel = previousChannel;
        if (!previous || previous->holderName != record.holderName || previous->channelName != record.channelName)
            channel = findKnotInterpolator(motors, record);
        previous = &record;
        previousChannel = channel;
        auto slot = groupOf.emplace(channel, groups.size());
        if (slot.second) {
            groups.emplace_back();
            groups.back().channel = channel;
        }
        knotGroup& group = groups[slot.first->second];
        group.records.push_back(record);
        // A stepped track's keys sit on whole frames.
        if (record.isKey && group.track())
            group.records.back().time = std::trunc(record.time);
    }
    return groups;
}

// Key records in ascending order of their (old) times.
std::vector<size_t> keyRecordsInOrder(const knotGroup& group)
{
    std::vector<size_t> keys;
    for (size_t i = 0; i < group.records.size(); ++i) {
        if (group.records[i].isKey)
            keys.push_back(i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [&group](size_t a, size_t b) { return group.records[a].time < group.records[b].time; });
    return keys;
}

// The channel's key frames that no key record of the group selects, ascending.
std::vector<float> unselectedKeyFrames(const knotGroup& group)
{
    std::vector<float> frames;
    if (const bezierPathSplineInterpolator* curve = group.curve()) {
        std::set<int> selected;
        for (const globalKnotCopyData& record : group.records) {
            if (record.isKey)
                selected.insert(curve->getKeyPointIndexAtFrame(record.time));
        }
        const std::vector<glm::vec2>& points = curve->getPoints();
        for (size_t i = 0; i < points.size(); i += 3) {
            if (!selected.count(static_cast<int>(i)))
                frames.push_back(points[i].x);
        }
    } else if (const fixedValueInterpolator* track = group.track()) {
        std::set<int32_t> selected;
        for (const globalKnotCopyData& record : group.records) {
            if (record.isKey)
                selected.insert(static_cast<int32_t>(record.time));
        }
        for (const auto& key : track->getKeyMap()) {
            if (!selected.count(key.first))
                frames.push_back(static_cast<float>(key.first));
        }
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The first key record whose new time is not strictly between the unselected
// keys around its old time (or frame 0 and below); -1 when every key fits.
// Each key is bounded by its own neighbours, so a row whose selection has
// gaps cannot carry a key across an unselected one.
int findRefusedKey(const knotGroup& group)
{
    const std::vector<float> unselected = unselectedKeyFrames(group);
    for (size_t i = 0; i < group.records.size(); ++i) {
        if (!group.records[i].isKey)
            continue;
        const float oldTime = group.records[i].time;
        auto above = std::upper_bound(unselected.begin(), unselected.end(), oldTime);
        auto below = std::lower_bound(unselected.begin(), unselected.end(), oldTime);
        const float upper = above == unselected.end() ? kNoKeyAbove : *above;
        const float lower = below == unselected.begin() ? kNoKeyBelow : *(below - 1);
        const float newTime = group.newTimes[i];
        if (!(lower < newTime && newTime < upper))
            return static_cast<int>(i);
    }
    return -1;
}

void reportRefused(const knotGroup& group, float value)
{
    const std::pair<float, float> limits = getKnotMoveLimits(group.channel, group.records);
    std::cout << "EngineAppUtilities::retimeGlobalKnots() - Exceeded the global time boundaries. Min is: "
              << limits.first << " and Max is: " << limits.second << " while the current value is: " << value
              << std::endl;
}

// Writes every record's new time into the point (or key) it stands for. The
// points are found from the old times before anything moves, so any set of
// selected keys, adjacent or not, lands where its records say.
void writeNewTimes(const knotGroup& group)
{
    const std::vector<globalKnotCopyData>& records = group.records;
    if (bezierPathSplineInterpolator* curve = group.curve()) {
        std::vector<glm::vec2>& points = curve->getPoints();
        const int count = static_cast<int>(points.size());
        std::vector<int> pointOf(records.size(), -1);
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].isKey) {
                pointOf[i] = curve->getKeyPointIndexAtFrame(records[i].time);
                continue;
            }
            const int key = curve->getKeyPointIndexAtFrame(records[i].keyTime);
            const int handle = key + records[i].handleIndex;
            if (key >= 0 && (records[i].handleIndex == 1 || records[i].handleIndex == 2) && handle < count)
                pointOf[i] = handle;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            if (pointOf[i] >= 0)
                points[static_cast<size_t>(pointOf[i])].x = group.newTimes[i];
        }
        curve->fixHandles(); // also rebuilds the frame table
    } else if (fixedValueInterpolator* track = group.track()) {
        // Every selected key is taken out before any is put back, so keys
        // moving onto each other's old frames keep their own values.
        std::map<int32_t, int32_t>& keys = track->getKeyMap();
        std::vector<std::pair<int32_t, int32_t>> moved;
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].isKey)
                continue;
            auto key = keys.find(static_cast<int32_t>(records[i].time));
            if (key == keys.end())
                continue;
            moved.emplace_back(static_cast<int32_t>(group.newTimes[i]), key->second);
            keys.erase(key);
        }
        for (const auto& key : moved)
            track->setKeyValue(key.first, key.second);
    }
}

// Whole frames at least one frame apart, working away from the pivot: from
// the start each key sits at least one frame after the one before it, from
// the end at least one frame before the one after it.
void keepKeysApart(knotGroup& group, bool fromEnd)
{
    const std::vector<size_t> keys = keyRecordsInOrder(group);
    std::vector<float>& times = group.newTimes;
    if (fromEnd) {
        for (size_t k = keys.size(); k-- > 1;) {
            float& time = times[keys[k - 1]];
            time = std::floor(time);
            const float next = times[keys[k]];
            if (time > next - 1.f)
                time = next - 1.f;
        }
    } else {
        for (size_t k = 1; k < keys.size(); ++k) {
            float& time = times[keys[k]];
            time = std::floor(time);
            const float previous = times[keys[k - 1]];
            if (time < previous + 1.f)
                time = previous + 1.f;
        }
    }
}

// Prints the refusal of the group's key record bad (none: -1); true when
// the group refuses.
bool refuses(const knotGroup& group, int bad)
{
    if (bad < 0)
        return false;
    reportRefused(group, group.newTimes[static_cast<size_t>(bad)]);
    return true;
}

// A refused edit, or one that found no channel to move, changes nothing and
// records no checkpoint. Otherwise one checkpoint, then every channel's
// records land on their new times.
bool commitNewTimes(const std::vector<knotGroup>& groups, bool refused)
{
    const bool anyChannel =
        std::any_of(groups.begin(), groups.end(), [](const knotGroup& group) { return group.channel != nullptr; });
    if (refused || !anyChannel)
        return false;
    addUndoCheckpoint(2, true, true);
    for (const knotGroup& group : groups) {
        if (group.channel)
            writeNewTimes(group);
    }
    return true;
}

} // namespace

std::pair<float, float> getKnotMoveLimits(basicInterpolator* channel, const std::vector<globalKnotCopyData>& records)
{
    const std::pair<int, int> range = getPlaybackRange();
    std::pair<float, float> limits(static_cast<float>(range.first), static_cast<float>(range.second));
    if (!channel || records.empty())
        return limits;
    std::vector<float> times;
    for (const globalKnotCopyData& record : records)
        times.push_back(record.time);
    std::sort(times.begin(), times.end());
    const float earliest = times.front();
    const float latest = times.back();
    if (auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(channel)) {
        const int count = static_cast<int>(curve->getPoints().size());
        const int first = curve->getKeyPointIndexAtFrame(earliest);
        if (first > 0)
            limits.first = curve->getPoint(first - 1).x;
        const int last = curve->getKeyPointIndexAtFrame(latest);
        if (last >= 0 && last < count - 1)
            limits.second = curve->getPoint(last + 1).x;
    } else if (auto* track = dynamic_cast<const fixedValueInterpolator*>(channel)) {
        const int32_t first = static_cast<int32_t>(earliest);
        if (track->hasKey(first) && first > 0)
            limits.first = earliest;
        if (track->hasKey(static_cast<int32_t>(latest)))
            limits.second = latest;
    }
    return limits;
}

float findNearestKnotTime(const bezierPathSplineInterpolator* curve, bool before, float frame)
{
    float found = before ? kNoKeyBelow : kNoKeyAbove;
    if (!curve)
        return found;
    const std::vector<glm::vec2>& points = curve->getPoints();
    for (size_t i = 0; i < points.size(); i += 3) {
        const float key = points[i].x;
        if (before ? (key < frame && key > found) : (key > frame && key < found))
            found = key;
    }
    return found;
}

float findNearestKeyTime(const fixedValueInterpolator* track, bool before, float frame)
{
    float found = before ? kNoKeyBelow : kNoKeyAbove;
    if (!track)
        return found;
    for (const auto& entry : track->getKeyMap()) {
        const float key = static_cast<float>(entry.first);
        if (before ? (key < frame && key > found) : (key > frame && key < found))
            found = key;
    }
    return found;
}

bool shiftGlobalKnots(int offset, const std::vector<interpolatorManager*>& motors,
                      const std::vector<globalKnotCopyData>& records)
{
    std::vector<knotGroup> groups = groupByChannel(motors, records);
    bool refused = false;
    for (knotGroup& group : groups) {
        if (!group.channel)
            continue;
        for (const globalKnotCopyData& record : group.records)
            group.newTimes.push_back(record.time + static_cast<float>(offset));
        refused = refuses(group, findRefusedKey(group)) || refused;
    }
    return commitNewTimes(groups, refused);
}

bool retimeGlobalKnots(const std::vector<interpolatorManager*>& motors,
                       const std::vector<globalKnotCopyData>& records, bool fromEnd, float factor)
{
    factor = std::min(std::max(factor, kMinRetimeFactor), kMaxRetimeFactor);
    std::vector<knotGroup> groups = groupByChannel(motors, records);
    if (groups.empty())
        return false;

    // The span runs from the earliest to the latest selected key: a handle
    // after a row's last key does not move the pivot.
    float minTime = kNoKeyAbove;
    float maxTime = std::numeric_limits<float>::min();
    for (const knotGroup& group : groups) {
        const std::vector<size_t> keys = keyRecordsInOrder(group);
        const float first = keys.empty() ? group.records.front().time : group.records[keys.front()].time;
        const float last = keys.empty() ? group.records.back().time : group.records[keys.back()].time;
        minTime = std::min(minTime, first);
        maxTime = std::max(maxTime, last);
    }
    const float pivot = fromEnd ? maxTime : minTime;

    // Every record scales once about the one pivot, so rows keep their timing
    // relative to each other and a row's own order is kept.
    bool refused = false;
    for (knotGroup& group : groups) {
        for (const globalKnotCopyData& record : group.records) {
            const float scaled = pivot + (record.time - pivot) * factor;
            group.newTimes.push_back(record.isKey ? std::round(scaled) : scaled);
        }
        keepKeysApart(group, fromEnd);
        int bad = -1;
        if (group.channel) {
            bad = findRefusedKey(group);
        } else {
            const std::vector<size_t> keys = keyRecordsInOrder(group);
            if (!keys.empty())
                bad = static_cast<int>(keys.front());
        }
        refused = refuses(group, bad) || refused;
    }
    return commitNewTimes(groups, refused);
}

} // namespace EngineAppUtilities
