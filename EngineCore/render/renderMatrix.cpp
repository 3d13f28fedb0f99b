/*
 * Row-major 4 x 4 float transforms built on the CPU, plus a fixed-function look-at on the GL
 * matrix stack and a point transform with perspective divide. Scale and translate edit the
 * caller's matrix in place. Rotate, frustum and ortho build their transform in a local matrix and
 * pass the caller's matrix to matrixMultiply as both right operand and result. Degenerate input,
 * such as a zero axis or an empty or inverted volume, returns early and leaves the matrix as it
 * was.
 */
#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderMatrix.h"

#include <cmath>
#include <cstring>

namespace {
// Single precision, as every angle conversion of the render code uses it.
const float kPi = 3.1415927f;
} // namespace

void matrixLoadIdentity(esMatrix& matrix)
{
    std::memset(matrix.m, 0, sizeof(matrix.m));
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.f;
}

void matrixCopy(const esMatrix& source, esMatrix& destination)
{
    std::memcpy(destination.m, source.m, sizeof(source.m));
}

void matrixMultiply(esMatrix& result, const esMatrix& a, const esMatrix& b)
{
    esMatrix tmp;
    // Entry (i, j) is row i of a dotted with column j of b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            tmp.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          a.m[i][3] * b.m[3][j];
    result = tmp;
}

void matrixScale(esMatrix& matrix, float sx, float sy, float sz)
{
    // Scaling rows 0 to 2 equals diag(sx, sy, sz, 1) * matrix, so the scale acts on points before
    // the existing transform.
    for (int j = 0; j < 4; ++j) {
        matrix.m[0][j] *= sx;
        matrix.m[1][j] *= sy;
        matrix.m[2][j] *= sz;
    }
}

void matrixTranslate(esMatrix& matrix, float tx, float ty, float tz)
{
    // Only row 3 changes because the translation matrix is the identity apart from (tx, ty, tz) in
    // its last row; the identity with tx = 5 ends with row 3 = (5, 0, 0, 1).
    for (int j = 0; j < 4; ++j)
        matrix.m[3][j] += tx * matrix.m[0][j] + ty * matrix.m[1][j] + tz * matrix.m[2][j];
}

void matrixRotate(esMatrix& matrix, float angle, float x, float y, float z)
{
    const float s = std::sin(angle * kPi / 180.f);
    const float c = std::cos(angle * kPi / 180.f);
    const float len = std::sqrt(x * x + y * y + z * z);
    // A zero or NaN axis length fails this test, since NaN compares false, so the matrix is
    // untouched and the sine and cosine above go unused.
    if (!(len > 0.f))
        return;
    x /= len;
    y /= len;
    z /= len;
    const float k = 1.f - c;
    esMatrix r;
    matrixLoadIdentity(r);
    // Axis-angle (Rodrigues) rotation in the upper 3 x 3, with the rest of r left as identity;
    // about z (x = y = 0, z = 1) it reduces to c, -s in row 0 and s, c in row 1.
    r.m[0][0] = x * x * k + c;
    r.m[0][1] = x * y * k - z * s;
    r.m[0][2] = x * z * k + y * s;
    r.m[1][0] = x * y * k + z * s;
    r.m[1][1] = y * y * k + c;
    r.m[1][2] = y * z * k - x * s;
    r.m[2][0] = x * z * k - y * s;
    r.m[2][1] = y * z * k + x * s;
    r.m[2][2] = z * z * k + c;
    matrixMultiply(matrix, r, matrix);
}

