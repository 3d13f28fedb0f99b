/*
 * Stores a path as an ordered map from integer frame to 2D point and edits and samples it. The
 * evaluation treats each point whose index is a multiple of three as a key that opens a cubic
 * segment through the next two points, which act as control points. Key edits keep that layout:
 * new control points are placed on a straight line between keys, at a quarter and three quarters
 * of both the frame gap and the distance. Sampling takes a caller's snapshot of frames and reads
 * the points stored at them. meshPathMotorManager owns the paths, gives each one a free name of
 * the form path_N and a positive id, and writes and reads them as one JSON object keyed by name.
 */
#include "EngineCore/motors/bone/meshPathMotor.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Frames inside the editing operations: interpolated in single precision and
// truncated toward zero.
int32_t lerpFrame(int32_t a, int32_t b, float t)
{
    // Example: between frames 10 and 15, t = 0.25 gives 11.25, which truncates to 11, and t = 0.75
    // gives 13.75, which truncates to 13. With keys only a few frames apart, a computed frame can
    // land on a key and overwrite it; canInsertKeyAt asks for a gap of at least five frames.
    return static_cast<int32_t>((1.f - t) * static_cast<float>(a) + t * static_cast<float>(b));
}

glm::vec2 lerpPoint(const glm::vec2& p, const glm::vec2& q, float t) { return (1.f - t) * p + t * q; }

glm::vec2 lerp2(const glm::vec2& p, const glm::vec2& q, float t) { return p + (q - p) * t; }

} // namespace

// ---- meshPathMotor ---------------------------------------------------------------

std::vector<int32_t> meshPathMotor::getPathFrames() const
{
    std::vector<int32_t> frames;
    frames.reserve(points.size());
    for (const auto& p : points) {
        frames.push_back(p.first);
    }
    return frames;
}

std::vector<int32_t> meshPathMotor::getKeyFrames() const
{
    std::vector<int32_t> keys;
    // isKeyIndex is applied to the position in frame order, so which frames count as keys moves
    // whenever points are added or removed before them.
    keys.reserve(points.size() / 3 + 1);
    int i = 0;
    for (const auto& p : points) {
        if (isKeyIndex(i)) {
            keys.push_back(p.first);
        }
        ++i;
    }
    return keys;
}

std::set<int32_t> meshPathMotor::getKeyFrameSet() const
{
    const std::vector<int32_t> keys = getKeyFrames();
    return std::set<int32_t>(keys.begin(), keys.end());
}

std::pair<int32_t, int32_t> meshPathMotor::getFrameRange() const
{
    if (points.empty()) {
        // An empty path reports the range 0 to 0, which cannot be told apart from a path with a
        // single point at frame 0.
        return {0, 0};
    }
    return {points.begin()->first, points.rbegin()->first};
}

