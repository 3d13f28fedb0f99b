/*
 * Checks an FBX node-tree writer: a generated mesh scene written in binary and in ASCII must open
 * in Assimp with the expected faces, vertices and UVs. The binary header, node record and footer
 * are checked at fixed byte offsets, and the ASCII rendering of several property kinds is compared
 * to exact text. Trees are built with add for child nodes and p for properties.
 */
#include "platform/fbx/fbxDocument.h"

#include "tests/support/testSupport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

namespace {

using fbx::node;
using fbx::property;

// A quad of two triangles with one UV set, as a mesh model under the root.
std::vector<node> quadScene(int triangles)
{
    std::vector<node> top;
    node& header = top.emplace_back("FBXHeaderExtension");
    header.add("FBXHeaderVersion").p(property::int32(1003));
    header.add("FBXVersion").p(property::int32(7400));
    node& settings = top.emplace_back("GlobalSettings");
    settings.add("Version").p(property::int32(1000));
    node& props = settings.add("Properties70");
    props.add(fbx::makeP("UpAxis", "int", "Integer", "", {property::int32(1)}));
    props.add(fbx::makeP("UnitScaleFactor", "double", "Number", "", {property::float64(1.0)}));

    node& objects = top.emplace_back("Objects");
    node& geo = objects.add("Geometry");
    geo.p(property::int64(100), property::objectName("Geometry", "mesh"), property::string("Mesh"));
    // enough points that the arrays pass the compression threshold
    std::vector<double> verts;
    std::vector<int32_t> polys;
    std::vector<double> uvs;
    std::vector<int32_t> uvIndex;
    for (int t = 0; t < triangles; ++t) {
        // Triangle t sits at x = 2t, so no two triangles share a position, and its second vertex
        // lies at x = 2t + 1.
        const double x = t * 2.0;
        verts.insert(verts.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
        // The last index of each polygon is stored as -(i) - 1 to mark where the polygon ends; for
        // t = 1 this gives 3, 4, -6.
        polys.insert(polys.end(), {3 * t, 3 * t + 1, -(3 * t + 2) - 1});
        uvs.insert(uvs.end(), {0.0, 0.0, 1.0, 0.0, 0.0, 1.0});
        uvIndex.insert(uvIndex.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    geo.add("Vertices").p(property::doubleArray(verts));
    geo.add("PolygonVertexIndex").p(property::int32Array(polys));
    geo.add("GeometryVersion").p(property::int32(124));
    node& uv = geo.add("LayerElementUV");
    uv.p(property::int32(0));
    uv.add("Version").p(property::int32(101));
    uv.add("Name").p(property::string("DiffuseUV"));
    uv.add("MappingInformationType").p(property::string("ByPolygonVertex"));
    uv.add("ReferenceInformationType").p(property::string("IndexToDirect"));
    uv.add("UV").p(property::doubleArray(uvs));
    uv.add("UVIndex").p(property::int32Array(uvIndex));
    node& layer = geo.add("Layer");
    layer.p(property::int32(0));
    layer.add("Version").p(property::int32(100));
    node& le = layer.add("LayerElement");
    le.add("Type").p(property::string("LayerElementUV"));
    le.add("TypedIndex").p(property::int32(0));

    node& model = objects.add("Model");
    model.p(property::int64(200), property::objectName("Model", "meshNode"), property::string("Mesh"));
    model.add("Version").p(property::int32(232));
    model.add("Properties70").add(fbx::makeP("Lcl Scaling", "Lcl Scaling", "", "A",
                                             {property::float64(1), property::float64(1), property::float64(1)}));
    model.add("Shading").p(property::boolean(true));

    node& conn = top.emplace_back("Connections");
    // OO connections link geometry 100 to model 200, and model 200 to the root object 0.
    conn.add("C").p(property::string("OO"), property::int64(100), property::int64(200));
    conn.add("C").p(property::string("OO"), property::int64(200), property::int64(0));
    return top;
}

} // namespace

TEST(fbxDocument, BothEncodingsOpenInAssimp)
{
    vxtest::TempDir dir;
    for (bool ascii : {false, true}) {
        for (int triangles : {1, 40}) {
            SCOPED_TRACE(std::string(ascii ? "ascii " : "binary ") + std::to_string(triangles));
            const std::string path = dir.file("quad" + std::to_string(triangles) + (ascii ? "a" : "b") + ".fbx");
            std::string error;
            ASSERT_TRUE(fbx::writeFile(quadScene(triangles), path, ascii, error)) << error;
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(path, 0);
            ASSERT_NE(scene, nullptr) << importer.GetErrorString();
            ASSERT_EQ(scene->mNumMeshes, 1u);
            const aiMesh* mesh = scene->mMeshes[0];
            // Each triangle has its own three vertices, so 40 triangles give 40 faces and 120
            // vertices.
            EXPECT_EQ(mesh->mNumFaces, unsigned(triangles));
            EXPECT_EQ(mesh->mNumVertices, unsigned(3 * triangles));
            ASSERT_TRUE(mesh->HasTextureCoords(0));
            // Vertex 1 of triangle 0 has UV (1, 0).
            EXPECT_FLOAT_EQ(mesh->mTextureCoords[0][1].x, 1.f);
            // Index 3 * triangles - 2 is the last triangle's second vertex; with 40 triangles that
            // is index 118 at x = 79.
            EXPECT_FLOAT_EQ(mesh->mVertices[3 * triangles - 2].x, float(2 * (triangles - 1) + 1));
        }
    }
}

TEST(fbxDocument, BinaryLayout)
{
    std::vector<node> top;
    top.emplace_back("A").p(property::int32(7));
    const std::string bytes = fbx::encodeBinary(top);
    // 27 header bytes, a 13-byte record header and a 13-byte null record must all be present
    // before the fixed offsets are read.
    ASSERT_GE(bytes.size(), 27u + 13u + 13u);
    EXPECT_EQ(bytes.substr(0, 23), std::string("Kaydara FBX Binary  \0\x1A\0", 23));
    uint32_t version, endOffset, numProps, propLen;
    std::memcpy(&version, &bytes[23], 4);
    // The record header holds three little-endian uint32 fields at 27, 31 and 35, then a
    // name-length byte; the memcpy reads assume a little-endian host.
    std::memcpy(&endOffset, &bytes[27], 4);
    std::memcpy(&numProps, &bytes[31], 4);
    std::memcpy(&propLen, &bytes[35], 4);
    EXPECT_EQ(version, 7400u);
    EXPECT_EQ(numProps, 1u);
    EXPECT_EQ(propLen, 5u);
    // 27 header bytes, a 13-byte record header, the one-byte name "A", and a 5-byte int32 property
    // (type byte plus 4 bytes) end at 46.
    EXPECT_EQ(endOffset, 27u + 13u + 1u + 5u);
    // the closing null record right after the only node, then the footer
    EXPECT_EQ(bytes.substr(endOffset, 13), std::string(13, '\0'));
    // footer: the version sits on a 16-byte boundary, followed by 120 zeros and 16 bytes of magic
    EXPECT_EQ((bytes.size() - 140) % 16, 0u);
    // 140 bytes from the end are the 4-byte version, 120 zeros and 16 bytes of magic.
    std::memcpy(&version, &bytes[bytes.size() - 140], 4);
    EXPECT_EQ(version, 7400u);
}

TEST(fbxDocument, AsciiFormsOfProperties)
{
    std::vector<node> top;
    node& n = top.emplace_back("N");
    n.p(property::objectName("Model", "arm"), property::boolean(true), property::float64(0.5),
        property::string("a\"b"));
    n.add("Keys").p(property::int64Array({1, 2, 3}));
    top.emplace_back("Empty");
    // objectName renders as "Model::arm", booleans as T, a quote in a string as &quot;, and arrays
    // as *count with an "a:" line. A node with no properties and no children still gets an empty
    // brace block.
    const std::string text = fbx::encodeAscii(top);
    // The comparison starts at "N:", so the header the encoder writes before the first node is not
    // compared.
    EXPECT_EQ(text.substr(text.find("N:")),
              "N: \"Model::arm\", T, 0.5, \"a&quot;b\" {\n\tKeys: *3 {\n\t\ta: 1,2,3\n\t}\n}\nEmpty:  {\n}\n");
}
