#pragma once
// Rig operations shared by every layer that touches bones: the bone object of
// the character document and of rig templates, the linking of a bone tree read
// back from it, and small planar geometry helpers. Pure functions; no state.
//
// Bone object: {"name", "id", "restParentMat" (16 numbers, column by column),
// "localRestStartPt", "localRestEndPt" ([x, y, z, w]), "children" (the
// children's ids in child order)}. A bone list is one object holding each bone
// under its id in decimal, in list order.

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class meshBone;
class meshGrid;

namespace meshBoneUtil {

// ---- Bone objects -------------------------------------------------------------

// Adds the bone object under key (replacing a member of that key); true.
bool writeBone(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key, const meshBone* bone);
// Adds under key an object with every bone of the list under its id; true.
bool writeBones(rapidjson::Document& doc, rapidjson::Value& parent, const std::string& key,
                const std::vector<meshBone*>& bones);
// A stored bone point: four numbers as written, or two read as (x, y, 0, 1)
// (the short form of older files). An absent member, any other length or
// kind warns and gives (0, 0, 0, 1).
glm::vec4 readBonePoint(const rapidjson::Value& boneObject, const std::string& key);

// For every bone, in the first map's order, appends as children the bones its
// child list names, in list order (ids naming no bone are skipped); then sets
// root to the first bone whose id is in no child list. A bone listed as a
// child twice (under one parent or two) or child lists that form a cycle are
// refused before anything is linked: an error line, false, root unchanged.
bool linkBoneChildren(const std::map<int32_t, meshBone*>& bonesById,
                      const std::map<int32_t, std::vector<int32_t>>& childIds, meshBone*& root);

// ---- Planar geometry ------------------------------------------------------------
// Angles are radians; rotations are counter-clockwise in the x-y plane.

// (distance along a-b from a, distance across it, positive to the left).
// a and b must differ.
glm::vec2 toSegmentFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p);
// The point at (s.x c.x) along and (s.y c.y) across the segment a-b from a.
glm::vec3 fromSegmentFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec2& s, const glm::vec2& c);
glm::vec2 perpendicular2(const glm::vec2& v);
glm::vec3 perpendicular3(const glm::vec3& v);
glm::vec4 perpendicular4(const glm::vec4& v);
// (v / |v|, 1); v must not be zero.
glm::vec4 normalizedVec4(const glm::vec3& v);
glm::vec4 vec2ToVec4(const glm::vec2& v);
glm::vec2 vec4ToVec2(const glm::vec4& v);
glm::vec2 rotateVec2(const glm::vec2& v, float angle);
glm::vec3 rotateVec3(const glm::vec3& v, float angle);
glm::vec4 rotateVec4(const glm::vec4& v, float angle);
// Mean of the points; (0, 0) for an empty list.
glm::vec2 averagePoint(const std::vector<glm::vec2>& points);

// The triangle list with every triangle (i0, i1, i2) turned into (i0, i2, i1),
// for exporters whose consumers expect the other winding. Indices past the
// last whole triangle are copied as they are.
std::vector<uint32_t> flipTriangleWinding(const uint32_t* indices, int32_t count);

// One (min x, min y, max x, max y) per region of the grid, in the grid's
// order, in grid coordinates: the bounds of the corners of all its triangles
// (inactive ones too), taken from its private grid when it holds one. A
// region without triangles gives (0, 0, 0, 0); corners that name no point
// are skipped.
std::vector<glm::vec4> collectRegionImagePortions(const meshGrid& grid);

// ---- Chains ----------------------------------------------------------------------

// The input's top bones (no other input bone holds them in its subtree) in
// input order, then collectChainBones of each. For a chain: parent first. A
// bone whose parent is missing from the input but which lies below another
// input bone is dropped.
std::vector<meshBone*> sortBonesAsChain(const std::vector<meshBone*>& boneList);
// The input entries that are direct children of bone, in input order, each
// followed in turn by its own collectChainBones.
std::vector<meshBone*> collectChainBones(meshBone* bone, const std::vector<meshBone*>& boneList);

} // namespace meshBoneUtil
