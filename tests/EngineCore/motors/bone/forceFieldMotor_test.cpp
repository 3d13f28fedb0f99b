/*
 * Tests a force-field manager and its direction field. The helpers install fields through the
 * installer and can swap chosen channels for one-key curves. They also reset the manager at frame
 * 0 and step it frame by frame. The tests then read forces point by point or read the solver's
 * velocity grid. Manager tests cover names, ids, force sums over id lists and JSON round trips.
 * Field tests cover setter scaling, the circle's edge, falloff, repeatable seeds and frames, a
 * double-precision rebuild of the grid, and hashes that pin every output bit.
 */
#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/bone/meshBoneUtil_forceFields.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A field with the same force everywhere, to test the manager's sums.
class constantField : public forceFieldMotor {
public:
    explicit constantField(glm::vec2 forceIn) : force(forceIn) {}
    // Ignores the position, so any sum the manager forms can be checked against exact vectors.
    glm::vec2 getForceAt(const glm::vec2&) const override { return force; }
    glm::vec2 force;
};

forceFieldMotor* addNamed(forceFieldMotorManager& manager, forceFieldMotor* field, const std::string& name)
{
    // The name is set before adding because the manager refuses a name it already holds, as the
    // duplicate case below shows.
    field->setName(name);
    // The expectation sits inside the helper, so a refused add fails whichever test called it.
    EXPECT_TRUE(manager.addMotor(field));
    return field;
}

// A direction field as the installer makes it, with some channels replaced.
forceFieldDirectionMotor* installField(forceFieldMotorManager& manager,
                                       const std::vector<std::pair<const char*, float>>& values = {})
{
    std::string error;
    // Swallows the installer's "Installing new motor" line so test output stays quiet.
    vxtest::StdoutCapture quiet;
    // Time 0 puts every starting key at frame 0; the installer test shows the key's x is the time
    // passed here.
    EXPECT_TRUE(meshBoneUtil::installForceFieldMotor(&manager, "forceFieldDirectionMotor", error, 0.f));
    // The installer appends its field, so the last motor is the new one; the static_cast relies on
    // the type name passed just above.
    auto* field = static_cast<forceFieldDirectionMotor*>(manager.getMotors().back().get());
    for (const auto& v : values) {
        // Each replacement is a curve built from frame 0 and the given value, standing in for the
        // installer's channel of that name.
        field->setInterpolator(v.first, new bezierPathSplineInterpolator(0.f, v.second));
    }
    return field;
}

// Resets the manager at frame 0 and steps to the given frame.
void runToFrame(forceFieldMotorManager& manager, int frame)
{
    // The reset comes first so each call starts from the same state, whatever ran before.
    manager.resetMotors(0.f);
    manager.setTimeStep(1.f / 24.f);
    // Steps frame + 1 times, covering frames 0 through frame; runToFrame(manager, 3) calls step
    // four times.
    for (int f = 0; f <= frame; ++f) {
        manager.step();
    }
}

} // namespace

TEST(forceFieldMotorManager, NamesTakeTheSmallestFreeNumberAndIdsGrow)
{
    forceFieldMotorManager manager;
    EXPECT_EQ(manager.getName(), "default");
    EXPECT_FLOAT_EQ(manager.getTimeStep(), 1.f / 24.f);
    EXPECT_EQ(manager.getNextId(), 1);
    for (int i = 0; i < 3; ++i) {
        // getUniqueName yields force_motor_0, _1 and _2 in turn, and the manager hands out ids 1,
        // 2 and 3.
        addNamed(manager, new constantField({0.f, 0.f}), manager.getUniqueName());
    }
    EXPECT_EQ(manager.getMotors()[2]->getName(), "force_motor_2");
    EXPECT_EQ(manager.getMotors()[2]->getUniqueId(), 3);
    EXPECT_EQ(manager.getMotors()[0]->getManager(), &manager);

    // Removing force_motor_0 frees the smallest name, so the next unique name is that one again.
    ASSERT_TRUE(manager.removeMotor(manager.findMotor("force_motor_0")));
    EXPECT_EQ(manager.getUniqueName(), "force_motor_0");
    // Ids are not reused: the counter stays at 4 after id 1 is removed, and id 1 is no longer
    // found.
    EXPECT_EQ(manager.getNextId(), 4);
    EXPECT_EQ(manager.findMotorById(2)->getName(), "force_motor_1");
    EXPECT_EQ(manager.findMotorById(1), nullptr);

    // a taken name is refused (and the refused field deleted)
    auto dup = std::make_unique<constantField>(glm::vec2(0.f));
    dup->setName("force_motor_1");
    // The unique_ptr overload also refuses a taken name and returns false.
    EXPECT_FALSE(manager.addMotor(std::move(dup)));
    manager.clearMotors();
    EXPECT_TRUE(manager.getMotors().empty());
}