std::optional<glm::vec2> meshPathMotor::findPathPoint(int32_t frame) const
{
    auto it = points.find(frame);
    if (it == points.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<glm::vec2> meshPathMotor::findKeyPoint(int32_t frame) const
{
    // Builds the key set on every call, so the cost grows with the path size.
    if (getKeyFrameSet().count(frame) == 0) {
        return std::nullopt;
    }
    return findPathPoint(frame);
}

std::pair<int32_t, int32_t> meshPathMotor::getNeighbourFrames(int32_t frame) const
{
    // Gives the nearest stored frames strictly below and strictly above; a side with none falls
    // back to the frame itself. Example: with points at 0, 5 and 10, frame 5 gives (0, 10) and
    // frame 7 gives (5, 10).
    std::pair<int32_t, int32_t> out(frame, frame);
    auto above = points.upper_bound(frame);
    if (above != points.end()) {
        out.second = above->first;
    }
    auto below = points.lower_bound(frame);
    if (below != points.begin()) {
        out.first = std::prev(below)->first;
    }
    return out;
}

void meshPathMotor::removePointsBetween(int32_t a, int32_t b)
{
    if (b <= a) {
        return;
    }
    // Both ends are kept. Example: a = 0 and b = 12 erase frames 1 to 11.
    points.erase(points.upper_bound(a), points.lower_bound(b));
}

void meshPathMotor::remapFrames(const std::vector<std::pair<int32_t, int32_t>>& oldToNew)
{
    // All points are collected before anything is erased or written, so chained moves such as 3→4
    // and 4→5 keep both points. A new frame that equals an unlisted existing point overwrites it.
    std::vector<std::pair<int32_t, glm::vec2>> taken;
    taken.reserve(oldToNew.size());
    for (const auto& m : oldToNew) {
        auto it = points.find(m.first);
        if (it != points.end()) {
            taken.emplace_back(m.second, it->second);
        }
    }
    for (const auto& m : oldToNew) {
        points.erase(m.first);
    }
    for (const auto& t : taken) {
        points[t.first] = t.second;
    }
}

void meshPathMotor::translate(float dx, float dy)
{
    for (auto& p : points) {
        p.second += glm::vec2(dx, dy);
    }
}

glm::vec2 meshPathMotor::getCentroid() const
{
    if (points.empty()) {
        return glm::vec2(0.f, 0.f);
    }
    glm::vec2 sum(0.f, 0.f);
    // Control points count as much as keys in this mean, so scale centres on all stored points,
    // not on the keys alone.
    for (const auto& p : points) {
        sum += p.second;
    }
    return sum / static_cast<float>(points.size());
}

void meshPathMotor::scale(float sx, float sy)
{
    const glm::vec2 c = getCentroid();
    for (auto& p : points) {
        p.second = c + (p.second - c) * glm::vec2(sx, sy);
    }
}

bool meshPathMotor::canInsertKeyAt(int32_t frame) const
{
    if (points.empty()) {
        return true;
    }
    const std::vector<int32_t> keys = getKeyFrames();
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i - 1] < frame && frame < keys[i]) {
            // Inside the range, a frame at most four frames from the key on either side is
            // refused. Example: with keys 0 and 12, frames 1 to 4 and 8 to 11 are refused and 5 to
            // 7 are allowed. A frame equal to a key passes.
            if (frame - keys[i - 1] <= 4 || keys[i] - frame <= 4) {
                return false;
            }
        }
    }
    const int32_t first = points.begin()->first;
    const int32_t last = points.rbegin()->first;
    if (frame < first) {
        // Outside the range the new key must be at least five frames from the end point.
        return first - frame >= 5;
    }
    if (frame > last) {
        return frame - last >= 5;
    }
    return true;
}

void meshPathMotor::addKeyPoint(int32_t frame, const glm::vec2& pt)
{
    const std::vector<int32_t> keys = getKeyFrames();
    if (keys.empty()) {
        // The first point of an empty path becomes a lone key with no control points.
        points[frame] = pt;
        return;
    }
    if (std::binary_search(keys.begin(), keys.end(), frame)) {
        // Moving an existing key leaves its control points where they were.
        points[frame] = pt;
        return;
    }
    if (frame < keys.front()) {
        const int32_t c = keys.front();
        const glm::vec2 pc = points[c];
        points[frame] = pt;
        // Example: a new key at 0 before a first key at 20 gets control points at 5 and 15, a
        // quarter and three quarters of the way along the line to it.
        points[lerpFrame(frame, c, 0.25f)] = lerpPoint(pt, pc, 0.25f);
        points[lerpFrame(frame, c, 0.75f)] = lerpPoint(pt, pc, 0.75f);
        return;
    }
    if (frame > keys.back()) {
        const int32_t c = keys.back();
        const glm::vec2 pc = points[c];
        points[frame] = pt;
        points[lerpFrame(c, frame, 0.25f)] = lerpPoint(pc, pt, 0.25f);
        points[lerpFrame(c, frame, 0.75f)] = lerpPoint(pc, pt, 0.75f);
        return;
    }
    const auto next = std::upper_bound(keys.begin(), keys.end(), frame);
    const int32_t a = *std::prev(next);
    const int32_t b = *next;
    const glm::vec2 pa = points[a];
    const glm::vec2 pb = points[b];
    // The old control points between the neighbouring keys are dropped, and both halves get
    // straight-line control points, so any curve that segment had is lost.
    removePointsBetween(a, b);
    points[lerpFrame(a, frame, 0.25f)] = lerpPoint(pa, pt, 0.25f);
    points[lerpFrame(a, frame, 0.75f)] = lerpPoint(pa, pt, 0.75f);
    points[frame] = pt;
    points[lerpFrame(frame, b, 0.25f)] = lerpPoint(pt, pb, 0.25f);
    points[lerpFrame(frame, b, 0.75f)] = lerpPoint(pt, pb, 0.75f);
}