void matrixFrustum(esMatrix& matrix, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = farZ - nearZ;
    // Written as negated > tests so NaN bounds are rejected too.
    if (!(dx > 0.f) || !(dy > 0.f) || !(dz > 0.f) || !(nearZ > 0.f) || !(farZ > 0.f))
        return;
    esMatrix f;
    std::memset(f.m, 0, sizeof(f.m));
    f.m[0][0] = 2.f * nearZ / dx;
    f.m[1][1] = 2.f * nearZ / dy;
    f.m[2][0] = (right + left) / dx;
    f.m[2][1] = (top + bottom) / dy;
    f.m[2][2] = -(nearZ + farZ) / dz;
    // The -1 in column 3 makes the output w equal -z of the input, and the later divide by w gives
    // the perspective.
    f.m[2][3] = -1.f;
    // For left -1, right 1, bottom -1, top 1, near 1 and far 3 the entries are 1, 1, -2, -1 and
    // -3.
    f.m[3][2] = -2.f * nearZ * farZ / dz;
    matrixMultiply(matrix, f, matrix);
}

void matrixPerspective(esMatrix& matrix, float fovy, float aspect, float nearZ, float farZ)
{
    // fovy / 360 x pi is half the angle in radians, so h is half the near plane's height; fovy 90,
    // aspect 2 and near 1 give h about 1 and w about 2, and a non-positive fovy gives h <= 0,
    // which matrixFrustum rejects.
    const float h = std::tan(fovy / 360.f * kPi) * nearZ;
    const float w = h * aspect;
    matrixFrustum(matrix, -w, w, -h, h, nearZ, farZ);
}

void matrixOrtho(esMatrix& matrix, float left, float right, float bottom, float top, float nearZ, float farZ)
{
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = farZ - nearZ;
    // Only zero extents are refused; a negative extent mirrors that axis.
    if (dx == 0.f || dy == 0.f || dz == 0.f)
        return;
    esMatrix o;
    matrixLoadIdentity(o);
    // For (0, w, 0, h, -1, 1) this gives 2 / w, -1, 2 / h, -1 and -1 on the z diagonal, so x =
    // 0..w maps to -1..1.
    o.m[0][0] = 2.f / dx;
    o.m[3][0] = -(right + left) / dx;
    o.m[1][1] = 2.f / dy;
    o.m[3][1] = -(top + bottom) / dy;
    o.m[2][2] = -2.f / dz;
    o.m[3][2] = -(nearZ + farZ) / dz;
    matrixMultiply(matrix, o, matrix);
}

namespace {
void normaliseIfNonZero(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero, so a degenerate look-at gives zero rows instead of NaN.
    if (len != 0.f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

void lookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX, float upY,
            float upZ)
{
    // f points from the centre to the eye, so the camera looks down -f.
    float f[3] = {eyeX - centreX, eyeY - centreY, eyeZ - centreZ};
    normaliseIfNonZero(f);
    const float up[3] = {upX, upY, upZ};
    float side[3];
    // If up is parallel to f the cross product is zero and side stays zero.
    cross(up, f, side);
    normaliseIfNonZero(side);
    float u[3];
    // u is rebuilt from f and side, so an up that is not perpendicular to f is corrected.
    cross(f, side, u);
    normaliseIfNonZero(u);
    // Column-major for GL: the columns of the matrix below are side, u and f.
    const GLfloat m[16] = {side[0], u[0], f[0], 0.f, side[1], u[1], f[1], 0.f,
                           side[2], u[2], f[2], 0.f, 0.f,     0.f,  0.f,  1.f};
    glMultMatrixf(m);
    // glMultMatrixf post-multiplies the current matrix, so this translate, issued last, acts on
    // vertices first: points are moved by -eye and then rotated.
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

void matrixTransformPoint(const esMatrix& matrix, float x, float y, float z, float out[3], float* outW)
{
    const float in[4] = {x, y, z, 1.f};
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = in[0] * matrix.m[0][j] + in[1] * matrix.m[1][j] + in[2] * matrix.m[2][j] + in[3] * matrix.m[3][j];
    // A zero w is divided as 1, so no infinities come out; outW still receives the raw 0.
    const float w = r[3] != 0.f ? r[3] : 1.f;
    out[0] = r[0] / w;
    out[1] = r[1] / w;
    out[2] = r[2] / w;
    if (outW)
        *outW = r[3];
}
