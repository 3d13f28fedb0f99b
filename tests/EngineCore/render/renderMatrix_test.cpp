#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderMatrix.h"
#include "tests/support/glTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

esMatrix sample()
{
    esMatrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = static_cast<float>(i * 4 + j + 1) * 0.5f;
    return m;
}

bool sameMatrix(const esMatrix& a, const esMatrix& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

} // namespace

TEST(renderMatrix, DegenerateProjectionsAndRotationLeaveTheMatrixUnchanged)
{
    struct degenerateCase {
        const char* what;
        std::function<void(esMatrix&)> apply;
    };
    const degenerateCase cases[] = {
        {"ortho left == right", [](esMatrix& m) { matrixOrtho(m, 2.f, 2.f, 0.f, 1.f, -1.f, 1.f); }},
        {"ortho bottom == top", [](esMatrix& m) { matrixOrtho(m, 0.f, 1.f, 3.f, 3.f, -1.f, 1.f); }},
        {"ortho near == far", [](esMatrix& m) { matrixOrtho(m, 0.f, 1.f, 0.f, 1.f, 5.f, 5.f); }},
        {"frustum near 0", [](esMatrix& m) { matrixFrustum(m, -1.f, 1.f, -1.f, 1.f, 0.f, 10.f); }},
        {"frustum right < left", [](esMatrix& m) { matrixFrustum(m, 1.f, -1.f, -1.f, 1.f, 0.1f, 10.f); }},
        {"frustum far < near", [](esMatrix& m) { matrixFrustum(m, -1.f, 1.f, -1.f, 1.f, 10.f, 1.f); }},
        {"perspective near 0", [](esMatrix& m) { matrixPerspective(m, 45.f, 1.3333334f, 0.f, 100.f); }},
        {"rotate about zero axis", [](esMatrix& m) { matrixRotate(m, 30.f, 0.f, 0.f, 0.f); }},
    };
    for (const degenerateCase& c : cases) {
        esMatrix m = sample();
        c.apply(m);
        EXPECT_TRUE(sameMatrix(m, sample())) << c.what;
    }
}

TEST(renderMatrix, MultiplyIntoAnOperandGivesTheSameProduct)
{
    esMatrix a = sample();
    esMatrix b;
    matrixLoadIdentity(b);
    matrixRotate(b, 30.f, 0.f, 0.f, 1.f);
    matrixTranslate(b, 2.f, 3.f, 4.f);
    esMatrix separate;
    matrixMultiply(separate, a, b);
    esMatrix aliasedA = a;
    matrixMultiply(aliasedA, aliasedA, b);
    esMatrix aliasedB = b;
    matrixMultiply(aliasedB, a, aliasedB);
    EXPECT_TRUE(sameMatrix(separate, aliasedA));
    EXPECT_TRUE(sameMatrix(separate, aliasedB));
    // result[i][j] = sum over k of a[i][k] * b[k][j]
    float expected = 0.f;
    for (int k = 0; k < 4; ++k)
        expected += a.m[1][k] * b.m[k][2];
    EXPECT_FLOAT_EQ(separate.m[1][2], expected);
}

TEST(renderMatrix, NewTransformsActOnPointsFirst)
{
    // Translate, then scale: the scale is applied to the point before the translation.
    esMatrix m;
    matrixLoadIdentity(m);
    matrixTranslate(m, 10.f, 0.f, 0.f);
    matrixScale(m, 2.f, 3.f, 1.f);
    float p[3];
    matrixTransformPoint(m, 1.f, 1.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], 12.f);
    EXPECT_FLOAT_EQ(p[1], 3.f);

    // Row 0 of the rotation about +z is (cos, -sin, 0): with points as row
    // vectors a positive angle turns x towards -y. The axis need not be unit.
    matrixLoadIdentity(m);
    matrixRotate(m, 90.f, 0.f, 0.f, 2.f);
    matrixTransformPoint(m, 1.f, 0.f, 0.f, p);
    EXPECT_NEAR(p[0], 0.f, 1e-6f);
    EXPECT_NEAR(p[1], -1.f, 1e-6f);
}

TEST(renderMatrix, OrthoMapsTheBoxOntoClipSpace)
{
    esMatrix m;
    matrixLoadIdentity(m);
    matrixOrtho(m, 10.f, 30.f, -5.f, 5.f, -1.f, 1.f);
    float p[3];
    matrixTransformPoint(m, 10.f, -5.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], -1.f);
    EXPECT_FLOAT_EQ(p[1], -1.f);
    matrixTransformPoint(m, 30.f, 5.f, 0.f, p);
    EXPECT_FLOAT_EQ(p[0], 1.f);
    EXPECT_FLOAT_EQ(p[1], 1.f);
}

TEST(renderMatrix, PerspectiveAroundTheViewCentreMapsTheCentreToTheMiddle)
{
    const float cx = 140.f;
    const float cy = -75.f;
    esMatrix m;
    matrixLoadIdentity(m);
    matrixPerspective(m, 45.f, 1.3333334f, 0.1f, 90000.f);
    matrixTranslate(m, -cx, -cy, 0.f);
    float p[3];
    float w = 0.f;
    matrixTransformPoint(m, cx, cy, -1.f, p, &w);
    EXPECT_NEAR(p[0], 0.f, 1e-5f);
    EXPECT_NEAR(p[1], 0.f, 1e-5f);
    EXPECT_FLOAT_EQ(w, 1.f);
    // The frustum's proportions follow the aspect.
    EXPECT_NEAR(m.m[1][1] / m.m[0][0], 1.3333334f, 1e-5f);
}

namespace {
class fixedFunctionTest : public vxtest::GLTest {};
} // namespace

TEST_F(fixedFunctionTest, LookAtMultipliesTheCameraOntoTheCurrentMatrix)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    lookAt(0.f, 0.f, 5.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Looking down -z from z = 5: only a translation by -5 along z.
    const float expected[16] = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, -5.f, 1.f};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;

    // Looking from +x at the origin: the eye's x axis becomes depth.
    glLoadIdentity();
    lookAt(3.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The world point (0, 0, 0) lands 3 units in front of the eye.
    const float z = m[2] * 0.f + m[14];
    EXPECT_NEAR(z, -3.f, 1e-6f);
    // The world x axis points towards the eye (+z in eye space).
    EXPECT_NEAR(m[2], 1.f, 1e-6f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
