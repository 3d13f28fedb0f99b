/*
 * Tests a mass-spring manager and two breakable bodies built on a box2d world. Spring_Manager
 * frees the particles added to it. Each step it sums spring, gravity and external forces into each
 * particle and moves the particle by a step capped in length. Its helpers create springs whose
 * rest lengths are the current distances. blockShatterBody splits a block into a column-major grid
 * of box2d pieces, can record piece positions on each world step and map them into a target
 * rectangle, and reports jolted welds. shatterBody makes one box2d body per piece and links
 * neighbours with springs that break when pieces meet.
 */
#include "EngineCore/physics/Spring_Manager.h"
#include "EngineCore/physics/bodyManager.h"
#include "EngineCore/physics/shatterBody.h"

#include "tests/support/testSupport.h"

#include <box2d/box2d.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

TEST(Spring_Manager, CoincidingParticlesExertNoForce)
{
    Spring_Manager m;
    auto* a = new Spring_Particle();
    auto* b = new Spring_Particle();
    m.addParticle(a);
    m.addParticle(b);
    m.addSpring(new Spring(a, b, 10.f, 5.f));
    m.step(0.1f);
    // Ends at the same point have no direction between them, so the force stays zero and nothing
    // moves.
    EXPECT_EQ(a->force, glm::vec2(0.f));
    EXPECT_EQ(b->force, glm::vec2(0.f));
    EXPECT_EQ(a->position, glm::vec2(0.f));
}

TEST(Spring_Manager, LongMoveIsCutToMaxStepInTheSameDirection)
{
    Spring_Manager m;
    auto* p = new Spring_Particle();
    m.addParticle(p);
    // force (7.2, 9.6) * dt^2 (1) gives a move of length 12
    p->externalForce = glm::vec2(7.2f, 9.6f);
    // The 12-unit move is cut to length 5 along (0.6, 0.8), which gives (3, 4). The external force
    // is cleared after the step.
    m.step(1.f);
    EXPECT_NEAR(glm::length(p->position), 5.f, 1e-5f);
    EXPECT_NEAR(p->position.x, 3.f, 1e-5f);
    EXPECT_NEAR(p->position.y, 4.f, 1e-5f);
    EXPECT_EQ(p->previous, glm::vec2(0.f));
    EXPECT_EQ(p->externalForce, glm::vec2(0.f));
}

TEST(Spring_Manager, StretchedSpringPullsEndsTogetherAndStillParticlesStay)
{
    Spring_Manager m;
    m.gravity = glm::vec2(0.f, -1.f);
    auto* a = new Spring_Particle();
    auto* b = new Spring_Particle();
    b->position = b->previous = glm::vec2(4.f, 0.f);
    // moving = false keeps b fixed even though the spring pulls on it.
    b->moving = false;
    m.addParticle(a);
    m.addParticle(b);
    m.addSpring(new Spring(a, b, 2.f, 2.f));
    m.step(0.5f);
    // force on a: -(4 - 2) * 2 along (a - b)/|a - b| = (-1, 0): (4, 0), plus gravity
    EXPECT_EQ(a->force, glm::vec2(4.f, -1.f));
    // The x move is force times dt squared: 4 * 0.5^2 = 1.
    EXPECT_NEAR(a->position.x, 1.f, 1e-6f);
    EXPECT_EQ(b->position, glm::vec2(4.f, 0.f));
}

TEST(Spring_Manager, MismatchedTargetListsPrintErrorAndCreateNothing)
{
    Spring_Manager m;
    std::vector<Spring_Particle*> sources = {new Spring_Particle(), new Spring_Particle(), new Spring_Particle()};
    std::vector<Spring_Particle*> targets = {new Spring_Particle(), new Spring_Particle()};
    // Captures stdout so the error text can be compared.
    vxtest::StdoutCapture out;
    // Three sources against two targets, so nothing is created or added. The test therefore
    // deletes the particles itself.
    auto made = m.createTargetSprings(sources, targets, true);
    EXPECT_EQ(out.text(),
              "Spring_Manager::createTargetSprings() - ERROR! source_particles.size() != target_particles.size()\n");
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(m.springs.empty());
    EXPECT_TRUE(m.particles.empty());
    for (auto* p : sources) {
        delete p;
    }
    for (auto* p : targets) {
        delete p;
    }
}

