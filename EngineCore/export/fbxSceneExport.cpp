/*
 * Builds an FBX scene from a skinned 2D character and writes it as binary or ASCII. The scene
 * holds one textured mesh, one skeleton joint per bone, a skin with one cluster per weighted bone,
 * a bind pose, and one animation stack per clip packet. sceneBuilder gathers every object and
 * connection under fresh ids, then finish wraps them in the header, settings, document and
 * definition sections. Joint rest and key values are each bone's start point and direction,
 * expressed in its parent bone's segment frame. Rotation keys are unwrapped across frames so a
 * curve never jumps by a full turn.
 */
#include "EngineCore/export/fbxSceneExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "platform/fbx/fbxDocument.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <iostream>
#include <map>
#include <unordered_map>
#include <unordered_set>

using fbx::node;
using fbx::property;

namespace fbxExportMath {

// Direction of (dx, dy) in degrees, counter-clockwise from +x. atan2 gives (-180, 180], so (0, 1)
// gives 90 and (-1, 0) gives 180. The product is rounded to float precision before being widened
// back to double.
double directionDegrees(float dx, float dy)
{
    return static_cast<double>(static_cast<float>(std::atan2(dy, dx) * 57.29577951308232));
}

// Makes a key's angle continuous with the key before it, so the curve is not interpolated the long
// way round.
double unwrapKeyAngle(double theta, bool hasPrevious, double previous)
{
    // Folds theta into (0, 360]: 0 becomes 360 and -90 becomes 270. A curve's first key is
    // returned in this range.
    if (theta <= 0.0)
        theta += 360.0;
    if (!hasPrevious)
        return theta;
    double d = theta - previous;
    // A step of at least half a turn gets one full turn taken off it, in the other direction. For
    // example, previous 350 and theta 10 give d = -340 + 360 = 20, so the key is 370. Previous 10
    // and theta 350 give d = 340 - 360 = -20, so the key is -10. Keys can therefore leave (0,
    // 360].
    if (std::fabs(d) >= 180.0)
        d += previous < theta ? -360.0 : 360.0;
    return previous + d;
}

// Frame 3 gives 4,618,615,800 ticks. Negative frames give negative times.
int64_t frameToTicks(int32_t frame)
{
    // one second is 46,186,158,000 ticks; the scene runs at 30 frames a second
    return int64_t(frame) * 1539538600LL;
}

} // namespace fbxExportMath

namespace {

// A bone's placement in its parent's frame: translation (x, y) and turn about z
// in degrees.
struct jointPose {
    // x and y are in scaled point units; theta comes from directionDegrees.
    double x = 0.0, y = 0.0, theta = 0.0;
};

// Start and end points expressed in the frame of the segment parentStart to
// parentEnd (or as they are without a parent). A zero-length parent segment
// leaves the axes unturned.
jointPose poseInFrame(const glm::vec2& start, const glm::vec2& end, const glm::vec2* parentStart,
                      const glm::vec2* parentEnd)
{
    glm::vec2 s = start, e = end;
    if (parentStart && parentEnd) {
        const glm::vec3 a(*parentStart, 0.f), b(*parentEnd, 0.f);
        if (glm::length(b - a) > 0.f) {
            s = meshBoneUtil::toSegmentFrame(a, b, glm::vec3(start, 0.f));
            e = meshBoneUtil::toSegmentFrame(a, b, glm::vec3(end, 0.f));
        } else {
            s = start - *parentStart;
            e = end - *parentStart;
        }
    }
    // The translation is the start point and theta is the direction from start to end, both in the
    // parent's frame. Start (2, 0) and end (2, 3) with no parent give x = 2, y = 0, theta = 90.
    return {s.x, s.y, fbxExportMath::directionDegrees(e.x - s.x, e.y - s.y)};
}

// The result is T * R: a point is turned by theta about z, then moved by (x, y). Joint globals
// below are built by multiplying these onto the parent's global.
glm::dmat4 localMatrix(const jointPose& p)
{
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), glm::dvec3(p.x, p.y, 0.0));
    return glm::rotate(m, glm::radians(p.theta), glm::dvec3(0.0, 0.0, 1.0));
}

std::vector<double> matrixValues(const glm::dmat4& m)
{
    // column-major: the translation lands in entries 12 to 14, as the format keeps it
    std::vector<double> out(16);
    // m[c][r] is glm's column c, row r, so the output keeps glm's column order as it is.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = m[c][r];
    return out;
}

