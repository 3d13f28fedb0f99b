/*
 * Keeps a keyframe track as a key, handle, handle, key point list and answers look-ups from a
 * table sampled once per frame. Adding, setting or removing keys and fixHandles end in
 * rebuildFrameTable. rebuildFrameTable samples each whole segment through Spline_Object, sets
 * firstFrame and lastFrame (-1 without a table) and charges its frames to
 * dataExSerialize::readBudget. movePoint, setHandleMode and setLinearHandles leave the table as it
 * was. getValueAt reads two neighbouring samples and interpolates between them.
 */
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/json/dataExSerialize.h"

#include "EngineCore/animation/Spline_Object.h"

#include <cmath>
#include <iostream>

namespace {

glm::vec2 midpoint(const glm::vec2& a, const glm::vec2& b)
{
    return (a + b) * 0.5f;
}

bool withinKeyTolerance(float a, float b)
{
    return static_cast<double>(std::fabs(a - b)) <= 4.37114e-5;
}

} // namespace

bezierPathSplineInterpolator::bezierPathSplineInterpolator(float frame, float keyValue)
{
    addKey(frame, keyValue);
    limit = false;
    firstFrame = -1;
    lastFrame = -1;
}

void bezierPathSplineInterpolator::setTime(float frame)
{
    // The clock is in time units; getValueAt divides by dt to get frames back.
    t = frame * dt;
}

float bezierPathSplineInterpolator::getValueAt(float time) const
{
    if (points.empty()) return 0.f;
    // Without a table, e.g. one key or a rejected rebuild, the track reads the first point.
    if (points.size() == 1 || frameTable.empty()) return points.front().y;
    const float f = time / dt;
    // fi <= first frame, i.e. f < first + 1 (NaN lands here too): the whole
    // first frame holds the first key's value.
    if (!(f >= static_cast<float>(firstFrame) + 1.f)) return frameTable.front().y;
    if (f >= static_cast<float>(lastFrame)) return frameTable.back().y;
    // Here firstFrame + 1 <= f < lastFrame, so both entries exist. For example, firstFrame 10 and
    // f 12.5 blend entries 2 and 3 by f's place between their x values.
    const int fi = static_cast<int>(std::floor(f));
    const glm::vec2& s0 = frameTable[fi - firstFrame];
    const glm::vec2& s1 = frameTable[fi - firstFrame + 1];
    const float w = s1.x - s0.x;
    if (w <= 0.f) return s0.y;
    // along the chord of the two samples: a sample's x is near, not at, its frame
    return s0.y + (s1.y - s0.y) * (f - s0.x) / w;
}

void bezierPathSplineInterpolator::addKey(float frame, float keyValue)
{
    const glm::vec2 key(frame, keyValue);
    if (points.empty()) {
        points.push_back(key);
    } else if (points.size() == 1) {
        // A second key on the first key's frame is ignored; otherwise the pair is joined by a
        // straight segment with both handles on the midpoint.
        const glm::vec2 p = points[0];
        const glm::vec2 m = midpoint(p, key);
        if (frame < p.x) {
            points = {key, m, m, p};
        } else if (frame > p.x) {
            points = {p, m, m, key};
        }
    } else if (frame < points.front().x) {
        const glm::vec2 m = midpoint(key, points.front());
        points.insert(points.begin(), {key, m, m});
    } else if (frame > points.back().x) {
        const glm::vec2 m = midpoint(points.back(), key);
        points.insert(points.end(), {m, m, key});
    } else {
        // Only a segment strictly containing the frame takes the key, so an existing key's frame
        // adds nothing. The old handles are replaced, turning K0, h, h, K1 into K0, m1, m1, key,
        // m2, m2, K1.
        for (size_t j = 0; j + 3 < points.size(); j += 3) {
            if (points[j].x < frame && frame < points[j + 3].x) {
                const glm::vec2 m1 = midpoint(points[j], key);
                const glm::vec2 m2 = midpoint(key, points[j + 3]);
                // key, M1, M1, new key, M2, M2, key: two straight halves
                points[j + 1] = m1;
                points[j + 2] = m2;
                points.insert(points.begin() + static_cast<std::ptrdiff_t>(j) + 2, {m1, key, m2});
                break;
            }
        }
    }
    rebuildFrameTable();
}