TEST(Spring_Manager, TargetAndChainSpringsTakeCurrentDistances)
{
    Spring_Manager m;
    std::vector<Spring_Particle*> chain;
    for (int i = 0; i < 3; ++i) {
        chain.push_back(new Spring_Particle());
        // Particles at x = 0, 3 and 6. Chain springs take the 3-unit gaps as rest length and 4 as
        // stiffness.
        chain.back()->position = glm::vec2(3.f * i, 0.f);
    }
    auto links = m.createChainSprings(chain, true, 4.f);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FLOAT_EQ(links[1]->restLength, 3.f);
    EXPECT_FLOAT_EQ(links[1]->stiffness, 4.f);

    auto* target = new Spring_Particle();
    target->position = glm::vec2(0.f, 5.f);
    std::vector<float> k = {7.f};
    // The optional list gives each spring its stiffness. The rest length is the current distance
    // from (0,0) to (0,5).
    auto pulls = m.createTargetSprings({chain[0]}, {target}, false, &k);
    // The target is handed to the manager so it is freed along with the others.
    m.addParticle(target);
    ASSERT_EQ(pulls.size(), 1u);
    EXPECT_FLOAT_EQ(pulls[0]->restLength, 5.f);
    EXPECT_FLOAT_EQ(pulls[0]->stiffness, 7.f);
    // one particle listed twice is deleted once
    m.addParticle(chain[0]);
    // setRestLengths overwrites every rest length, and resetRestLengths restores the ones taken at
    // creation.
    m.setRestLengths(1.f);
    EXPECT_FLOAT_EQ(m.springs[0]->restLength, 1.f);
    m.resetRestLengths();
    EXPECT_FLOAT_EQ(m.springs[0]->restLength, 3.f);
    // A chain of one particle has no links.
    EXPECT_TRUE(m.createChainSprings({chain[0]}, false, 1.f).empty());
}

TEST(blockShatterBody, PiecesAreNumberedColumnByColumn)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    // 4 columns and 2 rows over an 8 by 4 block centred on the origin, so each piece is 2 by 2.
    auto* block = new blockShatterBody(0, 4, 2, false, glm::vec2(0.f, 0.f), 0.f, 8.f, 4.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    world.addBody(block);
    block->createPieces();
    ASSERT_EQ(block->pieces.size(), 8u);
    // Pieces are stored column by column, and getPiece takes row then column: row 1, column 1 is 1
    // * 2 + 1 = 3.
    EXPECT_EQ(block->getPiece(1, 1), block->pieces[3]);
    // column 1, row 0 starts at x = -4 + 2
    EXPECT_FLOAT_EQ(block->pieces[2]->GetPosition().x, -2.f);
    // Positions are the pieces' lower-left corners: row 0 starts at y = -2 and row 1 at y = 0.
    EXPECT_FLOAT_EQ(block->pieces[2]->GetPosition().y, -2.f);
    EXPECT_FLOAT_EQ(block->pieces[3]->GetPosition().y, 0.f);
    EXPECT_FLOAT_EQ(block->pieces[3]->GetMass(), 1.f);
    EXPECT_EQ(block->getBodyKind(), 15);
    EXPECT_FLOAT_EQ(block->getWidth(), 8.f);
}