node p70(const std::string& name, const std::string& type, const std::string& label, const std::string& flags,
         std::vector<property> values = {})
{
    // Forwards a Properties70 entry (name, type, label, flags, values) to fbx::makeP.
    return fbx::makeP(name, type, label, flags, std::move(values));
}

std::vector<property> vec3Props(double x, double y, double z)
{
    // Three float64 properties, used here for colours and Lcl vectors.
    return {property::float64(x), property::float64(y), property::float64(z)};
}

// Gathers the Objects and Connections nodes while handing out ids and counting objects per type.
// finish then adds the surrounding sections.
class sceneBuilder {
public:
    sceneBuilder() : objects("Objects"), connections("Connections") {}

    // Ids rise from 1000000, so none equals 0, the id that connections use for the scene's root
    // node.
    int64_t newId() { return nextId++; }

    node& addObject(const std::string& type, int64_t id, const std::string& className, const std::string& name,
                    const std::string& subclass)
    {
        // The per-type count is what finish writes into Definitions, so every object must go
        // through addObject.
        typeCounts[type]++;
        node& n = objects.add(type);
        n.p(property::int64(id), property::objectName(className, name), property::string(subclass));
        return n;
    }

    void connectOO(int64_t child, int64_t parent)
    {
        // OO links object to object, child first and parent second. connectOP links to a named
        // property of the parent, such as a material's colour slot.
        connections.add("C").p(property::string("OO"), property::int64(child), property::int64(parent));
    }
    void connectOP(int64_t child, int64_t parent, const std::string& prop)
    {
        connections.add("C").p(property::string("OP"), property::int64(child), property::int64(parent),
                               property::string(prop));
    }

    std::vector<node> finish(const std::string& firstStackName, int32_t spanStart, int32_t spanEnd);

    node objects;
    node connections;
    std::map<std::string, int> typeCounts;

private:
    int64_t nextId = 1000000;
};

// Emits the sections in file order: header, GlobalSettings, Documents, References, Definitions,
// Objects, Connections.
std::vector<node> sceneBuilder::finish(const std::string& firstStackName, int32_t spanStart, int32_t spanEnd)
{
    std::vector<node> top;
    node& header = top.emplace_back("FBXHeaderExtension");
    header.add("FBXHeaderVersion").p(property::int32(1003));
    header.add("FBXVersion").p(property::int32(int32_t(fbx::kVersion)));
    header.add("Creator").p(property::string("Vellix FBX export"));

    // Y up, x right, z toward the viewer; one unit is one centimetre; the time
    // mode is 30 frames a second (mode 6), the format's default, which the
    // keys' tick times assume.
    node& settings = top.emplace_back("GlobalSettings");
    settings.add("Version").p(property::int32(1000));
    node& gp = settings.add("Properties70");
    gp.add(p70("UpAxis", "int", "Integer", "", {property::int32(1)}));
    gp.add(p70("UpAxisSign", "int", "Integer", "", {property::int32(1)}));
    gp.add(p70("FrontAxis", "int", "Integer", "", {property::int32(2)}));
    gp.add(p70("FrontAxisSign", "int", "Integer", "", {property::int32(1)}));
    gp.add(p70("CoordAxis", "int", "Integer", "", {property::int32(0)}));
    gp.add(p70("CoordAxisSign", "int", "Integer", "", {property::int32(1)}));
    gp.add(p70("UnitScaleFactor", "double", "Number", "", {property::float64(1.0)}));
    gp.add(p70("OriginalUnitScaleFactor", "double", "Number", "", {property::float64(1.0)}));
    gp.add(p70("TimeMode", "enum", "", "", {property::int32(6)}));
    gp.add(p70("TimeSpanStart", "KTime", "Time", "", {property::int64(fbxExportMath::frameToTicks(spanStart))}));
    gp.add(p70("TimeSpanStop", "KTime", "Time", "", {property::int64(fbxExportMath::frameToTicks(spanEnd))}));
    gp.add(p70("CustomFrameRate", "double", "Number", "", {property::float64(-1.0)}));

    node& docs = top.emplace_back("Documents");
    docs.add("Count").p(property::int32(1));
    node& doc = docs.add("Document");
    // The document's id is drawn after every object has taken its own, so it differs from all of
    // them.
    doc.p(property::int64(newId()), property::string("Scene"), property::string("Scene"));
    doc.add("Properties70").add(p70("ActiveAnimStackName", "KString", "", "", {property::string(firstStackName)}));
    doc.add("RootNode").p(property::int64(0));
    top.emplace_back("References");

    node& defs = top.emplace_back("Definitions");
    defs.add("Version").p(property::int32(100));
    // The total starts at 1 for the GlobalSettings entry written separately. Counts {Model: 5,
    // Geometry: 1} give a Count of 7.
    int total = 1;
    for (const auto& [type, count] : typeCounts)
        total += count;
    defs.add("Count").p(property::int32(total));
    defs.add("ObjectType").p(property::string("GlobalSettings")).add("Count").p(property::int32(1));
    for (const auto& [type, count] : typeCounts)
        defs.add("ObjectType").p(property::string(type)).add("Count").p(property::int32(count));

    // Objects and connections are moved into the result, so every addObject and connect call has
    // to come before finish.
    top.push_back(std::move(objects));
    top.push_back(std::move(connections));
    return top;
}