bool meshPathMotor::removeKeyPoint(int keyNumber)
{
    const std::vector<int32_t> frames = getPathFrames();
    // At least two keys must remain afterwards. keyNumber is mapped to a point index through
    // keyToPointIndex.
    if (getKeyFrames().size() < 2 || keyNumber < 0) {
        return false;
    }
    const size_t i = static_cast<size_t>(keyToPointIndex(keyNumber));
    if (i >= frames.size()) {
        return false;
    }
    const size_t n = frames.size();
    // Dropping the first key also drops the next two points, its control points, so the following
    // key opens the path.
    if (i == 0) {
        for (size_t k = 0; k < 3 && k < n; ++k) {
            points.erase(frames[k]);
        }
        return true;
    }
    if (i == n - 1) {
        for (size_t k = 0; k < 3 && k < n; ++k) {
            points.erase(frames[n - 1 - k]);
        }
        return true;
    }
    if (i < 3 || i + 3 >= n) {
        return false;  // an incomplete path: no neighbouring keys to join
    }
    // Example: for a key at index 6, with its neighbours at 3 and 9, points 4 to 8 are erased, and
    // the neighbours are joined by straight-line control points at 1/4 and 3/4.
    const int32_t a = frames[i - 3];
    const int32_t b = frames[i + 3];
    for (size_t k = i - 2; k <= i + 2; ++k) {
        points.erase(frames[k]);
    }
    const glm::vec2 pa = points[a];
    const glm::vec2 pb = points[b];
    points[lerpFrame(a, b, 0.25f)] = lerpPoint(pa, pb, 0.25f);
    points[lerpFrame(a, b, 0.75f)] = lerpPoint(pa, pb, 0.75f);
    return true;
}

meshPathMotor::shiftRange meshPathMotor::getShiftRange(int keyNumber) const
{
    const std::vector<int32_t> keys = getKeyFrames();
    const int m = static_cast<int>(keys.size());
    shiftRange r;
    // The first and last keys get no bounds here. An inner key may move to any frame at least five
    // frames inside both neighbours. Neighbours ten or fewer frames apart leave r as constructed.
    if (keyNumber == 0 && m > 0) {
        r.what = shiftRange::FIRST_KEY;
    } else if (keyNumber == m - 1 && m > 0) {
        r.what = shiftRange::LAST_KEY;
    } else if (keyNumber > 0 && keyNumber < m - 1) {
        r.low = keys[static_cast<size_t>(keyNumber - 1)] + 5;
        r.high = keys[static_cast<size_t>(keyNumber + 1)] - 5;
        if (r.low < r.high) {
            r.what = shiftRange::INNER_KEY;
        }
    }
    return r;
}