TEST(blockShatterBody, GetPieceReadsTheRightPieceOfATwoByThreeGrid)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    // 2 columns, 3 rows
    auto* block = new blockShatterBody(0, 2, 3, false, glm::vec2(0.f, 0.f), 0.f, 4.f, 6.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    world.addBody(block);
    block->createPieces();
    ASSERT_EQ(block->pieces.size(), 6u);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 3; ++row) {
            b2Body* piece = block->getPiece(row, column);
            ASSERT_NE(piece, nullptr);
            // index = column * rows + row, and the corners step by 2 in both directions.
            EXPECT_EQ(piece, block->pieces[column * 3 + row]);
            EXPECT_FLOAT_EQ(piece->GetPosition().x, -2.f + 2.f * column);
            EXPECT_FLOAT_EQ(piece->GetPosition().y, -3.f + 2.f * row);
        }
    }
    // Rows or columns outside the grid, negative ones included, return null.
    EXPECT_EQ(block->getPiece(3, 0), nullptr);
    EXPECT_EQ(block->getPiece(0, 2), nullptr);
    EXPECT_EQ(block->getPiece(-1, 0), nullptr);
}

TEST(blockShatterBody, PiecesOfOneBlockCollideWithEachOther)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    auto* block = new blockShatterBody(2, 2, 1, false, glm::vec2(0.f, 0.f), 0.f, 4.f, 2.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    auto* other = new blockShatterBody(2, 1, 1, false, glm::vec2(10.f, 0.f), 0.f, 2.f, 2.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    world.addBody(block);
    world.addBody(other);
    block->createPieces();
    other->createPieces();
    simBodyLink* l0 = block->simBodyLinks[0].get();
    simBodyLink* l1 = block->simBodyLinks[1].get();
    simBodyLink* lo = other->simBodyLinks[0].get();
    // Pieces of one block collide with each other but not with pieces of another block that has
    // the same first argument.
    EXPECT_TRUE(block->shouldCollide(l0, l1));
    EXPECT_FALSE(block->shouldCollide(l0, lo));
}

TEST(blockShatterBody, RecorderKeepsEveryStepAndPlacementScalesIntoTarget)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    auto* block = new blockShatterBody(0, 2, 1, false, glm::vec2(10.f, 0.f), 0.f, 4.f, 2.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    world.addBody(block);
    block->createPieces();
    blockShatterRecorder recorder;
    // A stale frame is planted so the test can check that setRecorder clears it and stores the
    // column count and origin.
    recorder.frames[99].emplace_back(1.f, 1.f, 1.f);
    block->setRecorder(&recorder);
    EXPECT_TRUE(recorder.frames.empty());
    EXPECT_EQ(recorder.columns, 2);
    EXPECT_EQ(recorder.origin, glm::vec2(10.f, 0.f));
    // Each world step appends one frame with an entry per piece.
    world.step();
    world.step();
    ASSERT_EQ(recorder.frames.size(), 2u);
    ASSERT_EQ(recorder.frames[1].size(), 2u);
    // piece 0 at x = 8 (world units) times the world scale 3
    EXPECT_FLOAT_EQ(recorder.frames[0][0].x, 24.f);

    piecePlacement placed;
    // Frame 0, piece 1, placed into an 8 by 4 target at the origin. The 4-wide block maps at scale
    // 2, so offsets from the origin (10, 0) double, and the 2-unit piece scales to 4.
    ASSERT_TRUE(blockShatterBody::getPiecePlacement(recorder, 0, 1, 8.f, 4.f, glm::vec2(0.f, 0.f), placed));
    const glm::vec3 e = recorder.frames[0][1];
    EXPECT_FLOAT_EQ(placed.position.x, 2.f * (e.x - 10.f));
    EXPECT_FLOAT_EQ(placed.position.y, 2.f * e.y);
    EXPECT_EQ(placed.scale, glm::vec2(4.f, 4.f));
    // Frame 7 and piece 2 are out of range, so both calls return false.
    EXPECT_FALSE(blockShatterBody::getPiecePlacement(recorder, 7, 0, 8.f, 4.f, glm::vec2(0.f), placed));
    EXPECT_FALSE(blockShatterBody::getPiecePlacement(recorder, 0, 2, 8.f, 4.f, glm::vec2(0.f), placed));
}

TEST(blockShatterBody, JoltedPiecesReportTheirJointOnceAndLifetimeEnds)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    auto* block = new blockShatterBody(0, 2, 1, false, glm::vec2(0.f, 0.f), 0.f, 4.f, 2.f, 0.3f, 0.f, 0.f, 0.f, 1.f);
    world.addBody(block);
    block->createPieces();
    b2WeldJointDef def;
    def.Initialize(block->pieces[0], block->pieces[1], block->pieces[0]->GetPosition());
    // A weld between the two pieces, entered in the block's joint list, so findJoint returns its
    // index 0.
    block->joints.push_back(world.getWorld()->CreateJoint(&def));
    EXPECT_EQ(block->findJoint(block->pieces[1]), 0);
    // The two pieces are given different velocities, so update reports joint 0 as jolted.
    block->pieces[0]->SetLinearVelocity(b2Vec2(3.f, 0.f));
    block->pieces[1]->SetLinearVelocity(b2Vec2(0.f, 3.f));
    // With lifetimeSteps 1 the first update leaves the block alive. The second update flags it for
    // removal and empties the jolted list.
    block->lifetimeSteps = 1;
    block->update();
    EXPECT_EQ(block->jolted, std::vector<int>{0});
    EXPECT_FALSE(block->removalFlag);
    block->update();
    EXPECT_TRUE(block->jolted.empty());
    EXPECT_TRUE(block->removalFlag);
}

