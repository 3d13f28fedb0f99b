/*
 * Tests two grid fluid solvers. fluidSolver::Solver keeps a grid with a one-cell border ring and
 * the fields uv, density and color, plus Old fields that update() takes in as sources and leaves
 * zeroed. getVelocityAt takes positions as fractions 0..1 of the bordered grid. The tests fill
 * fields through getIndexForCell, then check border sampling, blending, wrapping, advection,
 * fading, projection and colour mode. gridFluids is a simpler solver addressed by integer cells
 * through index(); its add calls write the Prev arrays that step() then consumes.
 */
#include "EngineCore/physics/fluidSolver.h"
#include "EngineCore/physics/gridFluids.h"

#include <gtest/gtest.h>

#include <cmath>

using fluidSolver::Solver;

namespace {

// A velocity field whose every inner cell is distinct: uv(i, j) = (i, 100 + j).
void fillDistinct(Solver& s)
{
    // The border cells are written too, so the border tests show that the sampler returns zero
    // there despite nonzero stored values.
    for (int j = 0; j < s.getHeightWithBorder(); ++j) {
        for (int i = 0; i < s.getWidthWithBorder(); ++i) {
            s.uv[s.getIndexForCell(i, j)] = glm::vec2(float(i), 100.f + float(j));
        }
    }
}

float totalDensity(const Solver& s)
{
    float sum = 0.f;
    for (float d : s.density) {
        sum += d;
    }
    return sum;
}

float densityCentroidX(const Solver& s)
{
    float sum = 0.f, weighted = 0.f;
    for (int j = 0; j < s.getHeightWithBorder(); ++j) {
        for (int i = 0; i < s.getWidthWithBorder(); ++i) {
            const float d = s.density[s.getIndexForCell(i, j)];
            sum += d;
            weighted += d * float(i);
        }
    }
    // Divides by the total density, so callers need some density present.
    return weighted / sum;
}

} // namespace

TEST(fluidSolver, NewSolverHasDefaultsAndZeroFields)
{
    // 14 x 6 inner cells plus the border ring give 16 x 8 = 128 cells.
    Solver s(14, 6);
    EXPECT_TRUE(s.isInited());
    EXPECT_EQ(s.getWidthWithBorder(), 16);
    EXPECT_EQ(s.getHeightWithBorder(), 8);
    EXPECT_EQ(s.getNumCells(), 128);
    EXPECT_FLOAT_EQ(s.getInvWidth(), 1.f / 16.f);
    EXPECT_FLOAT_EQ(s.getInvNumCells(), 1.f / 128.f);
    EXPECT_EQ(s.getSolverIterations(), 10);
    EXPECT_FLOAT_EQ(s.getVisc(), 0.0001f);
    EXPECT_FLOAT_EQ(s.getFadeSpeed(), 0.03f);
    EXPECT_FLOAT_EQ(s.getDeltaT(), 0.04f);
    EXPECT_FALSE(s.getVorticityConfinement());
    EXPECT_FALSE(s.isRGB());
    EXPECT_FALSE(s.getWrapX());
    ASSERT_EQ(s.uv.size(), 128u);
    ASSERT_EQ(s.color.size(), 128u);
    for (const glm::vec2& v : s.uv) {
        EXPECT_EQ(v, glm::vec2(0.f));
    }
}