TEST(forceFieldMotorManager, ListedIdsAddUpAndARepeatedIdAddsTwice)
{
    forceFieldMotorManager manager;
    addNamed(manager, new constantField({1.f, 0.f}), "one");
    addNamed(manager, new constantField({0.f, 10.f}), "two");
    ASSERT_EQ(manager.findMotor("two")->getUniqueId(), 2);
    // Ids are looked up one by one, so the list {2, 1, 2} gives (1, 0) + 2 × (0, 10) = (1, 20).
    EXPECT_EQ(manager.getForceAt({0.f, 0.f}, {2, 1, 2}), glm::vec2(1.f, 20.f));
    EXPECT_EQ(manager.getForceAt({0.f, 0.f}, {}), glm::vec2(0.f));
    // An id no field has (7) adds nothing, and an empty list gives zero.
    EXPECT_EQ(manager.getForceAt({0.f, 0.f}, {7, 1}), glm::vec2(1.f, 0.f));
    EXPECT_EQ(forceFieldMotorManager::getForceAt(&manager, {0.f, 0.f}, {1}), glm::vec2(1.f, 0.f));
    // The static form accepts a null manager and returns zero for it.
    EXPECT_EQ(forceFieldMotorManager::getForceAt(nullptr, {0.f, 0.f}, {1}), glm::vec2(0.f));
}