bool bezierPathSplineInterpolator::segmentIsStraight(int keyIndex, int otherKeyIndex) const
{
    const glm::vec2& key = points[keyIndex];
    const glm::vec2& other = points[otherKeyIndex];
    const int h0 = keyIndex < otherKeyIndex ? keyIndex + 1 : otherKeyIndex + 1;
    // The slope from the other key to the key and to each handle must agree within 0.001. Equal
    // frames give infinite or NaN slopes and report not straight.
    const float keySlope = (key.y - other.y) / (key.x - other.x);
    for (int h = h0; h < h0 + 2; ++h) {
        const float handleSlope = (points[h].y - other.y) / (points[h].x - other.x);
        if (!(std::fabs(handleSlope - keySlope) < 0.001f)) return false;
    }
    return true;
}

void bezierPathSplineInterpolator::putHandlesAtMidpoint(int firstKeyIndex)
{
    const glm::vec2 m = midpoint(points[firstKeyIndex], points[firstKeyIndex + 3]);
    points[firstKeyIndex + 1] = m;
    points[firstKeyIndex + 2] = m;
}

void bezierPathSplineInterpolator::setKeyValue(float frame, float keyValue)
{
    const int count = static_cast<int>(points.size());
    int found = -1;
    for (int i = 0; i < count; i += 3) {
        // Keys match within 0.001 frames here, a wider tolerance than getKeyPointIndexAtFrame
        // uses.
        if (std::fabs(points[i].x - frame) < 0.001f) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        addKey(frame, keyValue);
        return;
    }
    // Straightness is judged before the value changes, and straight neighbours then get midpoint
    // handles again.
    const bool straightBefore = found >= 3 && segmentIsStraight(found, found - 3);
    const bool straightAfter = found < count - 3 && segmentIsStraight(found, found + 3);
    points[found].y = keyValue;
    if (straightBefore) putHandlesAtMidpoint(found - 3);
    if (straightAfter) putHandlesAtMidpoint(found);
    if (points.size() >= 2) rebuildFrameTable();
}

void bezierPathSplineInterpolator::keyCurrentValue(float frame)
{
    // getValueAt takes time, not a frame.
    setKeyValue(frame, getValueAt(frame * dt));
}

void bezierPathSplineInterpolator::resetWithKey(float frame, float keyValue)
{
    clearPoints();
    addKey(frame, keyValue);
}

void bezierPathSplineInterpolator::clearPoints()
{
    points.clear();
    frameTable.clear();
    firstFrame = -1;
    lastFrame = -1;
}

bool bezierPathSplineInterpolator::removeKey(int index, bool isKeyNumber)
{
    const int i = isKeyNumber ? index * 3 : index;
    const int count = static_cast<int>(points.size());
    if (count <= 1 || i < 0 || i >= count || !isKeyPointIndex(i)) return false;
    // With only one segment, the other key stays alone.
    if (count == 4) {
        const glm::vec2 kept = i == 0 ? points[3] : points[0];
        points = {kept};
    } else if (i == 0) {
        // An end key goes together with the two handles on its inner side.
        points.erase(points.begin(), points.begin() + 3);
    } else if (i == count - 1) {
        points.erase(points.end() - 3, points.end());
    } else if (i + 3 >= count) {
        return false; // a trailing partial segment: no key to join to
    } else {
        // the neighbouring keys are joined by one straight segment
        const glm::vec2 m = midpoint(points[i - 3], points[i + 3]);
        points[i - 2] = m;
        points[i + 2] = m;
        points.erase(points.begin() + (i - 1), points.begin() + (i + 2));
    }
    // A lone key has no table; the old frame range is kept.
    if (points.size() >= 4) {
        rebuildFrameTable();
    } else {
        frameTable.clear();
    }
    return true;
}

