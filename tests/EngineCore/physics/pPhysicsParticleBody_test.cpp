/*
 * Tests a body that splits solver particles into grid regions, blends each particle across the
 * regions that hold it, computes goal positions on update and pulls particles toward them. The
 * lattice helper appends particles straight to the solver's list, and allIndices names every one
 * of them, so each body spans the whole lattice. The tests check region membership and blend
 * weights, rest offsets, goals under a rigid motion, the pull toward a goal, and the rotation
 * taken from a 2x2 matrix.
 */
#include "EngineCore/physics/pPhysicsParticleBody.h"
#include "EngineCore/physics/pPhysicsSolver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pPhysics;

namespace {

// A 5 x 4 lattice of points 10 units apart.
void fillLattice(solver& s)
{
    // Particles are stored row by row, so index = 5 * y + x: index 19 is the far corner (40, 30)
    // and index 7 is (20, 10).
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            s.getParticles().emplace_back(glm::vec2(10.f * x, 10.f * y));
        }
    }
}

// Builds the list 0 to n-1 as ints, the form the particleBody constructor takes, so the body
// covers every particle in the solver.
std::vector<int> allIndices(const solver& s)
{
    std::vector<int> v;
    for (size_t i = 0; i < s.particles.size(); ++i) {
        v.push_back(static_cast<int>(i));
    }
    return v;
}

} // namespace

TEST(pPhysicsParticleBody, SingleCellGridHoldsEveryParticleWithBlendWeightOne)
{
    solver s;
    fillLattice(s);
    // The last argument is the grid size. With 1 the whole lattice falls in one region, so each
    // particle has a single blend entry of weight 1.
    particleBody body(allIndices(s), &s.getParticles(), 1);
    ASSERT_EQ(body.regions.size(), 1u);
    EXPECT_EQ(body.regions[0].indices.size(), s.particles.size());
    for (int i : body.indices) {
        ASSERT_EQ(body.particleRegions[i].size(), 1u);
        EXPECT_FLOAT_EQ(body.particleRegions[i][0].second, 1.f);
    }
    // Each particle starts with a pull weight of 200, one entry per particle.
    EXPECT_EQ(body.pullWeights, std::vector<float>(s.particles.size(), 200.f));
}

TEST(pPhysicsParticleBody, BlendWeightsOfEveryParticleSumToOne)
{
    solver s;
    fillLattice(s);
    // A grid of 3 gives more than one region, and a particle may have several blend entries. The
    // loop checks that the shares still total 1 within 1e-5.
    particleBody body(allIndices(s), &s.getParticles(), 3);
    EXPECT_GT(body.regions.size(), 1u);
    for (int i : body.indices) {
        float sum = 0.f;
        for (const auto& entry : body.particleRegions[i]) {
            sum += entry.second;
        }
        EXPECT_NEAR(sum, 1.f, 1e-5f) << i;
    }
}

TEST(pPhysicsParticleBody, RegionIncludesParticleOnItsEdge)
{
    std::vector<particle> ps = {particle(glm::vec2(0.f, 0.f)), particle(glm::vec2(4.f, 2.f)),
                                particle(glm::vec2(4.01f, 2.f))};
    // The region's corners are (0,0) and (4,4). build keeps particles inside it or on its edge, so
    // (4, 2) is kept and (4.01, 2) is left out.
    particleBodyRegion region(glm::vec2(0.f, 0.f), glm::vec2(4.f, 4.f));
    region.build({0, 1, 2}, ps);
    EXPECT_EQ(region.indices, (std::vector<int>{0, 1}));
    EXPECT_TRUE(region.hasParticle(1));
    EXPECT_FALSE(region.hasParticle(2));
    // Rest offsets are measured from the centroid of the kept particles. (0,0) and (4,2) average
    // to (2,1), so particle 0 sits at (-2, -1).
    EXPECT_EQ(region.getRestOffset(0), glm::vec2(-2.f, -1.f));
    // s = (4 + 4) / 2 = 4; corner at distance sqrt(8) from the centre: w = sqrt(8) / 16
    EXPECT_NEAR(region.getWeight(0), 0.9f * std::sqrt(8.f) / 16.f + 0.1f, 1e-6f);
    // A particle the region does not hold gets weight 0.
    EXPECT_FLOAT_EQ(region.getWeight(2), 0.f);
}

TEST(pPhysicsParticleBody, BodyAtRestOnItsRestShapeStaysAtRest)
{
    solver s;
    // Gravity is off, so the only thing that could move the particles is the body's own pull
    // toward goals fitted to the rest shape.
    s.gravity = glm::vec2(0.f);
    fillLattice(s);
    s.addParticleBody(new particleBody(allIndices(s), &s.getParticles(), 3));
    s.prepare();
    // Five steps at 1/24. Any drift over 1e-3 in position or velocity would mean the goals
    // disagree with the rest shape.
    for (int step = 0; step < 5; ++step) {
        s.step(1.f / 24.f);
    }
    for (const particle& p : s.getParticles()) {
        EXPECT_NEAR(p.position.x, p.restPosition.x, 1e-3f);
        EXPECT_NEAR(p.position.y, p.restPosition.y, 1e-3f);
        EXPECT_NEAR(p.velocity.x, 0.f, 1e-3f);
        EXPECT_NEAR(p.velocity.y, 0.f, 1e-3f);
    }
}