TEST(forceFieldMotorManager, InstallerMakesADirectionFieldWithStartingKeys)
{
    forceFieldMotorManager manager;
    // Preset so the test can show that neither the successful install nor the refused type writes
    // the error text.
    std::string error = "untouched";
    vxtest::StdoutCapture out;
    ASSERT_TRUE(meshBoneUtil::installForceFieldMotor(&manager, "forceFieldDirectionMotor", error, 12.f));
    // A type that is not a force field is refused.
    EXPECT_FALSE(meshBoneUtil::installForceFieldMotor(&manager, "meshIKMotor", error, 12.f));
    EXPECT_TRUE(out.contains("Installing new motor of type: forceFieldDirectionMotor with name: force_motor_0\n"));
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(manager.getMotors().size(), 1u);
    forceFieldMotor* field = manager.getMotors()[0].get();
    EXPECT_EQ(field->getTypeName(), "forceFieldDirectionMotor");
    EXPECT_EQ(field->getUniqueId(), 1);
    // The installer's starting value for each channel; each curve must hold exactly one key at
    // (12, value), 12 being the install time.
    const std::pair<const char*, float> expected[] = {
        {"posX", 0.f},   {"posY", 0.f},  {"angle", 0.f},   {"angleDelta", 30.f}, {"turbulence", 1.f},
        {"scale", 0.5f}, {"freq", 10.f}, {"radius", 20.f}, {"falloff", 0.f},     {"scaleFreq", 10.f},
    };
    for (const auto& e : expected) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(field->getInterpolator(e.first));
        ASSERT_NE(curve, nullptr) << e.first;
        ASSERT_EQ(curve->getKeyCount(), 1) << e.first;
        EXPECT_EQ(curve->getPoint(0), glm::vec2(12.f, e.second)) << e.first;
    }
    // The factory answers only to its own type name, not to the base type's.
    EXPECT_NE(meshBoneUtil::createForceFieldDirectionMotor("forceFieldDirectionMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createForceFieldDirectionMotor("forceFieldMotor"), nullptr);
}

TEST(forceFieldDirectionMotor, SettersScaleTheKeyedValues)
{
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* field = installField(manager);
    // Before any update the getters return the field's own starting values (radius 2, scale 1),
    // not the keyed ones.
    EXPECT_FLOAT_EQ(field->getRadius(), 2.f); // before the first update
    EXPECT_FLOAT_EQ(field->getScale(), 1.f);
    // Reset, then updateInterpolators, loads the frame-0 keys through the setters.
    field->resetAllToTime(0.f);
    field->updateInterpolators();
    EXPECT_FLOAT_EQ(field->getRadius(), 20.f);
    EXPECT_FLOAT_EQ(field->getAngleDelta(), 30.f);
    // The setters scale some keys: turbulence 1 becomes 0.1, scale 0.5 becomes 100, and freq and
    // scaleFreq 10 become 0.1. Radius and angleDelta pass through unchanged.
    EXPECT_FLOAT_EQ(field->getTurbulence(), 0.1f);
    EXPECT_FLOAT_EQ(field->getScale(), 100.f);
    EXPECT_FLOAT_EQ(field->getFreq(), 0.1f);
    EXPECT_FLOAT_EQ(field->getScaleFreq(), 0.1f);
    EXPECT_EQ(getPropertyDescription("forceFieldDirectionMotor", "falloff"),
              "How quickly the forces fade off from the center of the field.");
}

TEST(forceFieldDirectionMotor, NoForceBeforeTheFirstReset)
{
    forceFieldDirectionMotor field;
    // No solver exists until the first reset, and without one a query gives zero force.
    EXPECT_EQ(field.getSolver(), nullptr);
    EXPECT_EQ(field.getForceAt({0.f, 0.f}), glm::vec2(0.f));
}

TEST(forceFieldDirectionMotor, OnTheCircleAForceJustOutsideNone)
{
    forceFieldMotorManager manager;
    // Centre (10, -2), radius 5.
    forceFieldDirectionMotor* field = installField(manager, {{"posX", 10.f}, {"posY", -2.f}, {"radius", 5.f}});
    runToFrame(manager, 3);
    // (3, 4) from the centre is exactly on the circle
    EXPECT_GT(glm::length(field->getForceAt({13.f, 2.f})), 0.f);
    // The offset (3, 4) from the centre has length exactly 5, so the edge counts as inside; the
    // centre itself also has force.
    EXPECT_GT(glm::length(field->getForceAt({10.f, -2.f})), 0.f);
    // Moving y by 0.001 puts the point just past the rim, and the force there is exactly zero.
    EXPECT_EQ(field->getForceAt({13.f, 2.001f}), glm::vec2(0.f));
    EXPECT_EQ(field->getForceAt({16.f, -2.f}), glm::vec2(0.f));
    // A NaN coordinate gives zero rather than a NaN force.
    EXPECT_EQ(field->getForceAt({NAN, 0.f}), glm::vec2(0.f));
}

TEST(forceFieldDirectionMotor, WithoutAngleDeltaEveryForcePointsInTheGeneralDirection)
{
    forceFieldMotorManager manager;
    // With angleDelta 0 the per-cell sine no longer moves the angle, so every cell points at 120
    // degrees. Turbulence only shifts the phases.
    forceFieldDirectionMotor* field =
        installField(manager, {{"angle", 120.f}, {"angleDelta", 0.f}, {"turbulence", 5.f}, {"radius", 10.f}});
    runToFrame(manager, 7);
    // every cell of the grid points at 120 degrees
    const fluidSolver::Solver& grid = *field->getSolver();
    int forces = 0;
    for (int j = 1; j <= 100; ++j) {
        for (int i = 1; i <= 100; ++i) {
            // Only interior cells 1..100 are checked; the grid's border ring is excluded.
            const glm::vec2 f = grid.uv[grid.getIndexForCell(i, j)];
            // Near-zero cells are skipped because their direction is meaningless; the scale term
            // |sin| can vanish in a cell.
            if (glm::length(f) < 1e-3f) {
                continue;
            }
            ++forces;
            // 57.29578 converts radians to degrees.
            ASSERT_NEAR(std::atan2(f.y, f.x) * 57.29578f, 120.f, 0.01f) << i << ", " << j;
        }
    }
    // Most of the 10,000 interior cells must carry a force, so the direction check is not passing
    // on an empty grid.
    EXPECT_GT(forces, 9000);
    // a sample blends x and y separately, so it stays in that direction's quadrant
    const glm::vec2 general(std::cos(120.f / 57.29578f), std::sin(120.f / 57.29578f));
    // The samples stay within about 8.5 of the centre, inside radius 10.
    for (float x = -6.f; x <= 6.f; x += 1.5f) {
        for (float y = -6.f; y <= 6.f; y += 1.5f) {
            const glm::vec2 f = field->getForceAt({x, y});
            EXPECT_LE(f.x, 0.f);
            EXPECT_GE(f.y, 0.f);
            EXPECT_GE(glm::dot(f, general), 0.f);
        }
    }
}

TEST(forceFieldDirectionMotor, NoTurbulenceAndNoScaleFrequencyGiveNoForce)
{
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* field = installField(manager, {{"scaleFreq", 0.f}, {"turbulence", 0.f}});
    runToFrame(manager, 5);
    // These points lie at most about 16.8 from the origin, inside the default radius 20, so a zero
    // result comes from the settings, not the edge.
    for (float x = -15.f; x <= 15.f; x += 2.5f) {
        EXPECT_EQ(field->getForceAt({x, x * 0.5f}), glm::vec2(0.f)) << x;
    }
}

TEST(forceFieldDirectionMotor, ResettingGivesTheSameSeedsAndTheSameFrameTheSameField)
{
    forceFieldDirectionMotor field;
    // A bare field is reset without a manager; the seeds still fill.
    field.reset();
    const std::vector<float> first = field.getDirSeeds();
    // One seed per cell of the 102 × 102 grid, border included.
    ASSERT_EQ(first.size(), 102u * 102u);
    for (float s : first) {
        ASSERT_GE(s, 0.f);
        ASSERT_LT(s, 10.f);
    }
    // Reseeding the C generator between resets leaves the seeds unchanged.
    std::srand(7); // whatever the generator did meanwhile
    field.reset();
    EXPECT_EQ(field.getDirSeeds(), first);
    // Direction and scale seeds are separate sets.
    EXPECT_NE(field.getDirSeeds(), field.getScaleSeeds());

    // frame 9 stepped to, and frame 9 jumped to from frame 20's field
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* a = installField(manager);
    runToFrame(manager, 9);
    // Copied, because later runs overwrite uv in place.
    const std::vector<glm::vec2> stepped = a->getSolver()->uv;
    runToFrame(manager, 20);
    // 9/24 over the 1/24 step is frame 9, so a single run jumps straight back from frame 20's
    // state.
    manager.setTime(9.f / 24.f);
    a->run();
    // equal up to the rounding of the stepped time (nine additions of 1/24)
    const std::vector<glm::vec2>& jumped = a->getSolver()->uv;
    ASSERT_EQ(jumped.size(), stepped.size());
    float largest = 0.f;
    for (size_t k = 0; k < jumped.size(); ++k) {
        ASSERT_NEAR(jumped[k].x, stepped[k].x, 1e-3f) << k;
        ASSERT_NEAR(jumped[k].y, stepped[k].y, 1e-3f) << k;
        largest = std::max(largest, glm::length(stepped[k]));
    }
    // Ensures the comparison is made on real forces and not on a zero grid.
    EXPECT_GT(largest, 1.f);
}

TEST(forceFieldDirectionMotor, TheFrameIsManagerTimeOverTimeStep)
{
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* field = installField(manager);
    // The keys are loaded once; only time and time step change below.
    manager.resetMotors(0.f);
    field->updateInterpolators();
    // 1 / 0.25 gives frame 4.
    manager.setTime(1.f);
    manager.setTimeStep(0.25f);
    field->run();
    const std::vector<glm::vec2> frame4 = field->getSolver()->uv;
    // 2 / 0.5 is also frame 4, so the grid must come out identical.
    manager.setTime(2.f);
    manager.setTimeStep(0.5f);
    field->run();
    EXPECT_EQ(field->getSolver()->uv, frame4);
    // 2.5 / 0.5 gives frame 5, so the grid must differ.
    manager.setTime(2.5f);
    field->run();
    EXPECT_NE(field->getSolver()->uv, frame4);
}

TEST(forceFieldDirectionMotor, FalloffDividesTheForceOnTheCircleAndSparesTheCentre)
{
    // These cases pin the divisor: it is 1 when the first argument or the falloff is zero, and
    // otherwise 3 × 1 = 3 and 3 × 0.5 = 1.5.
    EXPECT_FLOAT_EQ(forceFieldDirectionMotor::falloffDivisor(0.f, 1.f), 1.f);
    EXPECT_FLOAT_EQ(forceFieldDirectionMotor::falloffDivisor(3.f, 1.f), 3.f);
    EXPECT_FLOAT_EQ(forceFieldDirectionMotor::falloffDivisor(3.f, 0.f), 1.f);
    EXPECT_FLOAT_EQ(forceFieldDirectionMotor::falloffDivisor(3.f, 0.5f), 1.5f);

    forceFieldMotorManager manager;
    forceFieldDirectionMotor* plain = installField(manager, {{"radius", 5.f}});
    // Both fields sit in one manager with the same keys and deterministic seeds, so only falloff
    // separates their forces.
    forceFieldDirectionMotor* fading = installField(manager, {{"radius", 5.f}, {"falloff", 4.f}});
    runToFrame(manager, 2);
    const glm::vec2 onCircle(3.f, 4.f);
    const glm::vec2 f0 = plain->getForceAt(onCircle);
    ASSERT_GT(glm::length(f0), 0.f);
    const glm::vec2 f4 = fading->getForceAt(onCircle);
    // The tolerance is relative to each component, so large and small forces are held to the same
    // proportion.
    EXPECT_NEAR(f4.x, f0.x / 4.f, 1e-4f * std::fabs(f0.x) + 1e-6f);
    EXPECT_NEAR(f4.y, f0.y / 4.f, 1e-4f * std::fabs(f0.y) + 1e-6f);
    // At the centre the divisor is 1, so both fields give bit-equal forces there.
    EXPECT_EQ(fading->getForceAt({0.f, 0.f}), plain->getForceAt({0.f, 0.f}));
}

TEST(forceFieldDirectionMotor, ZeroRadiusGivesNoForceAndNoNaN)
{
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* field = installField(manager, {{"radius", 0.f}});
    runToFrame(manager, 1);
    // With radius 0 even the centre gives zero, with no NaN from the zero.
    EXPECT_EQ(field->getForceAt({0.f, 0.f}), glm::vec2(0.f));
}

TEST(forceFieldDirectionMotor, AdvanceToStepsTheChannelsToTheFrame)
{
    forceFieldMotorManager manager;
    forceFieldDirectionMotor* field = installField(manager);
    // A ramp from 0 at frame 0 to 10 at frame 10 gives each frame a distinct radius, so the final
    // value shows which frame was loaded last.
    auto* radius = new bezierPathSplineInterpolator(0.f, 0.f);
    radius->setKeyValue(10.f, 10.f);
    field->setInterpolator("radius", radius);
    // Advancing from frame 0 to 4 also moves the manager's time to 4/24 and records 4 as the last
    // frame advanced.
    field->advanceTo(0.f, 4.f);
    // updated five times: frames 0 to 4, so the value of frame 4
    EXPECT_NEAR(field->getRadius(), radius->getValueAt(4.f * radius->dt), 1e-6f);
    EXPECT_FLOAT_EQ(manager.getTime(), 4.f / 24.f);
    EXPECT_FLOAT_EQ(field->getLastAdvancedFrame(), 4.f);
    ASSERT_NE(field->getSolver(), nullptr);
}

TEST(forceFieldMotorManager, JsonRoundTripKeepsNamesIdsAndChannels)
{
    forceFieldMotorManager manager;
    manager.setName("ForceFieldMotorManager.walk");
    // The first field gets angle 45 and takes name force_motor_0 with id 1.
    installField(manager, {{"angle", 45.f}});
    installField(manager);
    manager.removeMotor(manager.findMotor("force_motor_0"));
    // The freed name force_motor_0 is reused, but the id counter has moved on to 3.
    installField(manager); // force_motor_0 again, now with id 3

    rapidjson::Document doc;
    doc.SetObject();
    // Writes the manager as a JSON object under "fields", with its motors keyed by name.
    dataExSerialize::writeNode(doc, doc, "fields", &manager);
    ASSERT_TRUE(doc["fields"].HasMember("motors"));
    EXPECT_EQ(std::string(doc["fields"]["type"].GetString()), "forceFieldMotorManager");
    const rapidjson::Value& stored = doc["fields"]["motors"]["force_motor_1"];
    EXPECT_EQ(std::string(stored["type"].GetString()), "forceFieldDirectionMotor");
    EXPECT_EQ(stored["unique_id"].GetInt(), 2);
    EXPECT_TRUE(stored["interpolators"].HasMember("scaleFreq"));

    forceFieldMotorManager reread;
    // Reading back keeps the stored ids (3 and 2) rather than renumbering, and points each field
    // at the reading manager.
    reread.dataReadBack(doc, doc["fields"]);
    ASSERT_EQ(reread.getMotors().size(), 2u);
    EXPECT_EQ(reread.findMotor("force_motor_0")->getUniqueId(), 3);
    EXPECT_EQ(reread.findMotor("force_motor_1")->getUniqueId(), 2);
    EXPECT_EQ(reread.findMotor("force_motor_1")->getManager(), &reread);
    EXPECT_NE(reread.findMotor("force_motor_1")->getInterpolator("turbulence"), nullptr);
}

TEST(forceFieldMotorManager, ReadingSkipsUnknownTypesAndWithoutMotorsKeepsTheFields)
{
    rapidjson::Document doc;
    doc.Parse(R"({"m":{"motors":{"a":{"name":"a","type":"forceFieldSpinMotor","unique_id":4},)"
              R"("b":{"name":"b","type":"forceFieldDirectionMotor","unique_id":9}}},"none":{"name":"x"}})");
    ASSERT_FALSE(doc.HasParseError());
    forceFieldMotorManager manager;
    installField(manager);
    // "none" has no "motors" member, so the manager keeps the field it already had.
    manager.dataReadBack(doc, doc["none"]);
    EXPECT_EQ(manager.getMotors().size(), 1u);

    vxtest::StdoutCapture out;
    // With a "motors" member the previous field is dropped. Motor "a" has an unknown type and is
    // skipped with a warning; "b" is kept with its stored id 9.
    manager.dataReadBack(doc, doc["m"]);
    EXPECT_TRUE(out.contains("forceFieldMotorManager::dataReadBack() - Warning, skipping a"));
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0]->getName(), "b");
    EXPECT_EQ(manager.getMotors()[0]->getUniqueId(), 9);
}

