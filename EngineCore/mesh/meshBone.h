#pragma once
// One bone of a character's skeleton: a 2D segment held at rest (the pose the
// regions were bound in) and posed (where the motors put it this frame). The
// rest segment gives the rest and bind frames; the posed segment gives the
// delta transform from rest to pose, as a matrix and as a dual quaternion.
//
// Points are (x, y, 0, 1); matrices are column-major and act on column vectors.
// A bone does not delete its children when it is destroyed: subtrees are freed
// through deleteChildren or removeChild, and the rig that built the tree owns
// its root.

#include "EngineCore/mesh/dualQuat.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

class meshBone {
public:
    meshBone(const std::string& nameIn, const glm::vec4& startPt, const glm::vec4& endPt,
             const glm::mat4& parentMat = glm::mat4(1.f));
    virtual ~meshBone();

    meshBone(const meshBone&) = delete;
    meshBone& operator=(const meshBone&) = delete;

    // Rest data
    void setRestParentMat(const glm::mat4& mat);
    void setRestParentMat(const glm::mat4& mat, const glm::mat4& invMat);
    // World points, stored relative to the rest parent matrix.
    void setRestStartPt(const glm::vec4& worldPt);
    void setRestEndPt(const glm::vec4& worldPt);
    void updateRestDirs();
    void updateRestLength();

    glm::vec4& getLocalRestStartPt() { return localRestStartPt; }
    const glm::vec4& getLocalRestStartPt() const { return localRestStartPt; }
    glm::vec4& getLocalRestEndPt() { return localRestEndPt; }
    const glm::vec4& getLocalRestEndPt() const { return localRestEndPt; }
    const glm::vec4& getLocalRestDir() const { return localRestDir; }
    const glm::vec4& getLocalRestNormal() const { return localRestNormal; }
    float getRestLength() const { return restLength; }
    const glm::mat4& getRestParentMat() const { return restParentMat; }
    const glm::mat4& getRestParentInvMat() const { return restParentInvMat; }
    const glm::mat4& getRestWorldMat() const { return restWorldMat; }
    const glm::mat4& getRestWorldInvMat() const { return restWorldInvMat; }
    const glm::mat4& getBindWorldMat() const { return bindWorldMat; }
    const glm::mat4& getBindWorldInvMat() const { return bindWorldInvMat; }
    float getWorldRestAngle() const { return worldRestAngle; }
    const glm::vec4& getWorldRestPos() const { return worldRestPos; }
    glm::vec4 getWorldRestStartPt() const { return restParentMat * localRestStartPt; }
    glm::vec4 getWorldRestEndPt() const { return restParentMat * localRestEndPt; }

    const std::string& getName() const { return name; }
    void setName(const std::string& nameIn) { name = nameIn; }
    int32_t getTagId() const { return id; }
    void setTagId(int32_t idIn) { id = idIn; }

    // Posed data
    void setWorldStartPt(const glm::vec4& pt) { worldStartPt = pt; }
    void setWorldEndPt(const glm::vec4& pt) { worldEndPt = pt; }
    const glm::vec4& getWorldStartPt() const { return worldStartPt; }
    const glm::vec4& getWorldEndPt() const { return worldEndPt; }
    const glm::mat4& getParentWorldMat() const { return parentWorldMat; }
    const glm::mat4& getParentWorldInvMat() const { return parentWorldInvMat; }
    void setParentWorldMat(const glm::mat4& mat) { parentWorldMat = mat; }
    void setParentWorldInvMat(const glm::mat4& mat) { parentWorldInvMat = mat; }
    const glm::mat4& getWorldDeltaMat() const { return worldDeltaMat; }
    const dualQuat& getWorldDq() const { return worldDq; }

    void resetToWorldRestPts();
    void computeRestParentTransforms();
    void computeParentTransforms();
    // The posed frame this bone's children get as their parent world matrix
    // (and its inverse) from computeParentTransforms.
    void computeChildFrame(glm::mat4& mat, glm::mat4& invMat) const;
    void computeDeltaTransforms();
    void alignDqSigns(const dualQuat& reference);

    // Tree
    void addChild(meshBone* child);
    bool hasChild(const meshBone* bone) const;
    meshBone* getChildByName(const std::string& boneName);
    std::vector<meshBone*> getAllChildren();
    std::vector<std::string> getAllBoneNames() const;
    int getBoneDepth(const meshBone* bone, int depth) const;
    // True when the bone was found (and deleted with its subtree).
    bool removeChild(meshBone* bone);
    void deleteChildren();
    void setParent(meshBone* parentIn) { parent = parentIn; }
    meshBone* getParent() const { return parent; }
    std::vector<meshBone*>& getChildren() { return children; }
    const std::vector<meshBone*>& getChildren() const { return children; }

    // Unit direction of the world rest segment; the stand-in direction of a
    // posed segment whose ends coincide.
    glm::vec2 getWorldRestDir() const { return glm::vec2(bindWorldMat[0]); }

private:
    void collectChildren(std::vector<meshBone*>& out);
    void collectNames(std::vector<std::string>& out) const;

    glm::mat4 restParentMat{1.f};
    glm::mat4 restParentInvMat{1.f};
    glm::mat4 restWorldMat{1.f};
    glm::mat4 restWorldInvMat{1.f};
    glm::mat4 bindWorldMat{1.f};
    glm::mat4 bindWorldInvMat{1.f};
    glm::mat4 parentWorldMat{1.f};
    glm::mat4 parentWorldInvMat{1.f};
    glm::vec4 localRestStartPt{0.f, 0.f, 0.f, 1.f};
    glm::vec4 localRestEndPt{0.f, 0.f, 0.f, 1.f};
    // (1, 0, 0, 0) until a segment of non-zero length is given; a zero-length
    // segment keeps the previous direction.
    glm::vec4 localRestDir{1.f, 0.f, 0.f, 0.f};
    glm::vec4 localRestNormal{0.f, 1.f, 0.f, 0.f};
    glm::vec4 restBinormal{0.f, 0.f, 1.f, 1.f};
    glm::vec4 worldRestPos{0.f};
    float worldRestAngle = 0.f;  // radians, in [0, 2 pi)
    float restLength = 0.f;
    std::string name;
    int32_t id = 0;
    glm::vec4 worldStartPt{0.f};
    glm::vec4 worldEndPt{0.f};
    glm::mat4 worldDeltaMat{1.f};
    dualQuat worldDq;
    std::vector<meshBone*> children;  // owned, freed by deleteChildren/removeChild
    meshBone* parent = nullptr;       // not owned
};
