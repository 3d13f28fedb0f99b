/*
 * Orders a set of bones so parents come before the bones below them. sortBonesAsChain keeps the
 * bones that getChildByName of no other input bone finds, then collectChainBones walks down from
 * each, keeping only bones present in the input.
 */
#include "EngineCore/mesh/meshBoneUtil.h"

#include "EngineCore/mesh/meshBone.h"

namespace meshBoneUtil {

std::vector<meshBone*> collectChainBones(meshBone* bone, const std::vector<meshBone*>& boneList)
{
    std::vector<meshBone*> direct;
    for (meshBone* entry : boneList) {
        if (bone && bone->hasChild(entry))
            direct.push_back(entry);
    }
    // All direct children come first, then each child's own chain, so for children A and B, where
    // A holds A1, the order is A, B, A1.
    std::vector<meshBone*> out = direct;
    for (meshBone* child : direct) {
        std::vector<meshBone*> below = collectChainBones(child, boneList);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::vector<meshBone*> sortBonesAsChain(const std::vector<meshBone*>& boneList)
{
    std::vector<meshBone*> tops;
    for (meshBone* bone : boneList) {
        if (!bone)
            continue;
        bool isTop = true;
        for (meshBone* other : boneList) {
            if (other && other != bone && other->getChildByName(bone->getName())) {
                isTop = false;
                break;
            }
        }
        if (isTop)
            tops.push_back(bone);
    }
    std::vector<meshBone*> out = tops;
    for (meshBone* top : tops) {
        std::vector<meshBone*> below = collectChainBones(top, boneList);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

} // namespace meshBoneUtil