namespace {

// The grid of a frame computed cell by cell exactly as the field defines it,
// in double precision.
std::vector<glm::dvec2> referenceGrid(const forceFieldDirectionMotor& field, double frame)
{
    const int W = 100, H = 100;
    // 102 × 102 cells, including the border ring.
    std::vector<glm::dvec2> uv((W + 2) * (H + 2), glm::dvec2(0.0));
    for (int i = 0; i <= W + 1; ++i) {
        for (int j = 0; j <= H + 1; ++j) {
            // The seed index runs column by column (i × 102 + j), while results are written row by
            // row (x + y × 102).
            const int k = i * (H + 2) + j;
            // The phase rises along each diagonal; with turbulence 0.1, cell (3, 4) gets u = 0.7.
            const double u = double(i + j) * field.getTurbulence();
            const double v = std::sin((field.getDirSeeds()[k] + frame) * field.getFreq() + u);
            // The scale is |sin| times the field's scale, so it is never negative.
            const double s = std::fabs(std::sin((frame + field.getScaleSeeds()[k]) * field.getScaleFreq() + u)) *
                             field.getScale();
            // The direction sine swings the angle by up to ±angleDelta around angle, in degrees,
            // before conversion to radians.
            const double theta = (v * field.getAngleDelta() + field.getAngle()) * 0.017453292;
            // Border indices are clamped onto the nearest interior cell, so cell (1, 1) collects
            // (0, 0), (0, 1), (1, 0) and (1, 1), and the border ring itself stays zero.
            const int x = std::max(1, std::min(W, i)), y = std::max(1, std::min(H, j));
            uv[x + y * (W + 2)] += glm::dvec2(std::cos(theta) * s, std::sin(theta) * s);
        }
    }
    return uv;
}

} // namespace

