/*
 * Tests interpolatorManager, which holds interpolators by name and deletes them when they are
 * replaced, removed or the manager is destroyed. An update steps every interpolator, calls the
 * setter registered for its name if there is one, and reports each name to onInterpolatorUpdated.
 * countedInterpolator counts its own deletions through a shared int, and ownerObject registers
 * member setters that copy values into its fields.
 */
#include "EngineCore/animation/interpolatorManager.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct countedInterpolator : public constantInterpolator {
    explicit countedInterpolator(int* deletionsIn, float v = 1.f) : constantInterpolator(v), deletions(deletionsIn) {}
    // The destructor bumps the shared counter, so the test can count each deletion the manager
    // makes.
    ~countedInterpolator() override { ++*deletions; }
    int* deletions;
};

// An owner whose setters copy values into its fields, as motors do.
struct ownerObject : public interpolatorManager {
    float angle = 0.f;
    float scale = 0.f;
    int angleCalls = 0;
    int scaleCalls = 0;
    std::vector<std::string> updated;

    ownerObject()
    {
        addSetter("angle", this, &ownerObject::setAngle);
        addSetter("scale", this, &ownerObject::setScale);
    }
    void setAngle(basicInterpolator* interp)
    {
        ++angleCalls;
        angle = interp->value;
    }
    void setScale(basicInterpolator* interp)
    {
        ++scaleCalls;
        scale = interp->value;
    }
    void onInterpolatorUpdated(basicInterpolator*, const std::string& name) override { updated.push_back(name); }
};

} // namespace

TEST(interpolatorManager, ReplacedInterpolatorIsDeletedExactlyOnce)
{
    int deletions = 0;
    {
        interpolatorManager manager;
        auto* first = new countedInterpolator(&deletions);
        manager.setInterpolator("a", first);
        manager.setInterpolator("a", first); // the same object again: kept, not deleted
        EXPECT_EQ(deletions, 0);
        manager.setInterpolator("a", new countedInterpolator(&deletions, 2.f));
        // Replacing with a different object deletes the one it held.
        EXPECT_EQ(deletions, 1);
        // removeInterpolator returns how many it removed: 0 for an absent name, 1 for a present
        // one.
        EXPECT_EQ(manager.removeInterpolator("nothing"), 0u);
        EXPECT_EQ(manager.removeInterpolator("a"), 1u);
        EXPECT_EQ(deletions, 2);
        EXPECT_EQ(manager.getInterpolator("a"), nullptr);
        manager.setInterpolator("b", new countedInterpolator(&deletions));
    }
    EXPECT_EQ(deletions, 3) << "the manager deletes what it holds";
}

TEST(interpolatorManager, SettersRunOnlyForNamesWithAnInterpolator)
{
    ownerObject owner;
    owner.setInterpolator("angle", new constantInterpolator(30.f));
    owner.setInterpolator("extra", new constantInterpolator(4.f)); // no setter: still stepped
    // Both interpolators are stepped and reported in name order, but only "angle" has a setter to
    // call.
    owner.updateInterpolators();
    EXPECT_EQ(owner.angle, 30.f);
    EXPECT_EQ(owner.angleCalls, 1);
    EXPECT_EQ(owner.scaleCalls, 0);
    EXPECT_EQ(owner.getInterpolatorValue("extra"), 4.f);
    EXPECT_EQ(owner.getInterpolatorValue("scale"), 0.f);
    EXPECT_EQ(owner.updated, (std::vector<std::string>{"angle", "extra"}));
    // On an owner, getInterpolatorNames gives the setter names, without "extra"; on a bare manager
    // it gives the interpolator names in sorted order.
    EXPECT_EQ(owner.getInterpolatorNames(), (std::vector<std::string>{"angle", "scale"}));

    interpolatorManager bare;
    bare.setInterpolator("z", new constantInterpolator(1.f));
    bare.setInterpolator("a", new constantInterpolator(1.f));
    EXPECT_EQ(bare.getInterpolatorNames(), (std::vector<std::string>{"a", "z"}));
}

TEST(interpolatorManager, ResetAllToTimeThenUpdateReadsThatFrameAndMovesOn)
{
    ownerObject owner;
    auto* angle = new bezierPathSplineInterpolator(0.f, 0.f);
    angle->setKeyValue(24.f, 48.f);
    angle->dt = 1.f / 24.f;
    auto* scale = new fixedValueInterpolator();
    scale->setKeyValue(10, 3);
    owner.setInterpolator("angle", angle);
    owner.setInterpolator("scale", scale);
    angle->value = 99.f;
    // The reset sets the value to 0 before the update. The update then reads frame 12, halfway
    // along the key from 0 at frame 0 to 48 at frame 24, which gives 24, and moves t on by dt to
    // frame 13.
    owner.resetAllToTime(12.f);
    EXPECT_EQ(angle->value, 0.f) << "reset first";
    owner.updateInterpolators();
    EXPECT_NEAR(angle->value, 24.f, 1e-3f);
    EXPECT_NEAR(owner.angle, 24.f, 1e-3f);
    // The fixed value keyed at frame 10 still holds 3 at frame 12.
    EXPECT_EQ(owner.scale, 3.f);
    EXPECT_NEAR(angle->t / angle->dt, 13.f, 1e-4f);
    EXPECT_NEAR(scale->t / scale->dt, 13.f, 1e-4f);

    // setAllTimes only moves t; the value stays at 24 because nothing is reset.
    owner.setAllTimes(0.25f);
    EXPECT_EQ(angle->t, 0.25f);
    EXPECT_NEAR(angle->value, 24.f, 1e-3f) << "no reset";

    // Clearing drops the setters as well as the interpolators.
    owner.clearInterpolators();
    EXPECT_TRUE(owner.getInterpolators().empty());
    EXPECT_TRUE(owner.getSetters().empty());
}