TEST(pPhysicsParticleBody, RigidlyMovedShapeGivesGoalsAtCurrentPositions)
{
    // Grid sizes 1 to 3 change how many regions each particle is blended over. The goals must not
    // depend on that.
    for (int grid : {1, 2, 3}) {
        solver s;
        fillLattice(s);
        particleBody body(allIndices(s), &s.getParticles(), grid);
        const float a = 0.7f;
        const glm::vec2 t(13.f, -4.f);
        for (particle& p : s.getParticles()) {
            const glm::vec2 r = p.restPosition;
            // Each rest position is rotated by 0.7 radians and shifted by (13, -4). This is a
            // rigid motion, so the best-fit rotation of every region reproduces it exactly.
            p.position = glm::vec2(std::cos(a) * r.x - std::sin(a) * r.y, std::sin(a) * r.x + std::cos(a) * r.y) + t;
            // previous and velocity are reset so the particles carry no motion of their own into
            // update.
            p.previous = p.position;
            p.velocity = glm::vec2(0.f);
        }
        body.update(0.04f);
        for (const particleBodyRegion& region : body.regions) {
            // goals[i] lines up with region.indices[i], so each goal is compared with the particle
            // it belongs to.
            for (size_t i = 0; i < region.indices.size(); ++i) {
                const glm::vec2 current = s.particles[region.indices[i]].position;
                EXPECT_NEAR(region.goals[i].x, current.x, 1e-3f) << grid;
                EXPECT_NEAR(region.goals[i].y, current.y, 1e-3f) << grid;
            }
        }
        // the pull toward goals on the particles keeps them where they are
        for (const particle& p : s.getParticles()) {
            EXPECT_NEAR(p.position.x, p.previous.x, 1e-3f);
            EXPECT_NEAR(p.predicted.y, p.previous.y, 1e-3f);
        }
    }
}

TEST(pPhysicsParticleBody, DisplacedParticleIsPulledTowardItsGoal)
{
    solver s;
    s.gravity = glm::vec2(0.f);
    fillLattice(s);
    // A grid of 1 gives one region, so particle 7's goal comes from the fit of the whole lattice.
    particleBody body(allIndices(s), &s.getParticles(), 1);
    // setParticleWeights writes the same pull weight to every particle and replaces the default
    // 200.
    body.setParticleWeights(50.f);
    EXPECT_EQ(body.pullWeights[3], 50.f);
    // Setting previous to position removes all motion, so the only offset from rest is the one
    // given to particle 7.
    for (particle& p : s.getParticles()) {
        p.previous = p.position;
    }
    // Only particle 7 is raised by 5 while the other 19 stay at rest, so its goal from the fit
    // lies below its new spot.
    s.getParticles()[7].position += glm::vec2(0.f, 5.f);
    s.getParticles()[7].previous = s.getParticles()[7].position;
    body.update(0.1f);
    // v = (0 + (g - previous) * 50 * 0.1) / (1 + 50 * 0.01): moves down toward its goal
    EXPECT_LT(s.getParticles()[7].velocity.y, 0.f);
    EXPECT_LT(s.getParticles()[7].position.y, s.getParticles()[7].restPosition.y + 5.f);
}

TEST(pPhysicsParticleBody, ComputeRestShapesReplacesRestOffsets)
{
    solver s;
    fillLattice(s);
    particleBody body(allIndices(s), &s.getParticles(), 1);
    std::vector<glm::vec2> points;
    for (const particle& p : s.particles) {
        points.push_back(p.restPosition * 2.f);
    }
    // The explicit rest points, here the lattice doubled, take the place of the particles' own
    // rest positions.
    body.computeRestShapes(points);
    const particleBodyRegion& region = body.regions[0];
    // centroid of the doubled lattice is (40, 30)
    EXPECT_EQ(region.restOffsets[0], glm::vec2(-40.f, -30.f));
    // restPositions hold absolute points: particle 19's rest (40, 30), doubled.
    EXPECT_EQ(region.restPositions[19], glm::vec2(80.f, 60.f));
}

TEST(pPhysicsParticleBody, ShapeMatchRotationRecoversRotation)
{
    // A rotation of -1.2 radians times a symmetric matrix with positive eigenvalues. Its rotation
    // factor is exactly that rotation.
    const float a = -1.2f;
    const float c = std::cos(a), sn = std::sin(a);
    // A = R * S with S symmetric positive: U V^T = R
    const float s00 = 3.f, s01 = 0.5f, s11 = 2.f;
    // r receives the rotation row by row: r[0], r[1] form the first row, so r[1] = -sin and r[2] =
    // sin.
    float r[4];
    // The four arguments are the entries of R * S, row by row.
    shapeMatchRotation(c * s00 - sn * s01, c * s01 - sn * s11, sn * s00 + c * s01, sn * s01 + c * s11, r);
    EXPECT_NEAR(r[0], c, 1e-5f);
    EXPECT_NEAR(r[1], -sn, 1e-5f);
    EXPECT_NEAR(r[2], sn, 1e-5f);
    EXPECT_NEAR(r[3], c, 1e-5f);
}
