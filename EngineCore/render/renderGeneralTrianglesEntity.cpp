/*
 * Holds an indexed triangle mesh in flat arrays (3 floats per position, 4 per colour, 2 per UV, 3
 * ints per triangle) and draws it with one glDrawElements call from client memory. allocate sizes
 * the point arrays first; the set methods then write into them and skip indices with no slot.
 * Optional per-point displacements are applied in update into a second position array, which draw
 * prefers once it matches the positions in size. Drawing refuses any index naming no point, and
 * picking skips such triangles.
 */
#include "EngineCore/render/renderGeneralTrianglesEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"

#include <algorithm>

renderGeneralTrianglesEntity::renderGeneralTrianglesEntity(shaderProgram* programIn, textureObject* textureIn)
    : renderBasicEntity(nullptr), program(programIn), texture(textureIn)
{
    typeName = "GeneralTriangles";
    matrixLoadIdentity(modelMatrix);
    matrixLoadIdentity(combinedMatrix);
}

renderGeneralTrianglesEntity::~renderGeneralTrianglesEntity() = default;

void renderGeneralTrianglesEntity::allocate(int n, int m)
{
    // Negative counts clamp to zero; colours are reset to opaque white on every call, while
    // positions, UVs and indices keep earlier values where they still fit.
    n = std::max(n, 0);
    m = std::max(m, 0);
    positions.resize(static_cast<size_t>(n) * 3);
    colors.assign(static_cast<size_t>(n) * 4, 1.f);
    uvs.resize(static_cast<size_t>(n) * 2);
    indices.resize(static_cast<size_t>(m) * 3);
    pointCount = n;
    triangleCount = m;
}

void renderGeneralTrianglesEntity::clearBuffers()
{
    positions.clear();
    colors.clear();
    uvs.clear();
    indices.clear();
    pointCount = 0;
    triangleCount = 0;
}

void renderGeneralTrianglesEntity::setMesh(const std::vector<glm::vec2>& points, const std::vector<int>& indicesIn,
                                           const std::vector<glm::vec2>& uvsIn, bool flipV)
{
    // Points go through the range-checked setter, so points beyond the allocated count are
    // dropped; missing UVs become (0, 0), and flipV maps v to 1 - v.
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 uv = i < uvsIn.size() ? uvsIn[i] : glm::vec2(0.f);
        setPointPositionAndUV(static_cast<int>(i), points[i].x, points[i].y, uv.x, flipV ? 1.f - uv.y : uv.y);
    }
    // Only whole triangles are copied: 7 indices copy 6. The array grows if needed but never
    // shrinks, so entries past the copied ones keep earlier values, and draw uses the whole array
    // while triangleCount counts only the new triangles.
    const size_t whole = indicesIn.size() / 3 * 3;
    if (indices.size() < whole)
        indices.resize(whole);
    std::copy(indicesIn.begin(), indicesIn.begin() + static_cast<std::ptrdiff_t>(whole), indices.begin());
    triangleCount = static_cast<int>(indicesIn.size() / 3);
}

void renderGeneralTrianglesEntity::setMeshFromArrays(const float* points, const int* indicesIn, const float* uvsIn,
                                                     int pointCountIn, int indexCount, bool flipV)
{
    for (int i = 0; i < pointCountIn; ++i) {
        // Points use a stride of 3 and UVs of 2; pointCountIn must not exceed what those arrays
        // hold.
        const float v = uvsIn[i * 2 + 1];
        setPointPositionAndUV(i, points[i * 3], points[i * 3 + 1], uvsIn[i * 2], flipV ? 1.f - v : v);
    }
    // Fewer than 3 indices leaves the index array untouched; here triangleCount follows the whole
    // array size, not the count passed in.
    if (indexCount >= 3) {
        const size_t whole = static_cast<size_t>(indexCount / 3 * 3);
        if (indices.size() < whole)
            indices.resize(whole);
        std::copy(indicesIn, indicesIn + whole, indices.begin());
    }
    triangleCount = static_cast<int>(indices.size() / 3);
}