TEST(shatterBody, PiecesAreChainedBySpringsThatBreakWhenPiecesMeet)
{
    bodyManager world(-100.f, -100.f, 100.f, 100.f, 0.f, 0.f, 10.f);
    auto* body = new shatterBody(0, false, glm::vec2(0.f), 0.f);
    EXPECT_TRUE(body->scaled);
    for (int i = 0; i < 3; ++i) {
        shatterPiece piece;
        // Three 3 by 3 pieces 6 apart along x. Springs join consecutive pieces with rest length 6.
        piece.size = glm::vec2(3.f, 3.f);
        piece.position = glm::vec2(6.f * i, 0.f);
        body->pieces.push_back(piece);
    }
    world.addBody(body);
    body->createPieces();
    ASSERT_EQ(body->simBodies.size(), 3u);
    ASSERT_EQ(body->pieceSprings.size(), 2u);
    EXPECT_FLOAT_EQ(body->pieceSprings[0]->restLength, 6.f);
    // The box2d body sits at one third of the piece position: 6 / 3 = 2.
    EXPECT_FLOAT_EQ(body->pieces[1].simBody->GetPosition().x, 2.f);
    EXPECT_EQ(body->getBodyKind(), 21);

    // Piece 1 is moved onto piece 0. update copies it into its spring particle, and stepSprings
    // breaks their spring by zeroing its stiffness while the other spring keeps 10.
    body->pieces[1].position = glm::vec2(0.f, 0.f);
    body->update();
    body->stepSprings();
    EXPECT_FLOAT_EQ(body->pieceSprings[0]->stiffness, 0.f);
    EXPECT_FLOAT_EQ(body->pieceSprings[1]->stiffness, 10.f);
    EXPECT_EQ(body->pieceParticles[1]->position, glm::vec2(0.f, 0.f));

    // Spin and impulse act on piece 2's box2d body directly.
    body->setPieceSpin(2, 1.5f);
    EXPECT_FLOAT_EQ(body->pieces[2].simBody->GetAngularVelocity(), 1.5f);
    body->applyPieceImpulse(glm::vec2(2.f, 0.f), 2);
    EXPECT_FLOAT_EQ(body->pieces[2].simBody->GetLinearVelocity().x, 2.f);
    // movePieces shifts every piece, so piece 0 moves from the origin to (1, 1).
    body->movePieces(glm::vec2(1.f, 1.f));
    EXPECT_EQ(body->pieces[0].position, glm::vec2(1.f, 1.f));
}