TEST(forceFieldDirectionMotor, TheGridMatchesTheCellByCellDefinition)
{
    const std::vector<std::vector<std::pair<const char*, float>>> settings = {
        {},
        {{"angle", 200.f}, {"angleDelta", 90.f}, {"turbulence", 7.f}, {"freq", 35.f}, {"scaleFreq", 3.f}},
        {{"angle", 4e6f}}, // angles beyond the fast range
    };
    for (size_t c = 0; c < settings.size(); ++c) {
        forceFieldMotorManager manager;
        forceFieldDirectionMotor* field = installField(manager, settings[c]);
        manager.resetMotors(0.f);
        manager.setTimeStep(0.5f);
        for (int f = 0; f < 3; ++f) {
            // A step of 0.5 with times 3.5, 23.5 and 43.5 gives frames 7, 47 and 87, matching the
            // frame passed to referenceGrid.
            manager.setTime(0.5f * float(7 + 40 * f));
            field->updateInterpolators();
            field->run();
            const std::vector<glm::dvec2> expected = referenceGrid(*field, 7.0 + 40.0 * f);
            const std::vector<glm::vec2>& grid = field->getSolver()->uv;
            double largest = 0.0;
            for (const glm::dvec2& e : expected) {
                largest = std::max(largest, glm::length(e));
            }
            ASSERT_GT(largest, 1.0);
            // in the last case a float angle of 4e6 degrees is only good to
            // a quarter degree
            const double tolerance = c == 2 ? 0.02 * largest : 1e-4 * largest;
            for (size_t k = 0; k < expected.size(); ++k) {
                ASSERT_NEAR(grid[k].x, expected[k].x, tolerance) << "case " << c << " cell " << k;
                ASSERT_NEAR(grid[k].y, expected[k].y, tolerance) << "case " << c << " cell " << k;
            }
        }
    }
}