void renderGeneralTrianglesEntity::setMeshFromVec4Points(const std::vector<glm::vec4>& points,
                                                         const std::vector<int>& indicesIn,
                                                         const std::vector<glm::vec2>& uvsIn, bool flipV)
{
    // Only x and y of each point are kept; z and w are dropped.
    std::vector<glm::vec2> flat;
    flat.reserve(points.size());
    // (x - offset) + offset: the stored offset never moves the mesh.
    for (const glm::vec4& p : points)
        flat.emplace_back((p.x - offset.x) + offset.x, (p.y - offset.y) + offset.y);
    setMesh(flat, indicesIn, uvsIn, flipV);
}

void renderGeneralTrianglesEntity::setIndices(const std::vector<int>& indicesIn)
{
    indices = indicesIn;
    triangleCount = static_cast<int>(indices.size() / 3);
}

void renderGeneralTrianglesEntity::appendTriangle(int a, int b, int c)
{
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
    triangleCount = static_cast<int>(indices.size() / 3);
}

void renderGeneralTrianglesEntity::keepFirstTriangles(int n)
{
    if (n < 0)
        return;
    // Trailing triangles are kept but turned into (0, 0, 0), which have no area and draw nothing;
    // the array size and triangleCount are unchanged. Example: 4 triangles and n = 2 zero indices
    // 6 to 11.
    for (size_t k = static_cast<size_t>(n) * 3; k < indices.size(); ++k)
        indices[k] = 0;
}

void renderGeneralTrianglesEntity::setTriangle(int i, int a, int b, int c)
{
    if (i < 0 || static_cast<size_t>(i) * 3 + 2 >= indices.size())
        return;
    indices[static_cast<size_t>(i) * 3] = a;
    indices[static_cast<size_t>(i) * 3 + 1] = b;
    indices[static_cast<size_t>(i) * 3 + 2] = c;
}

void renderGeneralTrianglesEntity::setPointPosition(int i, float x, float y)
{
    if (!pointInRange(i))
        return;
    float* p = &positions[static_cast<size_t>(i) * 3];
    p[0] = x;
    p[1] = y;
    p[2] = 0.f;
}

void renderGeneralTrianglesEntity::setPointPositionAndUV(int i, float x, float y, float u, float v)
{
    setPointPositionAndUV3(i, x, y, 0.f, u, v);
}

void renderGeneralTrianglesEntity::setPointPositionAndUV3(int i, float x, float y, float z, float u, float v)
{
    if (!pointInRange(i) || static_cast<size_t>(i) * 2 + 1 >= uvs.size())
        return;
    float* p = &positions[static_cast<size_t>(i) * 3];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    uvs[static_cast<size_t>(i) * 2] = u;
    uvs[static_cast<size_t>(i) * 2 + 1] = v;
}