void meshPathMotor::shiftKeyPoint(int keyNumber, int32_t newFrame)
{
    const shiftRange range = getShiftRange(keyNumber);
    const std::vector<int32_t> f = getPathFrames();
    const std::vector<int32_t> k = getKeyFrames();
    const size_t n = f.size();
    switch (range.what) {
    case shiftRange::INVALID:
        return;
    case shiftRange::FIRST_KEY:
        if (n < 4) {
            return;
        }
        // Only the first key and its two control points move; the control points are respaced
        // toward the second key. newFrame is not checked against range bounds here.
        remapFrames({{f[0], newFrame},
                     {f[1], lerpFrame(newFrame, k[1], 0.25f)},
                     {f[2], lerpFrame(newFrame, k[1], 0.75f)}});
        return;
    case shiftRange::LAST_KEY: {
        if (n < 4) {
            return;
        }
        const int32_t prevKey = k[k.size() - 2];
        remapFrames({{f[n - 1], newFrame},
                     {f[n - 2], lerpFrame(prevKey, newFrame, 0.75f)},
                     {f[n - 3], lerpFrame(prevKey, newFrame, 0.25f)}});
        return;
    }
    case shiftRange::INNER_KEY: {
        // Example: neighbours at 0 and 30 allow 5 to 25. Moving the key to 10 puts its control
        // points at 2 and 7 on the left, from 2.5 and 7.5, and at 15 and 25 on the right.
        if (newFrame < range.low || newFrame > range.high) {
            return;
        }
        const size_t i = static_cast<size_t>(keyToPointIndex(keyNumber));
        if (i < 2 || i + 2 >= n) {
            return;
        }
        const int32_t prevKey = k[static_cast<size_t>(keyNumber - 1)];
        const int32_t nextKey = k[static_cast<size_t>(keyNumber + 1)];
        remapFrames({{f[i], newFrame},
                     {f[i + 1], lerpFrame(newFrame, nextKey, 0.25f)},
                     {f[i + 2], lerpFrame(newFrame, nextKey, 0.75f)},
                     {f[i - 1], lerpFrame(prevKey, newFrame, 0.75f)},
                     {f[i - 2], lerpFrame(prevKey, newFrame, 0.25f)}});
        return;
    }
    }
}

glm::vec2 meshPathMotor::getPathPointAtFrame(float frame, const std::vector<int32_t>& frames) const
{
    if (frames.empty()) {
        return glm::vec2(0.f, 0.f);
    }
    auto pointAt = [this](int32_t f, glm::vec2& out) {
        auto it = points.find(f);
        if (it == points.end()) {
            return false;
        }
        out = it->second;
        return true;
    };
    glm::vec2 p0(0.f, 0.f);
    if (frames.size() == 1) {
        // A one-frame snapshot always yields that frame's point, or (0, 0) when it is no longer
        // stored.
        pointAt(frames[0], p0);
        return p0;
    }
    // Times before the first frame or after the last are pinned to the ends.
    const float f = std::min(std::max(frame, static_cast<float>(frames.front())), static_cast<float>(frames.back()));
    // frames are ascending: the last frame at or below f, found by bisection
    const auto above = std::upper_bound(frames.begin(), frames.end(), f,
                                        [](float v, int32_t e) { return v < static_cast<float>(e); });
    const size_t at = static_cast<size_t>(above - frames.begin()) - 1;
    if (static_cast<float>(frames[at]) == f && isKeyIndex(static_cast<int>(at))) {
        pointAt(frames[at], p0);
        return p0;
    }
    const size_t i = at - at % 3;  // the key that opens the segment
    // A trailing segment with fewer than three points after its key gives (0, 0).
    if (i + 3 >= frames.size()) {
        return glm::vec2(0.f, 0.f);
    }
    const float f0 = static_cast<float>(frames[i]);
    const float f3 = static_cast<float>(frames[i + 3]);
    if (!(f0 < f && f < f3)) {
        return glm::vec2(0.f, 0.f);
    }
    glm::vec2 p1, p2, p3;
    // frames may be an older snapshot than points, as kept by a path bone motor. A frame that is
    // no longer stored makes the result (0, 0).
    if (!pointAt(frames[i], p0) || !pointAt(frames[i + 1], p1) || !pointAt(frames[i + 2], p2) ||
        !pointAt(frames[i + 3], p3)) {
        return glm::vec2(0.f, 0.f);
    }
    // The curve parameter is linear in frame between the two keys; control point frames do not
    // affect t.
    const float t = (f - f0) / (f3 - f0);
    // repeated linear interpolation of the four control points
    const glm::vec2 a = lerp2(p0, p1, t), b = lerp2(p1, p2, t), c = lerp2(p2, p3, t);
    const glm::vec2 d = lerp2(a, b, t), e = lerp2(b, c, t);
    return lerp2(d, e, t);
}

