#pragma once
// A rig template: a reusable skeleton saved in a file of its own (".vlxRig"):
// a bone tree with rest transforms, body-part tags of bones, a caption and a
// description. The template module fits it over a character, mirrors it, tags
// bones and pairs them, through the body parts, with bones of the character.
//
// The template never deletes its bone tree: the tree passed in, or built by a
// read, belongs to whoever holds the template (take it with getRoot after a
// read).
//
// File: one compact JSON object with "all_bones" (only when there is a root:
// one member per bone in pre-order, keyed by the bone's id in decimal, each with
// "name", "id", "restParentMat", "localRestStartPt", "localRestEndPt" and
// "children", the children's ids in child order), "bone_body_map" (bone name ->
// body part), "caption" and "description".

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class meshBone;

class meshBoneTemplate {
public:
    explicit meshBoneTemplate(meshBone* rootIn = nullptr);
    virtual ~meshBoneTemplate() = default;

    meshBone* getRoot() const { return root; }
    void setRoot(meshBone* rootIn) { root = rootIn; }

    // Adds the file's members to obj. False, with an error line and nothing
    // added, when two bones share an id: the file could not be read back.
    bool dataWrite(rapidjson::Document& doc, rapidjson::Value& obj) const;
    // Reads a template object. Without "all_bones" it warns and keeps the
    // current root. False, with an error line and the template unchanged, when
    // the bones do not form one tree (a child id naming no bone, a bone listed
    // as a child twice, a cycle, several roots, two bones with one id) or
    // "all_bones" is not an object of bone objects.
    bool dataRead(const rapidjson::Value& obj);
    // Compact JSON through a temporary file and a rename; false when the file
    // cannot be written (an existing file is then left as it was).
    bool writeToFile(const std::string& path) const;
    // False, with an error line and the template unchanged, for a missing or
    // unreadable file, text that is not a JSON object, or refused bones. A
    // successful read empties the assigned names.
    bool readFromFile(const std::string& path);

    // ---- Body-part tags of bones (saved) ----
    void setBoneBodyPart(const std::string& boneName, const std::string& part);
    void removeBoneBodyPart(const std::string& boneName);
    void removeBodyPartFromBones(const std::string& part);
    // False, changing nothing, when newPart already tags some bone.
    bool renameBodyPart(const std::string& oldPart, const std::string& newPart);
    std::unordered_set<std::string> getUsedBodyParts() const;
    // The bone's body part, or the empty string.
    const std::string& getBoneBodyPart(const std::string& boneName) const;
    // Names of the bones tagged with the part, ascending.
    std::vector<std::string> getBonesWithBodyPart(const std::string& part) const;
    const std::map<std::string, std::string>& getBoneBodyMap() const { return boneBodyMap; }

    // ---- Names assigned to body parts in the template module (not saved) ----
    // Keeps the first part when the name is already assigned.
    void addBodyPart(const std::string& name, const std::string& part);
    size_t removeBodyPart(const std::string& name);
    void removeBodyPartAssignments(const std::string& part);
    const std::string& getBodyPartValue(const std::string& name) const;
    // For each tagged bone, in bone-name order: the assigned names of its body
    // part, ascending (empty when none).
    std::map<std::string, std::vector<std::string>> getBodyPartBones() const;

    const std::string& getCaption() const { return caption; }
    void setCaption(const std::string& text) { caption = text; }
    const std::string& getDescription() const { return description; }
    void setDescription(const std::string& text) { description = text; }

    // ---- Geometry ----
    // (min, max) of the x and y of every bone's world rest points; a zero box
    // without a root.
    std::pair<glm::vec2, glm::vec2> getBoundingBox() const;
    // bone name -> (world rest start, world rest end)
    std::map<std::string, std::pair<glm::vec4, glm::vec4>> getBonePtsMap() const;
    // Scales and moves the skeleton so its box fills the given box; x and y
    // scale separately. A skeleton with no width (or height) is only moved in
    // that direction.
    void fitToBox(float minX, float minY, float maxX, float maxY);
    // Mirrors the skeleton about the vertical line through its box's centre.
    void mirrorHorizontally();

private:
    // Rewrites every bone's rest points with fn applied to its world rest
    // points taken before any change, parents first, so each bone is placed in
    // its parent's updated frame.
    template <typename Fn>
    void remapRestPts(Fn fn);

    meshBone* root = nullptr;
    std::map<std::string, std::string> boneBodyMap;
    std::map<std::string, std::string> assignedNames;
    std::string caption;
    std::string description;
    std::string emptyString;
};