void renderGeneralTrianglesEntity::setPointColor(int i, float r, float g, float b, float a)
{
    if (i < 0 || static_cast<size_t>(i) * 4 + 3 >= colors.size())
        return;
    float* c = &colors[static_cast<size_t>(i) * 4];
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void renderGeneralTrianglesEntity::setAllColors(float r, float g, float b, float a)
{
    // Only the first pointCount points are coloured, each checked again by setPointColor.
    for (int i = 0; i < pointCount; ++i)
        setPointColor(i, r, g, b, a);
}

void renderGeneralTrianglesEntity::enableDisplacements(bool flag)
{
    displacementsEnabled = flag;
    if (!flag)
        return;
    // Enabling sizes one displacement per point and the displaced copy to match positions;
    // disabling keeps both arrays, and draw then goes back to plain positions.
    displacements.resize(positions.size() / 3);
    displacedPositions.resize(positions.size());
}

void renderGeneralTrianglesEntity::update(renderManager* managerIn)
{
    renderBasicEntity::update(managerIn);
    if (!displacementsEnabled)
        return;
    // Resizing here follows changes to the point count made after displacements were enabled.
    if (displacedPositions.size() != positions.size())
        displacedPositions.resize(positions.size());
    // Only points that have a displacement are moved: with 10 points and 6 displacements, points 6
    // to 9 keep whatever displacedPositions held. z is copied unchanged.
    const size_t n = std::min(displacements.size(), positions.size() / 3);
    for (size_t i = 0; i < n; ++i) {
        displacedPositions[i * 3] = positions[i * 3] + displacements[i].x;
        displacedPositions[i * 3 + 1] = positions[i * 3 + 1] + displacements[i].y;
        displacedPositions[i * 3 + 2] = positions[i * 3 + 2];
    }
}

void renderGeneralTrianglesEntity::copyBuffersTo(renderGeneralTrianglesEntity& other) const
{
    // Only the counts and buffers are copied, not displacements, their enable flag, program,
    // texture or matrices.
    other.pointCount = pointCount;
    other.triangleCount = triangleCount;
    other.positions = positions;
    other.colors = colors;
    other.displacedPositions = displacedPositions;
    other.uvs = uvs;
    other.indices = indices;
}

const esMatrix& renderGeneralTrianglesEntity::getFinalMatrix()
{
    if (!useModelMatrix)
        return matrix;
    // The product goes into the member combinedMatrix, so the returned reference changes on the
    // next call.
    matrixMultiply(combinedMatrix, modelMatrix, matrix);
    return combinedMatrix;
}

std::pair<glm::vec2, glm::vec2> renderGeneralTrianglesEntity::getIndexedBounds() const
{
    std::vector<glm::vec2> points;
    // Points are gathered per index, so shared points appear several times and out-of-range
    // indices are skipped.
    points.reserve(indices.size());
    for (int index : indices)
        if (pointInRange(index))
            points.emplace_back(positions[static_cast<size_t>(index) * 3], positions[static_cast<size_t>(index) * 3 + 1]);
    return getPointsBounds(points);
}

bool renderGeneralTrianglesEntity::indicesInRange() const
{
    for (int index : indices)
        if (!pointInRange(index))
            return false;
    return true;
}

void renderGeneralTrianglesEntity::draw()
{
    if (positions.empty() || indices.empty() || !indicesInRange())
        return;
    const lightingPath path = lighting.choosePath();
    shaderProgram* drawProgram = program;
    if (path == lightingPath::normalLit)
        drawProgram = lighting.normalProgram;
    else if (path == lightingPath::fullyLit)
        drawProgram = lighting.fullProgram;
    if (!drawProgram)
        return;
    // Displaced positions are used once the update has filled them.
    const bool displaced = displacementsEnabled && displacedPositions.size() == positions.size();
    const float* points = displaced ? displacedPositions.data() : positions.data();
    // Too few UVs or colours for the points would make GL read past the arrays, so the draw is
    // skipped.
    if (uvs.size() / 2 < positions.size() / 3 || colors.size() / 4 < positions.size() / 3)
        return;

    const effectQuad::streams s =
        effectQuad::begin(drawProgram, path == lightingPath::unlit ? getFinalMatrix() : matrix);
    effectQuad::bindTexture(drawProgram, "base_texture", 0, texture);
    if (path == lightingPath::unlit) {
        const GLint filter = linearFiltering ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    } else {
        applyLightingUniforms(lighting, drawProgram, path);
    }
    if (s.position >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.position), 3, GL_FLOAT, GL_FALSE, 0, points);
    if (s.texCoord >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.texCoord), 2, GL_FLOAT, GL_FALSE, 0, uvs.data());
    if (s.colour >= 0)
        glVertexAttribPointer(static_cast<GLuint>(s.colour), 4, GL_FLOAT, GL_FALSE, 0, colors.data());
    // Wireframe switches to line rasterisation for this call only.
    if (wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // With no element buffer bound, indices.data() is read as a pointer to client memory rather
    // than an offset into a buffer; the int indices are passed as GL_UNSIGNED_INT.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    if (wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    effectQuad::end(s);
}

bool renderGeneralTrianglesEntity::containsPoint(const glm::vec2& point)
{
    std::vector<glm::vec2> triangle(3);
    // Only triangles counted by triangleCount and present in the array are tested; a triangle with
    // any bad index is skipped.
    const int count = std::min<int>(triangleCount, static_cast<int>(indices.size() / 3));
    for (int j = 0; j < count; ++j) {
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int index = indices[static_cast<size_t>(j) * 3 + static_cast<size_t>(k)];
            if (!pointInRange(index)) {
                valid = false;
                break;
            }
            triangle[static_cast<size_t>(k)] =
                glm::vec2(positions[static_cast<size_t>(index) * 3], positions[static_cast<size_t>(index) * 3 + 1]);
        }
        if (valid && pointInPolygon(point, triangle))
            return true;
    }
    return false;
}