namespace {

// Folds each float's four bytes, lowest byte first, into h by xor and then multiplication by a
// fixed odd 64-bit constant. Any bit change, including 0 against -0, changes the result.
uint64_t hashFloats(uint64_t h, const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        // memcpy reads the float's bits without breaking aliasing rules.
        std::memcpy(&bits, &v[i], 4);
        for (int b = 0; b < 4; ++b)
            h = (h ^ ((bits >> (8 * b)) & 255)) * 1099511628211ull;
    }
    return h;
}

// Forces a bend motor would sample: points along two lines through the
// circle, the centre, the rim, just outside, and the corners of the grid.
std::vector<glm::vec2> samplePoints(const forceFieldDirectionMotor& field)
{
    const glm::vec2 c(field.getPosX(), field.getPosY());
    const float r = field.getRadius();
    // Centre, two rim points, a point 0.01% beyond the rim and two points near the diagonal; with
    // the 82 line points below, that makes 88 samples per frame.
    std::vector<glm::vec2> points{c, c + glm::vec2(r, 0.f), c - glm::vec2(0.f, r), c + glm::vec2(r * 1.0001f, 0.f),
                                  c + glm::vec2(0.7071f * r, 0.7071f * r), c + glm::vec2(-0.7f * r, 0.7f * r)};
    for (int i = 0; i <= 40; ++i) {
        const float t = -1.f + 2.f * float(i) / 40.f;
        // The lines run from t = -1 to 1 and reach slightly past the rim at both ends.
        points.push_back(c + glm::vec2(t * r, 0.3f * t * r));
        points.push_back(c + glm::vec2(-0.2f * t * r, t * r * 0.99f));
    }
    return points;
}

} // namespace