void bezierPathSplineInterpolator::setLinearHandles(int keyPointIndex, bool before)
{
    const int count = static_cast<int>(points.size());
    // Nothing happens unless the segment exists on the requested side.
    if (count < 4 || keyPointIndex < 0 || keyPointIndex >= count || !isKeyPointIndex(keyPointIndex)) return;
    const int first = before ? keyPointIndex - 3 : keyPointIndex;
    if (first < 0 || first + 3 >= count) return;
    putHandlesAtMidpoint(first);
}

void bezierPathSplineInterpolator::setHandleMode(int keyPointIndex, bool before, int mode)
{
    const int count = static_cast<int>(points.size());
    if (count < 4 || keyPointIndex < 0 || keyPointIndex >= count || !isKeyPointIndex(keyPointIndex)) return;
    const int other = before ? keyPointIndex - 3 : keyPointIndex + 3;
    if (other < 0 || other >= count) return;
    const glm::vec2 key = points[keyPointIndex];
    const glm::vec2 neighbour = points[other];
    const int nearKey = before ? keyPointIndex - 1 : keyPointIndex + 1;
    const int nearNeighbour = before ? keyPointIndex - 2 : keyPointIndex + 2;

    if (mode == 0) {
        // Mode 0 puts both handles on the mid-frame at their own key's value, so the curve is flat
        // at both keys.
        const float midFrame = 0.5f * key.x + 0.5f * neighbour.x;
        points[nearKey] = glm::vec2(midFrame, key.y);
        points[nearNeighbour] = glm::vec2(midFrame, neighbour.y);
    } else if (mode == 1) {
        // Only defined for the segment after a key that has an incoming handle.
        if (before || keyPointIndex == 0) return;
        // The slope runs from the key to its incoming handle, and both handles share one point
        // half the segment's frame width ahead on it. Key (10,0), incoming handle (8,-2) and next
        // key at frame 20 give (15,5).
        glm::vec2 d = points[keyPointIndex - 1] - key;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        if (len >= 1.1920929e-7f) d /= len;
        float slope = d.y / d.x;
        // an incoming handle straight above or below the key has no usable slope
        if (!std::isfinite(slope)) slope = 0.f;
        const float h = std::fabs(neighbour.x - key.x) * 0.5f;
        const glm::vec2 handle(key.x + h, key.y + slope * h);
        points[keyPointIndex + 1] = handle;
        points[keyPointIndex + 2] = handle;
    }
}

void bezierPathSplineInterpolator::movePoint(int index, float dFrame, float dValue)
{
    const int count = static_cast<int>(points.size());
    if (index < 0 || index >= count) return;
    points[index].y += dValue;
    // Keys keep their frame. Index 0 is a key, so a handle always has a point before it to clamp
    // against.
    if (isKeyPointIndex(index)) return;
    float x = points[index].x + dFrame;
    if (index + 1 < count && x > points[index + 1].x) x = points[index + 1].x;
    if (x < points[index - 1].x) x = points[index - 1].x;
    points[index].x = x;
}

void bezierPathSplineInterpolator::fixHandles()
{
    const int count = static_cast<int>(points.size());
    // Handles on or past their keys' frames go to the mid-frame.
    for (int k = 0; k + 3 < count; k += 3) {
        const float a = points[k].x;
        const float b = points[k + 3].x;
        const float mid = (a + b) / 2.f;
        for (int h = k + 1; h <= k + 2; ++h) {
            if (points[h].x <= a || points[h].x >= b) points[h].x = mid;
        }
    }
    // For crossed handles, the earlier one moves to the mid-frame, then the later one if it is
    // still behind. Keys 0 and 10 with handles 7 and 3 end with both at 5.
    for (int k = 0; k + 3 < count; k += 3) {
        const float mid = (points[k].x + points[k + 3].x) / 2.f;
        if (points[k + 1].x > points[k + 2].x) points[k + 1].x = mid;
        if (points[k + 2].x < points[k + 1].x) points[k + 2].x = mid;
    }
    rebuildFrameTable();
}