glm::vec2 meshPathMotor::getPathPointAtTime(const std::vector<int32_t>& frames, float time) const
{
    const float lo = std::floor(time);
    const float hi = std::ceil(time);
    // Example: time 12.25 gives 0.75 × point(12) + 0.25 × point(13).
    const float w = time - lo;
    const glm::vec2 a = getPathPointAtFrame(lo, frames);
    if (hi == lo) {
        return a;
    }
    return lerpPoint(a, getPathPointAtFrame(hi, frames), w);
}

void meshPathMotor::movePointFrame(int32_t from, int32_t to)
{
    auto it = points.find(from);
    if (it == points.end() || from == to) {
        return;
    }
    // The first and last points may move to any frame. An inner point may move only to a frame
    // below the next point's frame. A point already at `to` is overwritten.
    const bool isEnd = it == points.begin() || std::next(it) == points.end();
    if (!isEnd && !(to < std::next(it)->first)) {
        return;
    }
    const glm::vec2 p = it->second;
    points.erase(it);
    points[to] = p;
}

void meshPathMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshPathMotor");
}

void meshPathMotor::dataWrite(rapidjson::Document& doc)
{
    // Points are written in ascending frame order, x and y interleaved in "pts" with the matching
    // frame in "times".
    std::vector<float> pts;
    std::vector<int32_t> times;
    pts.reserve(points.size() * 2);
    times.reserve(points.size());
    for (const auto& p : points) {
        pts.push_back(p.second.x);
        pts.push_back(p.second.y);
        times.push_back(p.first);
    }
    dataExSerialize::writeFloatArray(doc, jsonValue, "pts", pts);
    dataExSerialize::writeIntArray(doc, jsonValue, "times", times);
    // saved so that motors naming the path by id find it after a reload
    dataExSerialize::writeInt(doc, jsonValue, "id", id);
}

void meshPathMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(dataExSerialize::readString(value, "name"));
    points.clear();
    // A saved path without an id reads back as −1, so the manager numbers it.
    id = -1;
    if (value.IsObject() && value.HasMember("id")) {
        id = dataExSerialize::readInt(value, "id");
    }
    // "pts" holds two numbers per point
    const std::vector<float> pts = dataExSerialize::readFloatArray(value, "pts");
    const std::vector<int32_t> times = dataExSerialize::readIntArray(value, "times");
    // Either size check fails the whole read, leaving the path empty but named. Where frames
    // repeat in "times", the later point wins.
    if (pts.size() % 2 != 0) {
        std::cout << "meshPathMotor::dataReadBack() - WARNING! pts holds an odd count of numbers, path "
                  << getName() << " is read without points!" << std::endl;
        return;
    }
    if (pts.size() / 2 != times.size()) {
        std::cout << "meshPathMotor::dataReadBack() - ERROR! read_pts.size() == read_times.size()" << std::endl;
        return;
    }
    for (size_t i = 0; i < times.size(); ++i) {
        points[times[i]] = glm::vec2(pts[2 * i], pts[2 * i + 1]);
    }
}

// ---- meshPathMotorManager ------------------------------------------------------------

std::vector<meshPathMotor*> meshPathMotorManager::getMotors() const
{
    std::vector<meshPathMotor*> out;
    out.reserve(paths.size());
    for (const auto& p : paths) {
        out.push_back(p.get());
    }
    return out;
}

meshPathMotor* meshPathMotorManager::findMotor(const std::string& motorName) const
{
    // The first path with that name wins.
    for (const auto& p : paths) {
        if (p->getName() == motorName) {
            return p.get();
        }
    }
    return nullptr;
}

