#pragma once
// A rectangle cage around a set of bones: each bone's world start and end
// point is held as mean-value coordinates of the cage, so dragging the cage's
// corners moves the points, and keyFKMotorsToBonePoints keys the bones' FK
// motors to follow.
//
// The cage stands a margin off the bones' bounding box (at least
// cageMinMargin on every side): mean-value coordinates divide by the distance
// to the cage, so a bone point on an edge, or a cage with no height under a
// single horizontal bone, would give no usable weights.

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <vector>

class meshBone;
class meshBonesMotorManager;
class meshFKMotor;
class renderPoseMeshEntity;

namespace meshBoneUtil {

// Rig units; the margin is also a tenth of the box's larger side when that is
// bigger.
constexpr float cageMinMargin = 1.f;
constexpr float cageMarginFraction = 0.1f;

class boneMeanValueCage {
public:
    struct boneRecord {
        meshBone* bone = nullptr;
        std::vector<float> startWeights;
        std::vector<float> endWeights;
        meshFKMotor* motor = nullptr; // the bone's first motor when it is an FK motor
    };

    boneMeanValueCage(const std::vector<meshBone*>& bones, meshBonesMotorManager* motorManager);
    virtual ~boneMeanValueCage() = default;

    // Four corners, counter-clockwise from (min x, min y), and one record per
    // bone (replacing an earlier record of the same id).
    void build(const std::vector<meshBone*>& bones, meshBonesMotorManager* motorManager);

    std::vector<glm::vec2>& getCagePts() { return cagePts; }
    const std::vector<glm::vec2>& getCagePts() const { return cagePts; }
    const std::map<int32_t, boneRecord>& getBoneRecords() const { return records; }

private:
    std::vector<glm::vec2> cagePts;
    std::map<int32_t, boneRecord> records;
};

// Parent before children: keys the FK motor of every caged bone so that the
// bone lies where the cage now puts its points, and re-runs that motor alone
// at the time's frame on the entity's caches. Bones without a record or an FK
// motor are skipped; their children are still visited.
void keyFKMotorsToBonePoints(const boneMeanValueCage& cage, meshBone* bone, renderPoseMeshEntity* entity, float time);

} // namespace meshBoneUtil
