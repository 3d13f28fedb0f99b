/*
 * Defers pose propagation for one pass of motors: wrote only bumps the written bones' versions,
 * pull brings a bone and its ancestors in step just before something reads it, and flush walks
 * down from every written bone at the end. The writes counter acts as the clock; a bone whose
 * checkedAt equals it has already followed every write so far. A bone follows its parent only when
 * the parent's version differs from the one it last followed. flush clears all per-bone state, so
 * each pass starts from stateOf's defaults.
 */
#include "EngineCore/motors/bone/bonePoseSync.h"

#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

bonePoseSync::boneState& bonePoseSync::stateOf(const meshBone* bone)
{
    // A bone seen for the first time is as the pass found it: in step with its
    // parent, and up to date if nothing has been written yet.
    auto found = states.find(bone);
    if (found != states.end())
        return found->second;
    boneState& state = states[bone];
    // With no writes yet, 0 matches writes and pull returns at once; after a write, UINT64_MAX
    // cannot match a real count, so the first pull walks up.
    state.checkedAt = writes == 0 ? 0 : UINT64_MAX;
    return state;
}

void bonePoseSync::follow(meshBone* bone, boneState& state, const boneState& parentState)
{
    // The parent has not changed since the last follow, so the carried points and the parent frame
    // are still current.
    if (state.parentVersion == parentState.version)
        return;
    meshBoneUtil::carryWithParent(bone);
    glm::mat4 frame, inverse;
    bone->getParent()->computeChildFrame(frame, inverse);
    bone->setParentWorldMat(frame);
    bone->setParentWorldInvMat(inverse);
    state.parentVersion = parentState.version;
    // Bumping the bone's own version makes its children see it as moved and follow in turn.
    ++state.version;
}

void bonePoseSync::pull(meshBone* bone)
{
    if (!bone)
        return;
    boneState& state = stateOf(bone);
    if (state.checkedAt == writes)
        return;
    // unordered_map keeps references to its elements through rehashing.
    if (meshBone* parent = bone->getParent()) {
        // The parent is brought up to date first, so the frame the bone takes is built from the
        // parent's final pose.
        pull(parent);
        follow(bone, state, stateOf(parent));
    }
    state.checkedAt = writes;
}

void bonePoseSync::pullMotor(const meshBonesMotor& motor)
{
    for (meshBone* bone : motor.getBones())
        pull(bone);
}

void bonePoseSync::wrote(const meshBonesMotor& motor)
{
    ++writes;
    const std::vector<meshBone*>& bones = motor.getBones();
    for (size_t i = 0; i < bones.size(); ++i) {
        meshBone* bone = bones[i];
        if (!bone)
            continue;
        boneState& state = stateOf(bone);
        ++state.version;
        // For a chain A, B where B's parent is A, B takes its frame from A's new pose and records
        // A's version, so a later follow skips carrying it over what the motor placed.
        if (i > 0 && bone->getParent() == bones[i - 1]) {
            glm::mat4 frame, inverse;
            bones[i - 1]->computeChildFrame(frame, inverse);
            bone->setParentWorldMat(frame);
            bone->setParentWorldInvMat(inverse);
            state.parentVersion = stateOf(bones[i - 1]).version;
        }
        // Marks the bone as current so a pull before the next write returns without carrying it.
        state.checkedAt = writes;
        written.push_back(bone);
    }
}

void bonePoseSync::flush()
{
    ++flushes;
    std::vector<meshBone*> pending;
    for (meshBone* top : written) {
        // A subtree already walked in this flush is in step unless its top
        // has had to follow since.
        pending.push_back(top);
        while (!pending.empty()) {
            meshBone* bone = pending.back();
            pending.pop_back();
            boneState& state = stateOf(bone);
            state.flushedAt = flushes;
            for (meshBone* child : bone->getChildren()) {
                boneState& childState = stateOf(child);
                // Read before follow, which overwrites parentVersion.
                const bool behind = childState.parentVersion != state.version;
                follow(child, childState, state);
                // A child that had to follow, or one not yet walked in this flush, is walked; a
                // walked child still in step is skipped, so a written bone below another written
                // bone is not walked twice.
                if (behind || childState.flushedAt != flushes)
                    pending.push_back(child);
            }
        }
    }
    written.clear();
    // Dropping every state and zeroing writes lets the next pass start from stateOf's defaults.
    states.clear();
    writes = 0;
}
