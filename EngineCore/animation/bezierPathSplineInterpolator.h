#pragma once
// The keyframe curve of a property: (frame, value) points ordered key, handle,
// handle, key, ... so key k is point 3k and the two points between two keys
// are the Bezier handles of the segment joining them. The curve is sampled
// once per frame into a frame table, so a look-up is a table read plus one
// linear interpolation. Read by frame: setTime(frame) sets t = frame * dt and
// the value at t is the value at frame t / dt; limit is off.

#include "EngineCore/animation/basicInterpolator.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

class bezierPathSplineInterpolator : public basicInterpolator {
public:
    // Starts with one key.
    bezierPathSplineInterpolator(float frame, float keyValue);

    float getValueAt(float time) const override;
    void setTime(float frame) override;
    bool isTimeIndexed() const override { return true; }

    // Changes the key within 0.001 frames of frame (keeping straight
    // neighbouring segments straight) or adds a new key there.
    void setKeyValue(float frame, float keyValue);
    // A key where the curve already runs.
    void keyCurrentValue(float frame);
    void resetWithKey(float frame, float keyValue);
    // Removes a key and its handles; index counts keys when isKeyNumber is
    // set, else points. False for the last remaining key, an index outside
    // the list or a handle's index.
    bool removeKey(int index, bool isKeyNumber);
    // Straightens the segment before (true) or after (false) a key.
    void setLinearHandles(int keyPointIndex, bool before);
    // Mode 0: S-curve (flat at both keys). Mode 1: the segment after a key
    // continues the key's incoming slope. Other requests are ignored.
    void setHandleMode(int keyPointIndex, bool before, int mode);
    // Moves a point's value; a handle's frame moves too, kept between its
    // neighbours. A key's frame never moves.
    void movePoint(int index, float dFrame, float dValue);
    // Puts handles outside their segment, or out of order, at the segment's
    // mid-frame; rebuilds the frame table.
    void fixHandles();
    void rebuildFrameTable();
    // Empties points and frame table; the track then reads 0 everywhere.
    void clearPoints();

    int getKeyCount() const;
    static int keyToPointIndex(int k) { return 3 * k; }
    static bool isKeyPointIndex(int i) { return i % 3 == 0; }
    const glm::vec2& getPoint(int i) const { return points[i]; }
    std::vector<glm::vec2>& getPoints() { return points; }
    const std::vector<glm::vec2>& getPoints() const { return points; }
    // Sample of frame f is entry f - getFirstFrame(); the last entry is the last key.
    const std::vector<glm::vec2>& getFrameTable() const { return frameTable; }
    int32_t getFirstFrame() const { return firstFrame; }
    int32_t getLastFrame() const { return lastFrame; }
    // Point index of the first key within 4.37114e-5 frames, else -1.
    int getKeyPointIndexAtFrame(float frame) const;
    bool findKeyAtFrame(float frame) const;
    // Value of the first point (key or handle) within 4.37114e-5 frames, else 0.
    float getPointValueAtFrame(float frame) const;
    // Points, table and frame range; not the clock, flags, value or tag.
    void copyFrom(const bezierPathSplineInterpolator& other);

    // Longest frame table a track may have: past 2^24 float frames are no
    // longer whole numbers, so a longer range can only come from corrupt data.
    static constexpr int32_t kMaxTableFrames = 1 << 24;

private:
    void addKey(float frame, float keyValue);
    bool segmentIsStraight(int keyIndex, int otherKeyIndex) const;
    void putHandlesAtMidpoint(int firstKeyIndex);

    std::vector<glm::vec2> points;
    std::vector<glm::vec2> frameTable;
    int32_t firstFrame = -1;
    int32_t lastFrame = -1;
};
