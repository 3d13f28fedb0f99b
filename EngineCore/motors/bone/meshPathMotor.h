#pragma once
// User paths: 2D cubic Bezier curves keyed in time (every point belongs to a
// frame), followed by the path bone motor and turned into FK keys. One
// manager per document owns every path and saves them under
// "MeshPathMotorManager".
//
// Invariant of a complete path: listed in frame order, point i is a key when
// i % 3 == 0 and a handle otherwise; the first and last points are keys, so k
// keys make 3k - 2 points, and the two handles between keys a < b lie at frames
// strictly between a and b.

#include "EngineCore/animation/json/dataExSerialize.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The path's name is the data node's name (getName / setName).
class meshPathMotor : public dataExSerialize::dataNode {
public:
    // What a key may be shifted to.
    struct shiftRange {
        enum kind { FIRST_KEY, LAST_KEY, INNER_KEY, INVALID };
        kind what = INVALID;
        int32_t low = 0;   // INNER_KEY only, inclusive
        int32_t high = 0;  // INNER_KEY only, inclusive
    };

    meshPathMotor() = default;
    meshPathMotor(const meshPathMotor&) = delete;
    meshPathMotor& operator=(const meshPathMotor&) = delete;

    static int keyToPointIndex(int k) { return 3 * k; }
    static int pointToKeyIndex(int i) { return i / 3; }
    static bool isKeyIndex(int i) { return i % 3 == 0; }

    int32_t getId() const { return id; }
    void setId(int32_t idIn) { id = idIn; }

    std::map<int32_t, glm::vec2>& getPathPoints() { return points; }
    const std::map<int32_t, glm::vec2>& getPathPoints() const { return points; }
    std::vector<int32_t> getPathFrames() const;
    std::vector<int32_t> getKeyFrames() const;
    std::set<int32_t> getKeyFrameSet() const;
    // (first frame, last frame); (0, 0) for a path without points.
    std::pair<int32_t, int32_t> getFrameRange() const;
    std::optional<glm::vec2> findPathPoint(int32_t frame) const;
    std::optional<glm::vec2> findKeyPoint(int32_t frame) const;
    // (largest point frame below, smallest above), each the frame itself when
    // there is none.
    std::pair<int32_t, int32_t> getNeighbourFrames(int32_t frame) const;

    void setPathPoint(int32_t frame, const glm::vec2& pt) { points[frame] = pt; }
    // Erases every point with a < frame < b.
    void removePointsBetween(int32_t a, int32_t b);
    // Takes the point of every old frame (in list order), erases the old
    // frames, then stores each taken point at its new frame (in list order).
    void remapFrames(const std::vector<std::pair<int32_t, int32_t>>& oldToNew);
    void translate(float dx, float dy);
    glm::vec2 getCentroid() const;
    // About the centroid taken before the change.
    void scale(float sx, float sy);

    // Whether a key may go at the frame: more than 4 frames from the keys
    // around it, or at least 5 frames beyond either end.
    bool canInsertKeyAt(int32_t frame) const;
    // Adds (or moves) the key and rebuilds the handles on either side at a
    // quarter and three quarters of the way.
    void addKeyPoint(int32_t frame, const glm::vec2& pt);
    // False (nothing changed) with fewer than two keys or no such key.
    bool removeKeyPoint(int keyNumber);
    shiftRange getShiftRange(int keyNumber) const;
    // Moves a key to a new frame with its handles; positions stay.
    void shiftKeyPoint(int keyNumber, int32_t newFrame);

    // Position at a frame: clamped into the frame list's range; a key frame
    // gives the key; otherwise the cubic segment (key, handle, handle, key)
    // around it at t = (f - key frame) / (next key frame - key frame). frames
    // is getPathFrames(), kept by the caller. (0, 0) for an empty path or a
    // frame no segment holds.
    glm::vec2 getPathPointAtFrame(float frame, const std::vector<int32_t>& frames) const;
    // The positions at floor(time) and ceil(time), blended linearly.
    glm::vec2 getPathPointAtTime(const std::vector<int32_t>& frames, float time) const;
    void movePointFrame(int32_t from, int32_t to);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Reads name, points and the saved id (-1 when the document has none).
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    std::map<int32_t, glm::vec2> points;  // frame -> position
    int32_t id = -1;                      // -1 until the manager assigns one
};

class meshPathMotorManager : public dataExSerialize::dataNode {
public:
    meshPathMotorManager() = default;
    meshPathMotorManager(const meshPathMotorManager&) = delete;
    meshPathMotorManager& operator=(const meshPathMotorManager&) = delete;

    // In creation order; the manager owns them.
    std::vector<meshPathMotor*> getMotors() const;
    meshPathMotor* findMotor(const std::string& motorName) const;
    meshPathMotor* findMotorById(int32_t motorId) const;
    // "path_1", else "path_2", "path_3" ...: the first name no path has.
    std::string getUniqueName() const;
    // 1 + the largest id held, at least 1.
    int32_t getNextId() const;
    // Takes ownership; renames the path and gives it the next id.
    meshPathMotor* addMotor(std::unique_ptr<meshPathMotor> path);
    meshPathMotor* duplicateMotor(const meshPathMotor* path);
    void removeMotor(const std::string& motorName);
    void clearMotors();
    // In list order, every path with a negative id gets the next id.
    void assignMissingIds();

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Without "motors" nothing changes. Saved ids are kept, so motors that
    // name a path by id still find it; paths saved without one (older
    // documents), or whose id is not positive or already taken, are numbered
    // after them in saved order.
    void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    std::vector<std::unique_ptr<meshPathMotor>> paths;
};