// The forces and grids of the frames below, pinned by a hash of their bits:
// sampling only the cells it needs, or building the whole grid, a field gives
// the forces it always gave.
TEST(forceFieldDirectionMotor, ForcesAndGridsStayBitForBitAsBuilt)
{
    const std::vector<std::vector<std::pair<const char*, float>>> settings = {
        {{"posX", 3.f}, {"posY", -2.f}, {"radius", 25.f}},
        {{"angle", 200.f}, {"angleDelta", 90.f}, {"turbulence", 7.f}, {"freq", 35.f}, {"scaleFreq", 3.f},
         {"falloff", 2.f}},
        {{"angle", 4e6f}, {"radius", 0.5f}},
    };
    const uint64_t expectedForces[] = {0xaabf6fe29b94af39ull, 0xf582f568ba90e137ull, 0x20c33424502ee3d0ull};
    const uint64_t expectedGrids[] = {0x29a7a89a21bd70daull, 0x869a6ee763873ac7ull, 0xf6ee40578bda9b9full};
    for (size_t c = 0; c < settings.size(); ++c) {
        // Reading whole grids now and then, or never.
        for (bool readGrids : {true, false}) {
            // A fresh manager and field for each pass, so the two passes start from identical
            // state.
            forceFieldMotorManager manager;
            forceFieldDirectionMotor* field = installField(manager, settings[c]);
            manager.resetMotors(0.f);
            manager.setTime(0.f);
            manager.setTimeStep(1.f / 24.f);
            // Both hashes start from the same fixed value.
            uint64_t forces = 1469598103934665603ull;
            uint64_t grids = forces;
            for (int f = 0; f < 30; ++f) {
                manager.step();
                for (const glm::vec2& p : samplePoints(*field)) {
                    const glm::vec2 force = field->getForceAt(p);
                    forces = hashFloats(forces, &force.x, 2);
                }
                // Grids are hashed only at frames 3, 10, 17 and 24.
                if (readGrids && f % 7 == 3) {
                    const std::vector<glm::vec2>& grid = field->getSolver()->uv;
                    grids = hashFloats(grids, &grid[0].x, 2 * grid.size());
                }
            }
            // The same force hash is expected with and without grid reads, so reading the grid
            // must not alter the forces.
            EXPECT_EQ(forces, expectedForces[c]) << "case " << c << (readGrids ? ", reading grids" : "");
            if (readGrids) {
                EXPECT_EQ(grids, expectedGrids[c]) << "case " << c;
            }
        }
    }
}