void bezierPathSplineInterpolator::rebuildFrameTable()
{
    frameTable.clear();
    const int count = static_cast<int>(points.size());
    if (count < 4) return;
    const int segments = (count - 1) / 3;

    // Only whole segments are sampled; check the range they span first, so
    // corrupt frames (NaN, astronomically far apart) cannot blow up the table.
    const float firstKeyFrame = points[0].x;
    // total counts one sample per whole frame of each segment; segments under a frame wide, or
    // with reversed keys, add none.
    double total = 0.0;
    bool sane = std::isfinite(firstKeyFrame) && std::fabs(firstKeyFrame) < static_cast<float>(kMaxTableFrames);
    for (int j = 0; sane && j < segments; ++j) {
        const float w = points[3 * j + 3].x - points[3 * j].x;
        if (!std::isfinite(w)) sane = false;
        else if (w >= 1.f) total += std::floor(static_cast<double>(w));
    }
    // On rejection the table is empty and the range is -1, so getValueAt reads the first point.
    if (!sane || total >= kMaxTableFrames) {
        std::cout << "ERROR! bezierPathSplineInterpolator::rebuildFrameTable() - key frames out of range!"
                  << std::endl;
        firstFrame = -1;
        lastFrame = -1;
        return;
    }
    // One frame more pays for the closing key entry.
    if (!dataExSerialize::readBudget::takeFrames(static_cast<int64_t>(total) + 1)) {
        std::cout << "WARNING! bezierPathSplineInterpolator::rebuildFrameTable() - the document's tracks span more "
                     "than "
                  << dataExSerialize::readBudget::kFrameTableFrames << " frames; this track is left without frames"
                  << std::endl;
        firstFrame = -1;
        lastFrame = -1;
        return;
    }

    // The first key's frame is truncated toward zero, not floored.
    firstFrame = static_cast<int32_t>(firstKeyFrame);
    int32_t frame = firstFrame;
    frameTable.reserve(static_cast<size_t>(total) + 1);
    for (int j = 0; j < segments; ++j) {
        const int k = 3 * j;
        const float w = points[k + 3].x - points[k].x;
        // A segment w frames wide gives int(w) samples at u = 0, 1/w, 2/w and so on: w = 2.5
        // samples u 0 and 0.4.
        const int n = w > 0.f ? static_cast<int>(w) : 0;
        if (n <= 0) continue; // shorter than one frame: no sample
        const float xs[4] = {points[k].x, points[k + 1].x, points[k + 2].x, points[k + 3].x};
        const float ys[4] = {points[k].y, points[k + 1].y, points[k + 2].y, points[k + 3].y};
        Spline_Object curve(xs, ys, 4);
        const float du = 1.f / w;
        float u = 0.f;
        for (int s = 0; s < n; ++s) {
            float x, y;
            curve.getPoint(x, y, u);
            frameTable.emplace_back(x, y);
            ++frame;
            u += du;
        }
    }
    // The last key closes the table, giving total + 1 entries and lastFrame = firstFrame + total.
    frameTable.push_back(points[3 * segments]);
    lastFrame = frame;
}

int bezierPathSplineInterpolator::getKeyCount() const
{
    if (points.empty()) return 0;
    if (points.size() == 1) return 1;
    // 3k + 1 points hold k + 1 keys, so 7 points give 3.
    return static_cast<int>(points.size()) / 3 + 1;
}

int bezierPathSplineInterpolator::getKeyPointIndexAtFrame(float frame) const
{
    // Steps of 3 visit keys only.
    for (int i = 0; i < static_cast<int>(points.size()); i += 3) {
        if (withinKeyTolerance(points[i].x, frame)) return i;
    }
    return -1;
}

bool bezierPathSplineInterpolator::findKeyAtFrame(float frame) const
{
    return getKeyPointIndexAtFrame(frame) >= 0;
}

float bezierPathSplineInterpolator::getPointValueAtFrame(float frame) const
{
    // Handles count too and the first match wins; no match reads 0, the same as a point valued 0.
    for (const glm::vec2& p : points) {
        if (withinKeyTolerance(p.x, frame)) return p.y;
    }
    return 0.f;
}

void bezierPathSplineInterpolator::copyFrom(const bezierPathSplineInterpolator& other)
{
    // The table is copied without a rebuild, so no frame budget is taken.
    points = other.points;
    frameTable = other.frameTable;
    firstFrame = other.firstFrame;
    lastFrame = other.lastFrame;
}