meshPathMotor* meshPathMotorManager::findMotorById(int32_t motorId) const
{
    for (const auto& p : paths) {
        if (p->getId() == motorId) {
            return p.get();
        }
    }
    return nullptr;
}

std::string meshPathMotorManager::getUniqueName() const
{
    // Returns the lowest free name, path_1, path_2, …, so a removed number is reused.
    if (findMotor("path_1") == nullptr) {
        return "path_1";
    }
    for (int n = 2;; ++n) {
        std::string candidate = "path_" + std::to_string(n);
        if (findMotor(candidate) == nullptr) {
            return candidate;
        }
    }
}

int32_t meshPathMotorManager::getNextId() const
{
    // Starts from 0, so ids come out at 1 or above, and negative ids are ignored. Example: ids 3
    // and 7 give 8.
    int32_t largest = 0;
    for (const auto& p : paths) {
        largest = std::max(largest, p->getId());
    }
    return largest + 1;
}

meshPathMotor* meshPathMotorManager::addMotor(std::unique_ptr<meshPathMotor> path)
{
    if (!path) {
        return nullptr;
    }
    // Any name or id the path came with is replaced, so the copy below ends up with a fresh name
    // and id, not the source's.
    path->setName(getUniqueName());
    path->setId(getNextId());
    paths.push_back(std::move(path));
    return paths.back().get();
}

meshPathMotor* meshPathMotorManager::duplicateMotor(const meshPathMotor* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<meshPathMotor>();
    copy->setName(path->getName());
    copy->setType(path->getType());
    // getPathPoints is written through here, so the copy holds the source's frames and points, not
    // a link to them.
    copy->getPathPoints() = path->getPathPoints();
    copy->setId(path->getId());
    return addMotor(std::move(copy));
}

void meshPathMotorManager::removeMotor(const std::string& motorName)
{
    // Removes every path with that name, not only the first.
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&](const std::unique_ptr<meshPathMotor>& p) { return p->getName() == motorName; }),
                paths.end());
}

void meshPathMotorManager::clearMotors() { paths.clear(); }

void meshPathMotorManager::assignMissingIds()
{
    for (auto& p : paths) {
        if (p->getId() < 0) {
            // getNextId is called again for each path, so several missing ids get consecutive
            // numbers.
            p->setId(getNextId());
        }
    }
}

void meshPathMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    // The manager always writes under the fixed name "pathManager", and each path is prepared
    // before the write.
    setName("pathManager");
    setType("meshPathMotorManager");
    for (auto& p : paths) {
        dataExSerialize::prepareNodeWrite(p.get(), doc);
    }
}

void meshPathMotorManager::dataWrite(rapidjson::Document& doc)
{
    rapidjson::Value motors(rapidjson::kObjectType);
    for (auto& p : paths) {
        // Paths are keyed by name in the written object.
        dataExSerialize::writeNode(doc, motors, p->getName(), p.get());
    }
    dataExSerialize::writeValue(doc, jsonValue, "motors", motors);
}

void meshPathMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject() || !value.HasMember("motors")) {
        return;
    }
    const rapidjson::Value& motors = value["motors"];
    if (!motors.IsObject()) {
        std::cout << "meshPathMotorManager::dataReadBack() - Warning, motors is not an object, ignored!" << std::endl;
        return;
    }
    // Existing paths are cleared only after the saved data has been found to be usable.
    clearMotors();
    std::set<int32_t> taken;
    for (const auto& member : motors.GetObject()) {
        auto path = std::make_unique<meshPathMotor>();
        path->dataReadBack(doc, member.value);
        // Ids of 0 or below, and any repeat of an id already read, are set aside and numbered
        // after all saved ids. Example: saved ids 3, 3 and 0 become 3, 4 and 5, in read order.
        if (path->getId() <= 0 || !taken.insert(path->getId()).second) {
            path->setId(-1);  // numbered after the saved ids
        }
        paths.push_back(std::move(path));
    }
    assignMissingIds();
}
