#pragma once
// Deferred pose propagation for one pass of motors over a bone tree.
//
// After a motor writes its bones, everything below them has to follow
// (meshBonesMotor::writeBones carries the whole subtree and rebuilds its parent
// frames at once, which makes a chain of n motors cost n^2 / 2 bone visits).
// Here a write only counts a new version of the written bones; a bone follows
// its parent when something is about to read it (pull, before a motor sets up
// or runs) or at the end of the pass (flush). A bone is carried once however
// many motors above it moved, so where several did its points may differ from
// the eager carries in the last bits; a bone its motor rewrites from its
// parent frame (as forward motors do) comes out bit for bit the same.
//
// The pass assumes the tree is consistent when it starts (every parent matrix
// built from the parent's current pose, as computeParentTransforms leaves it).

#include <cstdint>
#include <unordered_map>
#include <vector>

class meshBone;
class meshBonesMotor;

class bonePoseSync {
public:
    // The bone and its ancestors follow every write so far.
    void pull(meshBone* bone);
    // Every bone the motor reads (its bones) follows the writes so far.
    void pullMotor(const meshBonesMotor& motor);
    // The motor has written its bones: a chain bone whose parent is the chain
    // bone before it was placed by the motor, not carried; it takes its
    // parent frame from that bone's new pose.
    void wrote(const meshBonesMotor& motor);
    // Every bone below a written one follows; the pass then ends.
    void flush();

private:
    struct boneState {
        uint64_t version = 0;        // bumped whenever the bone's points change
        uint64_t parentVersion = 0;  // the parent's version the bone last followed
        uint64_t checkedAt = 0;      // writes count when the bone was last brought up to date
        uint64_t flushedAt = 0;
    };
    boneState& stateOf(const meshBone* bone);
    void follow(meshBone* bone, boneState& state, const boneState& parentState);

    std::unordered_map<const meshBone*, boneState> states;
    std::vector<meshBone*> written;
    uint64_t writes = 0;
    uint64_t flushes = 0;
};