std::string fileNameOf(const std::string& path)
{
    // "a/b\\c.png" gives "c.png". A path with no separator is returned whole, and a trailing
    // separator gives an empty name.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct jointInfo {
    int64_t modelId = 0;
    int64_t parentModelId = 0; // 0: the scene's root node
    meshBone* parent = nullptr;
    // Product of the rest localMatrix values from the root down. It becomes the cluster's
    // TransformLink and the joint's bind-pose matrix.
    glm::dmat4 global{1.0};
};

} // namespace

bool exportFbxScene(const std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                    int32_t indexCount, int32_t pointCount, const uint32_t* indices, const float* restPoints,
                    float depthStep, float scale, const float* uvs, bool flipWinding,
                    const std::string& textureFilePath, const std::string& fbxFilePath, bool ascii)
{
    const auto& regions = composition.getRegions();
    // Negative counts, or a null array behind a non-zero count, stop the export before any scene
    // object is built.
    if (pointCount < 0 || indexCount < 0 || (pointCount > 0 && (!restPoints || !uvs)) ||
        (indexCount > 0 && !indices)) {
        std::cout << "Error: exportFbxScene() - missing point, UV or index data" << std::endl;
        return false;
    }

    sceneBuilder scene;
    const int64_t meshModelId = scene.newId();
    const int64_t geometryId = scene.newId();

    // ---- mesh: control points, triangles, three UV sets, material layer ----
    std::vector<double> z(size_t(pointCount), 0.0);
    for (size_t k = 0; k < regions.size(); ++k) {
        const meshRenderRegion& r = *regions[k];
        // Each region's point range is clamped to [0, pointCount). With depthStep 0.5, the third
        // region (k = 2) puts its points at z = 1.0. Depth is not multiplied by scale.
        for (int32_t i = std::max(0, r.getStartPtIndex()); i <= r.getEndPtIndex() && i < pointCount; ++i)
            z[i] = double(k) * depthStep; // the last region holding the point wins
    }
    std::vector<double> vertices;
    vertices.reserve(size_t(pointCount) * 3);
    for (int32_t i = 0; i < pointCount; ++i) {
        vertices.push_back(double(restPoints[3 * i] * scale));
        vertices.push_back(double(restPoints[3 * i + 1] * scale));
        vertices.push_back(z[i]);
    }

    std::vector<int32_t> corners;
    for (const auto& region : regions) {
        // Corners are taken region by region. Any index outside the index array or naming a
        // missing point returns false before anything is written.
        for (int32_t j = region->getStartIndex(); j <= region->getEndIndex(); ++j) {
            if (j < 0 || j >= indexCount || indices[j] >= uint32_t(pointCount)) {
                std::cout << "Error: exportFbxScene() - region " << region->getName()
                          << " names an index outside the mesh" << std::endl;
                return false;
            }
            corners.push_back(int32_t(indices[j]));
        }
    }
    // Drops trailing corners that do not make a whole triangle: 8 corners keep 6.
    corners.resize(corners.size() - corners.size() % 3);
    // Swapping the second and third corner reverses each triangle: (0, 1, 2) becomes (0, 2, 1).
    if (flipWinding)
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
            std::swap(corners[t + 1], corners[t + 2]);
    // A copy is taken so that corners stays unnegated for UVIndex. Triangle (4, 5, 6) is stored as
    // (4, 5, -7).
    std::vector<int32_t> polygonIndex = corners;
    for (size_t t = 2; t < polygonIndex.size(); t += 3)
        polygonIndex[t] = -polygonIndex[t] - 1; // the last corner of a polygon is stored as -(i + 1)

    std::vector<double> uvDirect;
    uvDirect.reserve(size_t(pointCount) * 2);
    for (int32_t i = 0; i < pointCount; ++i) {
        uvDirect.push_back(uvs[2 * i]);
        // V is flipped, so 0.25 becomes 0.75. There is one UV pair per point, reached through the
        // corner indices.
        uvDirect.push_back(1.0 - double(uvs[2 * i + 1]));
    }

    node& meshModel = scene.addObject("Model", meshModelId, "Model", "meshNode", "Mesh");
    meshModel.add("Version").p(property::int32(232));
    meshModel.add("Properties70").add(p70("Lcl Scaling", "Lcl Scaling", "", "A", vec3Props(1, 1, 1)));
    meshModel.add("Shading").p(property::boolean(true)); // texture shading
    meshModel.add("Culling").p(property::string("CullingOff"));
    // The mesh model hangs from the scene's root node, id 0.
    scene.connectOO(meshModelId, 0);

    node& geo = scene.addObject("Geometry", geometryId, "Geometry", "mesh", "Mesh");
    geo.add("Vertices").p(property::doubleArray(vertices));
    geo.add("PolygonVertexIndex").p(property::int32Array(polygonIndex));
    geo.add("GeometryVersion").p(property::int32(124));
    static const char* uvSets[3] = {"DiffuseUV", "AmbientUV", "EmissiveUV"};
    // All three UV layers carry the same UVs and indices. Each texture below picks its set by name
    // through UVSet.
    for (int32_t layer = 0; layer < 3; ++layer) {
        node& uv = geo.add("LayerElementUV");
        uv.p(property::int32(layer));
        uv.add("Version").p(property::int32(101));
        uv.add("Name").p(property::string(uvSets[layer]));
        uv.add("MappingInformationType").p(property::string("ByPolygonVertex"));
        uv.add("ReferenceInformationType").p(property::string("IndexToDirect"));
        uv.add("UV").p(property::doubleArray(uvDirect));
        uv.add("UVIndex").p(property::int32Array(corners));
    }
    node& mat = geo.add("LayerElementMaterial");
    mat.p(property::int32(0));
    mat.add("Version").p(property::int32(101));
    mat.add("Name").p(property::string("plain"));
    // A single material index covers every polygon.
    mat.add("MappingInformationType").p(property::string("AllSame"));
    mat.add("ReferenceInformationType").p(property::string("IndexToDirect"));
    mat.add("Materials").p(property::int32Array({0}));
    // Layer 0 carries the material and the first UV set; layers 1 and 2 carry one UV set each.
    for (int32_t layer = 0; layer < 3; ++layer) {
        node& l = geo.add("Layer");
        l.p(property::int32(layer));
        l.add("Version").p(property::int32(100));
        if (layer == 0) {
            node& e = l.add("LayerElement");
            e.add("Type").p(property::string("LayerElementMaterial"));
            e.add("TypedIndex").p(property::int32(0));
        }
        node& e = l.add("LayerElement");
        e.add("Type").p(property::string("LayerElementUV"));
        e.add("TypedIndex").p(property::int32(layer));
    }
    scene.connectOO(geometryId, meshModelId);

    // ---- Phong material "plain" and its three textures ----
    const int64_t materialId = scene.newId();
    node& material = scene.addObject("Material", materialId, "Material", "plain", "");
    material.add("Version").p(property::int32(102));
    material.add("ShadingModel").p(property::string("phong"));
    material.add("MultiLayer").p(property::int32(0));
    node& mp = material.add("Properties70");
    mp.add(p70("ShadingModel", "KString", "", "", {property::string("Phong")}));
    mp.add(p70("EmissiveColor", "Color", "", "A", vec3Props(0, 0, 0)));
    mp.add(p70("AmbientColor", "Color", "", "A", vec3Props(1, 1, 1)));
    mp.add(p70("AmbientFactor", "Number", "", "A", {property::float64(1)}));
    mp.add(p70("DiffuseColor", "Color", "", "A", vec3Props(1, 1, 1)));
    mp.add(p70("DiffuseFactor", "Number", "", "A", {property::float64(0)}));
    mp.add(p70("TransparencyFactor", "Number", "", "A", {property::float64(0)}));
    mp.add(p70("SpecularColor", "Color", "", "A", vec3Props(1, 1, 1)));
    mp.add(p70("SpecularFactor", "Number", "", "A", {property::float64(0)}));
    mp.add(p70("Shininess", "Number", "", "A", {property::float64(0)}));
    mp.add(p70("ShininessExponent", "Number", "", "A", {property::float64(0)}));
    scene.connectOO(materialId, meshModelId);

    const bool haveTexture = fileExists(textureFilePath);
    const std::string textureBytes = haveTexture ? readFileToString(textureFilePath) : std::string();
    // A texture that cannot be read only warns. The video nodes still name the path but get no
    // Content.
    if (!haveTexture)
        std::cout << "exportFbxScene() - Warning! Cannot read texture " << textureFilePath
                  << "; the scene refers to it without embedding it" << std::endl;
    static const char* textureNames[3] = {"Diffuse Texture", "Ambient Texture", "Emissive Texture"};
    static const char* materialSlots[3] = {"DiffuseColor", "AmbientColor", "EmissiveColor"};
    // Each of the three video nodes embeds the same texture bytes when they were read. Each
    // texture feeds the material's matching colour property via OP, and its video feeds the
    // texture via OO.
    for (int k = 0; k < 3; ++k) {
        const int64_t textureId = scene.newId();
        const int64_t videoId = scene.newId();
        node& video = scene.addObject("Video", videoId, "Video", textureNames[k], "Clip");
        video.add("Type").p(property::string("Clip"));
        video.add("Properties70").add(p70("Path", "KString", "XRefUrl", "", {property::string(textureFilePath)}));
        video.add("UseMipMap").p(property::int32(0));
        video.add("Filename").p(property::string(textureFilePath));
        video.add("RelativeFilename").p(property::string(fileNameOf(textureFilePath)));
        if (haveTexture)
            video.add("Content").p(property::raw(textureBytes));

        node& tex = scene.addObject("Texture", textureId, "Texture", textureNames[k], "");
        tex.add("Type").p(property::string("TextureVideoClip"));
        tex.add("Version").p(property::int32(202));
        tex.add("TextureName").p(property::objectName("Texture", textureNames[k]));
        node& tp = tex.add("Properties70");
        tp.add(p70("CurrentTextureBlendMode", "enum", "", "", {property::int32(0)}));
        tp.add(p70("UVSet", "KString", "", "", {property::string(uvSets[k])}));
        tp.add(p70("UseMaterial", "bool", "", "", {property::int32(1)}));
        tp.add(p70("Texture alpha", "Number", "", "A", {property::float64(1.0)}));
        tex.add("Media").p(property::objectName("Video", textureNames[k]));
        tex.add("FileName").p(property::string(textureFilePath));
        tex.add("RelativeFilename").p(property::string(fileNameOf(textureFilePath)));
        tex.add("ModelUVTranslation").p(property::float64(0), property::float64(0));
        tex.add("ModelUVScaling").p(property::float64(1), property::float64(1));
        tex.add("Texture_Alpha_Source").p(property::string("None"));
        tex.add("Cropping").p(property::int32(0), property::int32(0), property::int32(0), property::int32(0));
        scene.connectOO(videoId, textureId);
        scene.connectOP(textureId, materialId, materialSlots[k]);
    }

    // ---- joints ----
    meshBone* root = composition.getRootBone();
    std::vector<meshBone*> bonesDepthFirst = root ? root->getAllChildren() : std::vector<meshBone*>();
    std::unordered_map<const meshBone*, jointInfo> joints;
    joints.reserve(bonesDepthFirst.size());
    // joints.at(info.parent) throws std::out_of_range unless the parent was visited first. The
    // list must therefore put every parent before its children.
    for (meshBone* bone : bonesDepthFirst) {
        jointInfo info;
        info.modelId = scene.newId();
        // The root's own parent is ignored, so the root joint hangs from the scene's root node
        // (parentModelId 0).
        info.parent = bone == root ? nullptr : bone->getParent();
        const glm::vec2 start = glm::vec2(bone->getWorldRestStartPt()) * scale;
        const glm::vec2 end = glm::vec2(bone->getWorldRestEndPt()) * scale;
        jointPose rest;
        if (info.parent) {
            const jointInfo& parentInfo = joints.at(info.parent);
            info.parentModelId = parentInfo.modelId;
            const glm::vec2 ps = glm::vec2(info.parent->getWorldRestStartPt()) * scale;
            const glm::vec2 pe = glm::vec2(info.parent->getWorldRestEndPt()) * scale;
            // The rest pose is taken in the parent's rest segment frame, and the global matrix
            // composes the parent's global.
            rest = poseInFrame(start, end, &ps, &pe);
            info.global = parentInfo.global * localMatrix(rest);
        } else {
            rest = poseInFrame(start, end, nullptr, nullptr);
            info.global = localMatrix(rest);
        }
        const bool isRoot = bone == root;
        const std::string kind = isRoot ? "Root" : "Limb";
        const int64_t attrId = scene.newId();
        node& attr = scene.addObject("NodeAttribute", attrId, "NodeAttribute", bone->getName(), kind);
        // Only the root's attribute carries the Null and Root flags.
        if (isRoot)
            attr.add("TypeFlags").p(property::string("Null"), property::string("Skeleton"), property::string("Root"));
        else
            attr.add("TypeFlags").p(property::string("Skeleton"));
        node& model = scene.addObject("Model", info.modelId, "Model", bone->getName(), kind);
        model.add("Version").p(property::int32(232));
        node& props = model.add("Properties70");
        // These hold the rest values; the curve nodes below drive the same two properties per
        // frame.
        props.add(p70("Lcl Translation", "Lcl Translation", "", "A", vec3Props(rest.x, rest.y, 0)));
        props.add(p70("Lcl Rotation", "Lcl Rotation", "", "A", vec3Props(0, 0, rest.theta)));
        model.add("Shading").p(property::boolean(true));
        model.add("Culling").p(property::string("CullingOff"));
        scene.connectOO(attrId, info.modelId);
        // Connects to the parent joint's model, or to 0 for a joint without a parent.
        scene.connectOO(info.modelId, info.parentModelId);
        joints.emplace(bone, info);
    }

    // ---- skin: one cluster per bone with weights in any region ----
    const int64_t skinId = scene.newId();
    node& skin = scene.addObject("Deformer", skinId, "Deformer", "", "Skin");
    skin.add("Version").p(property::int32(101));
    skin.add("Link_DeformAcuracy").p(property::float64(50));
    scene.connectOO(skinId, geometryId);
    const glm::dmat4 meshGlobal(1.0);
    std::vector<const meshBone*> clusterBones;
    // Every region holding a weight list under the bone's name contributes its whole point range.
    // Points past the list's length get weight 0. For example, points 10 to 14 with three weights
    // give indexes 10 to 14 and weights w0, w1, w2, 0, 0. A bone found in no region gets no
    // cluster.
    for (meshBone* bone : bonesDepthFirst) {
        std::vector<int32_t> clusterIndex;
        std::vector<double> clusterWeight;
        bool weighted = false;
        for (const auto& region : regions) {
            auto& weights = region->getWeights();
            const auto it = weights.find(bone->getName());
            if (it == weights.end())
                continue;
            weighted = true;
            const int32_t count = region->getEndPtIndex() - region->getStartPtIndex() + 1;
            for (int32_t i = 0; i < count; ++i) {
                clusterIndex.push_back(region->getStartPtIndex() + i);
                clusterWeight.push_back(size_t(i) < it->second.size() ? double(it->second[i]) : 0.0);
            }
        }
        if (!weighted)
            continue;
        const int64_t clusterId = scene.newId();
        node& cluster = scene.addObject("Deformer", clusterId, "SubDeformer", bone->getName(), "Cluster");
        cluster.add("Version").p(property::int32(100));
        cluster.add("UserData").p(property::string(""), property::string(""));
        cluster.add("Mode").p(property::string("TotalOne"));
        cluster.add("Indexes").p(property::int32Array(clusterIndex));
        cluster.add("Weights").p(property::doubleArray(clusterWeight));
        // Transform is the mesh's identity global; TransformLink is the joint's rest global.
        cluster.add("Transform").p(property::doubleArray(matrixValues(meshGlobal)));
        cluster.add("TransformLink").p(property::doubleArray(matrixValues(joints.at(bone).global)));
        scene.connectOO(clusterId, skinId);
        // The joint model is connected as the cluster's link.
        scene.connectOO(joints.at(bone).modelId, clusterId);
        clusterBones.push_back(bone);
    }

    // ---- bind pose: every cluster's link node after its ancestors, then the mesh ----
    if (!clusterBones.empty()) {
        std::vector<std::pair<int64_t, glm::dmat4>> poseNodes;
        std::unordered_set<int64_t> listed;
        // Keeps ids in first-insertion order and skips ids already listed.
        const auto addNode = [&](int64_t id, const glm::dmat4& m) {
            if (listed.insert(id).second)
                poseNodes.emplace_back(id, m);
        };
        for (const meshBone* bone : clusterBones) {
            // The scene's root node goes in only on the first pass; later calls are skipped by the
            // listed set.
            addNode(0, glm::dmat4(1.0)); // the scene's root node
            std::vector<const meshBone*> chain;
            for (const meshBone* b = bone; b; b = joints.at(b).parent)
                chain.push_back(b);
            // The chain is gathered from the bone upward and emitted from the root down. For
            // root→A→B with clusters on B and then A, the nodes are 0, root, A, B, and A adds
            // nothing.
            for (size_t k = chain.size(); k-- > 0;)
                addNode(joints.at(chain[k]).modelId, joints.at(chain[k]).global);
        }
        // The mesh model comes last with its identity matrix.
        addNode(meshModelId, meshGlobal);
        const int64_t poseId = scene.newId();
        node& pose = scene.addObject("Pose", poseId, "Pose", "meshNode", "BindPose");
        pose.add("Type").p(property::string("BindPose"));
        pose.add("Version").p(property::int32(100));
        pose.add("NbPoseNodes").p(property::int32(int32_t(poseNodes.size())));
        for (const auto& [id, m] : poseNodes) {
            node& pn = pose.add("PoseNode");
            pn.add("Node").p(property::int64(id));
            pn.add("Matrix").p(property::doubleArray(matrixValues(m)));
        }
    }

    // ---- one animation stack per clip ----
    int32_t spanStart = 0, spanEnd = 0;
    for (size_t k = 0; k < packets.size(); ++k) {
        const meshBoneExportPacket& packet = packets[k];
        // The span covers every clip: packets [0, 20] and [5, 40] give 0 to 40. With no packets it
        // stays 0 to 0.
        if (k == 0 || packet.startFrame < spanStart)
            spanStart = packet.startFrame;
        if (k == 0 || packet.endFrame > spanEnd)
            spanEnd = packet.endFrame;
        const int64_t stackId = scene.newId();
        const int64_t layerId = scene.newId();
        node& stack = scene.addObject("AnimationStack", stackId, "AnimStack", packet.clipName, "");
        node& sp = stack.add("Properties70");
        const int64_t t0 = fbxExportMath::frameToTicks(packet.startFrame);
        const int64_t t1 = fbxExportMath::frameToTicks(packet.endFrame);
        sp.add(p70("LocalStart", "KTime", "Time", "", {property::int64(t0)}));
        sp.add(p70("LocalStop", "KTime", "Time", "", {property::int64(t1)}));
        sp.add(p70("ReferenceStart", "KTime", "Time", "", {property::int64(t0)}));
        sp.add(p70("ReferenceStop", "KTime", "Time", "", {property::int64(t1)}));
        scene.addObject("AnimationLayer", layerId, "AnimLayer", "Base Layer", "").openBlock = true;
        // Curve nodes below connect to this layer, which connects to its stack.
        scene.connectOO(layerId, stackId);

        // The const_cast lets the cache lookup be called through a non-const reference.
        meshBoneCacheManager& cache = const_cast<meshBoneCacheManager&>(packet.boneCache);
        // Frames are inclusive: start 5 and end 9 give 5 keys. An end before the start gives 0
        // keys and empty curves.
        const int32_t frames = packet.endFrame >= packet.startFrame ? packet.endFrame - packet.startFrame + 1 : 0;
        std::vector<int64_t> times(static_cast<size_t>(frames));
        for (int32_t f = 0; f < frames; ++f)
            times[f] = fbxExportMath::frameToTicks(packet.startFrame + f);

        // per bone, per frame: scaled start and end points from the clip's cache
        std::unordered_map<const meshBone*, std::vector<std::pair<glm::vec2, glm::vec2>>> points;
        // All bones are sampled first, so each child can read its parent's points for the same
        // frame.
        for (meshBone* bone : bonesDepthFirst) {
            auto& list = points[bone];
            list.resize(size_t(frames));
            for (int32_t f = 0; f < frames; ++f) {
                const auto pts = cache.retrieveSingleBoneValueAtTime(bone->getName(), float(packet.startFrame + f));
                list[f] = {glm::vec2(pts.first) * scale, glm::vec2(pts.second) * scale};
            }
        }
        for (meshBone* bone : bonesDepthFirst) {
            const jointInfo& info = joints.at(bone);
            std::vector<float> rz(static_cast<size_t>(frames)), tx(rz), ty(rz);
            const auto& own = points[bone];
            const std::vector<std::pair<glm::vec2, glm::vec2>>* parentPts = info.parent ? &points[info.parent] : nullptr;
            bool hasPrevious = false;
            double previous = 0.0;
            for (int32_t f = 0; f < frames; ++f) {
                // Keys use the parent's animated segment at the same frame, not its rest segment.
                const jointPose p = parentPts ? poseInFrame(own[f].first, own[f].second, &(*parentPts)[f].first,
                                                            &(*parentPts)[f].second)
                                              : poseInFrame(own[f].first, own[f].second, nullptr, nullptr);
                // Unwrapping runs along each bone's frames in order, from its first key.
                const double theta = fbxExportMath::unwrapKeyAngle(p.theta, hasPrevious, previous);
                hasPrevious = true;
                previous = theta;
                rz[f] = float(theta);
                tx[f] = float(p.x);
                ty[f] = float(p.y);
            }
            // rotation curve node carries Z; translation carries X and Y
            const int64_t rNode = scene.newId();
            node& rn = scene.addObject("AnimationCurveNode", rNode, "AnimCurveNode", "R", "");
            node& rnp = rn.add("Properties70");
            rnp.add(p70("d|X", "Number", "", "A", {property::float64(0)}));
            rnp.add(p70("d|Y", "Number", "", "A", {property::float64(0)}));
            // Each curve node's defaults are its first key, or 0 when there are none.
            rnp.add(p70("d|Z", "Number", "", "A", {property::float64(frames ? rz[0] : 0.f)}));
            scene.connectOO(rNode, layerId);
            scene.connectOP(rNode, info.modelId, "Lcl Rotation");
            const int64_t tNode = scene.newId();
            node& tn = scene.addObject("AnimationCurveNode", tNode, "AnimCurveNode", "T", "");
            node& tnp = tn.add("Properties70");
            tnp.add(p70("d|X", "Number", "", "A", {property::float64(frames ? tx[0] : 0.f)}));
            tnp.add(p70("d|Y", "Number", "", "A", {property::float64(frames ? ty[0] : 0.f)}));
            tnp.add(p70("d|Z", "Number", "", "A", {property::float64(0)}));
            scene.connectOO(tNode, layerId);
            scene.connectOP(tNode, info.modelId, "Lcl Translation");

            const auto addCurve = [&](int64_t curveNode, const char* channel, const std::vector<float>& values) {
                const int64_t curveId = scene.newId();
                node& c = scene.addObject("AnimationCurve", curveId, "AnimCurve", "", "");
                // Default is the first value, or 0 for an empty curve. KeyTime and KeyValueFloat
                // both hold one entry per frame.
                c.add("Default").p(property::float64(values.empty() ? 0.0 : values[0]));
                c.add("KeyVer").p(property::int32(4008));
                c.add("KeyTime").p(property::int64Array(times));
                c.add("KeyValueFloat").p(property::floatArray(values));
                // one attribute block for every key: linear interpolation
                c.add("KeyAttrFlags").p(property::int32Array({4}));
                c.add("KeyAttrDataFloat").p(property::floatArray({0.f, 0.f, 0.f, 0.f}));
                // The reference count equals the key count, so the single attribute block covers
                // every key.
                c.add("KeyAttrRefCount").p(property::int32Array({int32_t(values.size())}));
                scene.connectOP(curveId, curveNode, channel);
            };
            addCurve(rNode, "d|Z", rz);
            addCurve(tNode, "d|X", tx);
            addCurve(tNode, "d|Y", ty);
        }
    }

    // The first packet's clip becomes the active stack, or an empty name when there are no
    // packets. The span sets GlobalSettings' time span.
    const std::vector<node> top = scene.finish(packets.empty() ? std::string() : packets[0].clipName, spanStart,
                                               spanEnd);
    std::string error;
    if (!fbx::writeFile(top, fbxFilePath, ascii, error)) {
        // The message carries the error text filled in by fbx::writeFile.
        std::cout << "Error: exportFbxScene() - " << error << std::endl;
        return false;
    }
    return true;
}
