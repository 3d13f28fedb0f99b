// The curve undo history of the grid deform editor.
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "app/glviews/InterpUndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// dynamic_cast gives null when the name is missing or holds another interpolator type. Every
// caller dereferences the result, so each name used must have been added with addCurve first.
bezierPathSplineInterpolator* curve(interpolatorManager& motor, const std::string& name) {
    return dynamic_cast<bezierPathSplineInterpolator*>(motor.getInterpolator(name));
}

// Builds a two-key curve: the value at frame 0 and twice the value at frame 10. For example, 30
// gives keys (0, 30) and (10, 60). The frame table is rebuilt before the handover so it matches
// the keys.
void addCurve(interpolatorManager& motor, const std::string& name, float value) {
    auto made = std::make_unique<bezierPathSplineInterpolator>(0.f, value);
    made->setKeyValue(10.f, value * 2.f);
    made->rebuildFrameTable();
    motor.setInterpolator(name, std::move(made));
}

} // namespace

TEST(InterpUndoManager, RestoresExactlyTheCurvesOfItsRecord) {
    interpolatorManager motor;
    addCurve(motor, "angle", 30.f);
    addCurve(motor, "scale", 1.f);
    AppSideUtil::interpUndoManager history;
    EXPECT_FALSE(history.canUndo());
    history.record(motor);
    const std::vector<glm::vec2> angleKeys = curve(motor, "angle")->getPoints();
    const std::vector<glm::vec2> angleTable = curve(motor, "angle")->getFrameTable();
    const std::vector<glm::vec2> scaleKeys = curve(motor, "scale")->getPoints();

    // Both recorded curves change in keys and frame table, so the restore has to bring back the
    // table as well as the points.
    curve(motor, "angle")->setKeyValue(5.f, 90.f);
    curve(motor, "angle")->rebuildFrameTable();
    curve(motor, "scale")->setKeyValue(10.f, 4.f);
    curve(motor, "scale")->rebuildFrameTable();
    // A curve made after the record is not the record's to change.
    addCurve(motor, "posX", 7.f);
    const std::vector<glm::vec2> posXKeys = curve(motor, "posX")->getPoints();

    ASSERT_TRUE(history.canUndo());
    history.restore(motor);
    EXPECT_EQ(curve(motor, "angle")->getPoints(), angleKeys);
    EXPECT_EQ(curve(motor, "angle")->getFrameTable(), angleTable);
    EXPECT_EQ(curve(motor, "scale")->getPoints(), scaleKeys);
    EXPECT_EQ(curve(motor, "posX")->getPoints(), posXKeys);
    EXPECT_FALSE(history.canUndo());
    // An empty history changes nothing.
    history.restore(motor);
    EXPECT_EQ(curve(motor, "angle")->getPoints(), angleKeys);
}

TEST(InterpUndoManager, KeepsOnlyTheNewestRecords) {
    interpolatorManager motor;
    addCurve(motor, "angle", 0.f);
    AppSideUtil::interpUndoManager history;
    // Ten more records than the cap, so the history has to drop the ten oldest.
    const size_t made = AppSideUtil::interpUndoManager::kMaxRecords + 10;
    for (size_t i = 0; i < made; ++i) {
        curve(motor, "angle")->setKeyValue(10.f, static_cast<float>(i));
        // The record is taken after the key is set, so record i holds the value i at frame 10.
        history.record(motor);
    }
    EXPECT_EQ(history.recordCount(), AppSideUtil::interpUndoManager::kMaxRecords);
    while (history.canUndo()) {
        history.restore(motor);
    }
    // The oldest record kept is the eleventh.
    EXPECT_FLOAT_EQ(curve(motor, "angle")->getPointValueAtFrame(10.f), 10.f);
}