TEST(fluidSolver, SamplesInTheBorderRingAreZero)
{
    Solver s(14, 6);
    fillDistinct(s);
    // Positions on the ring or beyond it, as well as NaN and infinite ones, all sample as zero.
    EXPECT_EQ(s.getVelocityAt(glm::vec2(0.f, 0.f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(1.f, 1.f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(0.5f, 0.f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(-3.f, 0.5f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(1e30f, 0.5f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(NAN, 0.5f)), glm::vec2(0.f));
    EXPECT_EQ(s.getVelocityAt(glm::vec2(0.5f, INFINITY)), glm::vec2(0.f));
}

TEST(fluidSolver, WholeNumberPositionsSampleTheirCellExactly)
{
    Solver s(14, 6); // 16 x 8 with the border: the positions below are exact in float
    fillDistinct(s);
    for (int j = 2; j <= 5; ++j) {
        for (int i = 2; i <= 13; ++i) {
            // i/16 and j/8 land exactly on cell (i, j), so no blending happens and the stored
            // value comes back.
            const glm::vec2 pos(float(i) / 16.f, float(j) / 8.f);
            EXPECT_EQ(s.getVelocityAt(pos), s.uv[s.getIndexForCell(i, j)]) << i << ", " << j;
        }
    }
}

TEST(fluidSolver, BetweenCellsTheSampleBlendsBilinearAndCentreValues)
{
    Solver s(14, 6);
    fillDistinct(s);
    // x = 5.5: neighbours 4 and 6, s = 0.75, bilinear 5.5, centre 5, weight 0.5
    // y = 3: centre row exactly
    const glm::vec2 v = s.getVelocityAt(glm::vec2(5.5f / 16.f, 3.f / 8.f));
    // 5.25 is 0.5 * 5.5 + 0.5 * 5.
    EXPECT_FLOAT_EQ(v.x, 5.25f);
    EXPECT_FLOAT_EQ(v.y, 103.f);
}

TEST(fluidSolver, OneCellSolverAlwaysSamplesZero)
{
    Solver s(1, 1);
    fillDistinct(s);
    // Even the centre of a single inner cell samples zero, and so does the centre of a one-wide
    // column.
    for (float p : {0.f, 0.25f, 0.5f, 0.75f, 1.f}) {
        EXPECT_EQ(s.getVelocityAt(glm::vec2(p, p)), glm::vec2(0.f));
    }
    Solver column(1, 10);
    fillDistinct(column);
    EXPECT_EQ(column.getVelocityAt(glm::vec2(0.5f, 0.5f)), glm::vec2(0.f));
}

TEST(fluidSolver, ResetZeroesEverySample)
{
    Solver s(14, 6);
    fillDistinct(s);
    s.density.assign(s.density.size(), 3.f);
    s.reset();
    // The loops include the far edges, 16 and 8, so the whole 0..1 range is sampled.
    for (int j = 0; j <= 8; ++j) {
        for (int i = 0; i <= 16; ++i) {
            EXPECT_EQ(s.getVelocityAt(glm::vec2(float(i) / 16.f, float(j) / 8.f)), glm::vec2(0.f));
        }
    }
    EXPECT_EQ(totalDensity(s), 0.f);
}

TEST(fluidSolver, SetupReplacesTheGrid)
{
    Solver s(4, 4);
    fillDistinct(s);
    // Resizing to 8 x 2 gives 10 x 4 = 40 cells with the border, all zero.
    s.setup(8, 2);
    EXPECT_EQ(s.getNumCells(), 40);
    EXPECT_EQ(s.uv.size(), 40u);
    EXPECT_EQ(s.uv[s.getIndexForCell(3, 1)], glm::vec2(0.f));
}

TEST(fluidSolver, WrapXCopiesTheFarInnerCellIntoTheBorder)
{
    Solver s(8, 8);
    s.setWrap(true, false);
    for (int j = 1; j <= 8; ++j) {
        for (int i = 1; i <= 8; ++i) {
            s.uvOld[s.getIndexForCell(i, j)] = glm::vec2(float(i * j) * 0.1f, float(i - j) * 0.1f);
            s.densityOld[s.getIndexForCell(i, j)] = float(i);
        }
    }
    // The sources were written into the Old fields, which update folds into uv and density.
    s.update();
    for (int j = 1; j <= 8; ++j) {
        // Wrapping in x makes border column 0 copy inner column 8 and column 9 copy column 1.
        EXPECT_EQ(s.uv[s.getIndexForCell(0, j)], s.uv[s.getIndexForCell(8, j)]) << j;
        EXPECT_EQ(s.uv[s.getIndexForCell(9, j)], s.uv[s.getIndexForCell(1, j)]) << j;
    }
    // without wrapping in y the x component is copied and v is negated at the walls
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(s.uv[s.getIndexForCell(i, 0)].x, s.uv[s.getIndexForCell(i, 1)].x);
        EXPECT_EQ(s.uv[s.getIndexForCell(i, 0)].y, -s.uv[s.getIndexForCell(i, 1)].y);
    }
}

TEST(fluidSolver, DensityDriftsDownstreamAndFades)
{
    Solver s(32, 32);
    // Fading is off so that only advection moves the dye.
    s.setFadeSpeed(0.f);
    for (int j = 1; j <= 32; ++j) {
        for (int i = 1; i <= 32; ++i) {
            s.uv[s.getIndexForCell(i, j)] = glm::vec2(0.5f, 0.f);
        }
    }
    for (int j = 14; j <= 18; ++j) {
        for (int i = 10; i <= 14; ++i) {
            s.density[s.getIndexForCell(i, j)] = 0.8f;
        }
    }
    const float before = densityCentroidX(s);
    for (int n = 0; n < 5; ++n) {
        s.update();
    }
    // A uniform u of 0.5 over five updates must move the centroid more than one cell to the right.
    EXPECT_GT(densityCentroidX(s), before + 1.f);
    EXPECT_GT(s.getAvgDensity(), 0.f);
    EXPECT_GT(s.getAvgSpeed(), 0.f);
    EXPECT_GT(s.getUniformity(), 0.f);
    EXPECT_LE(s.getUniformity(), 1.f);

    const float kept = totalDensity(s);
    // A fade speed of 0.5 must remove over 40 percent of the dye in a single update.
    s.setFadeSpeed(0.5f);
    s.update();
    EXPECT_LT(totalDensity(s), kept * 0.6f);
}

TEST(fluidSolver, ProjectionRemovesMostOfTheDivergence)
{
    Solver s(24, 24);
    // Four times the default of 10 iterations, so the pressure solve gets far enough for the
    // halving check.
    s.setSolverIterations(40);
    // an outward source: divergent everywhere around the centre
    auto divergenceAt = [&s](int i, int j) {
        const auto& f = s.uv;
        return f[s.getIndexForCell(i + 1, j)].x - f[s.getIndexForCell(i - 1, j)].x + f[s.getIndexForCell(i, j + 1)].y -
               f[s.getIndexForCell(i, j - 1)].y;
    };
    for (int j = 1; j <= 24; ++j) {
        for (int i = 1; i <= 24; ++i) {
            // The velocity points away from the centre 12.5, so the central-difference divergence
            // is 0.02 + 0.02 = 0.04 at every inner cell.
            s.uv[s.getIndexForCell(i, j)] = glm::vec2(float(i) - 12.5f, float(j) - 12.5f) * 0.01f;
        }
    }
    float before = 0.f;
    // Only cells 4..20 are summed, staying away from the border ring.
    for (int j = 4; j <= 20; ++j) {
        for (int i = 4; i <= 20; ++i) {
            before += std::fabs(divergenceAt(i, j));
        }
    }
    s.setDeltaT(0.f); // no advection or diffusion: the step is the projection
    s.update();
    float after = 0.f;
    for (int j = 4; j <= 20; ++j) {
        for (int i = 4; i <= 20; ++i) {
            after += std::fabs(divergenceAt(i, j));
        }
    }
    EXPECT_LT(after, before * 0.5f);
}

TEST(fluidSolver, ColourModeLimitsChannelsAndConfinementStaysFinite)
{
    Solver s(16, 16);
    // In colour mode the color field is carried instead of the scalar density.
    s.enableRGB(true);
    s.enableVorticityConfinement(true);
    s.setColorDiffusion(0.001f);
    for (int j = 1; j <= 16; ++j) {
        for (int i = 1; i <= 16; ++i) {
            s.uvOld[s.getIndexForCell(i, j)] = glm::vec2(float(j - 8), float(8 - i)); // a vortex
        }
    }
    // An out-of-range red of 5 must be at most 1 after ten updates, and each update must leave the
    // Old fields zeroed.
    s.color[s.getIndexForCell(8, 8)] = glm::vec3(5.f, 0.5f, 0.f);
    for (int n = 0; n < 10; ++n) {
        s.update();
    }
    for (int k = 0; k < s.getNumCells(); ++k) {
        ASSERT_TRUE(std::isfinite(s.uv[k].x) && std::isfinite(s.uv[k].y)) << k;
        EXPECT_LE(s.color[k].r, 1.f);
        EXPECT_EQ(s.uvOld[k], glm::vec2(0.f));
        EXPECT_EQ(s.colorOld[k], glm::vec3(0.f));
    }
    EXPECT_EQ(totalDensity(s), 0.f); // the scalar dye is untouched in colour mode
}

// ---- gridFluids ----------------------------------------------------------------

TEST(gridFluids, SourcesAreClampedToTheGrid)
{
    // An 8-cell grid whose arrays are also indexed at 0 and 9, as the loops below do.
    gridFluids g(8);
    EXPECT_FLOAT_EQ(g.dt, 0.1f);
    // Cell coordinates are clamped: x -5 becomes 0, and (20, 20) becomes (7, 7).
    g.addDensity(-5, 3, 2.f);
    EXPECT_FLOAT_EQ(g.densPrev[g.index(0, 3)], 2.f);
    g.addVelocity(20, 20, 1.f, -1.f);
    EXPECT_FLOAT_EQ(g.uPrev[g.index(7, 7)], 1.f);
    EXPECT_FLOAT_EQ(g.vPrev[g.index(7, 7)], -1.f);
    EXPECT_EQ(g.getVelocityAt(6.6f, 100.f), glm::vec2(1.f, -1.f)); // rounds to 7, clamps to 7
    // Positions are rounded, then clamped: x -1 and NaN both end in column 0, and 2.6 rounds to
    // row 3.
    EXPECT_FLOAT_EQ(g.getDensityAt(-1.f, 2.6f), 2.f);
    EXPECT_FLOAT_EQ(g.getDensityAt(NAN, 3.f), 2.f);
    g.clear();
    EXPECT_FLOAT_EQ(g.getDensityAt(0.f, 3.f), 0.f);
}

TEST(gridFluids, SampleVelocityIsBilinearHalfACellOff)
{
    gridFluids g(8);
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            g.uPrev[g.index(i, j)] = float(i);
            g.vPrev[g.index(i, j)] = float(j) * 2.f;
        }
    }
    const glm::vec2 v = g.sampleVelocity(3.25f, 4.f);
    // u equals i, so sampling at x 3.25 gives 2.75, half a cell less; v is 2j, so y 4 gives 2 *
    // 3.5 = 7.
    EXPECT_FLOAT_EQ(v.x, 2.75f);
    EXPECT_FLOAT_EQ(v.y, 7.f);
    // After clamping, u is 1 - 0.5 = 0.5 and v is 2 * (6 - 0.5) = 11.
    EXPECT_EQ(g.sampleVelocity(-10.f, 50.f), glm::vec2(0.5f, 11.f)); // clamped to [1, 6]
}

TEST(gridFluids, StepCarriesDensityAlongTheVelocity)
{
    gridFluids g(16);
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            // Adds a v of 2 to every cell through the Prev arrays.
            g.addVelocity(i, j, 0.f, 2.f);
        }
    }
    g.addDensity(8, 4, 10.f);
    g.step();
    float sum = 0.f, weighted = 0.f;
    for (int j = 1; j <= 16; ++j) {
        for (int i = 1; i <= 16; ++i) {
            const float d = g.dens[g.index(i, j)];
            EXPECT_TRUE(std::isfinite(d));
            sum += d;
            weighted += d * float(j);
        }
    }
    ASSERT_GT(sum, 0.f);
    // The density-weighted mean row must end above the source row 4, that is, moved along +y.
    EXPECT_GT(weighted / sum, 4.f);
}
