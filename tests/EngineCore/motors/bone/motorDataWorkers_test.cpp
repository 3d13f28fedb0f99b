/*
 * Checks the data-exchange descriptors the worker registry offers for bone motor types. A motor
 * built by the factory from a type name is attached to the descriptor found by that name; the
 * descriptor then reports fixed texts and one option field, and setField changes the motor only
 * for that option's name and a value it offers. Choice fields answer true only when the mode
 * changes, while named-item fields answer true for any name sent to their own option. The path
 * option resolves a name through the path manager linked to the motor's manager.
 */
#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshPathMotor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Angle choices by index: 0 All, 1 Positive, 2 Negative; the sided list leaves out All.
const std::map<int32_t, std::string> kAllAngles{{0, "All"}, {1, "Positive"}, {2, "Negative"}};
const std::map<int32_t, std::string> kSidedAngles{{1, "Positive"}, {2, "Negative"}};

// A motor of the type made by the factory, named, attached to its descriptor.
struct describedMotor {
    // Owned here until a test moves it into a manager.
    std::unique_ptr<meshBonesMotor> motor;
    // The registry's descriptor for the type, or null when none is found; the struct never deletes
    // it.
    dataExchangeWorker* worker = nullptr;

    // Without a motor the constructor stops after recording the failure, leaving worker null for
    // the callers' ASSERT_NE; "motor_7" is the node name getNodeName must report.
    explicit describedMotor(const std::string& type)
    {
        motor = meshBoneUtil::createBoneMotorByType(type);
        EXPECT_NE(motor, nullptr) << type;
        if (!motor)
            return;
        motor->setName("motor_7");
        worker = dataWorkerRegistry::getInstance().findWorker(type);
        EXPECT_NE(worker, nullptr) << type;
        if (worker) {
            EXPECT_TRUE(worker->attachNode(motor.get())) << type;
        }
    }
};

// A field asking setField to pick index on the choice option called name.
dataExchangeField choiceField(const std::string& name, int32_t index)
{
    dataExchangeField field(dataExchangeField::kChoice, name);
    field.chosenIndex = index;
    return field;
}

dataExchangeField namedItemField(const std::string& name, const std::string& text)
{
    dataExchangeField field(dataExchangeField::kNamedItem, name);
    field.textValue = text;
    return field;
}

// A path with two keys, added to the manager (which names it).
meshPathMotor* addPath(meshPathMotorManager& paths)
{
    // The manager takes ownership and names the path; the returned pointer stays owned by it.
    auto path = std::make_unique<meshPathMotor>();
    path->addKeyPoint(0, glm::vec2(0.f, 0.f));
    path->addKeyPoint(10, glm::vec2(10.f, 0.f));
    return paths.addMotor(std::move(path));
}

} // namespace

TEST(motorDataWorkers, DescriptorsWithOptionsCarryTheirTextsAndOneOption)
{
    struct row {
        const char* className;
        const char* displayName;
        const char* description;
        int32_t fieldKind;
        const char* fieldName;
    };
    const row rows[] = {
        {"meshIKMotor", "IK Motor", "Poses bones to a target point using IK.", dataExchangeField::kChoice,
         "Valid IK Angles"},
        {"meshIKRotateMotor", "IK Rotate Motor", "Poses bones to a rotating target area based off IK.",
         dataExchangeField::kChoice, "Valid IK Angles"},
        {"meshLegMotor", "Leg Motor", "Simulates Leg Motion with 3 bones.", dataExchangeField::kChoice,
         "Valid IK Angles"},
        {"meshSmoothIKMotor", "Smooth IK Motor", "Poses bones to a target point based off IK and a smooth curve.",
         dataExchangeField::kChoice, "Valid IK Angles"},
        {"meshSmoothIKRotateMotor", "Smooth IK Rotate Motor",
         "Poses bones to a rotating target area based off IK and a smooth curve.", dataExchangeField::kChoice,
         "Valid IK Angles"},
        {"meshCustomCycleMotor", "Custom Cycle Motor", "Generates Cycle Animation Custom Captured Animation",
         dataExchangeField::kNamedItem, "Animation Data"},
        {"meshPathBoneMotor", "Path Bone Motor", "Makes bones follow a user defined path",
         dataExchangeField::kNamedItem, "Path"},
        {"meshBendPhysicsMotor", "Bend Physics Motor", "Applies rope and bend physics to bones.",
         dataExchangeField::kChoice, "Physics Mode"},
        {"meshSmoothBendPhysicsMotor", "Smooth Bend Physics Motor",
         "Applies rope and bend physics to bones based off a smooth curve.", dataExchangeField::kChoice,
         "Physics Mode"},
    };
    for (const row& r : rows) {
        describedMotor m(r.className);
        ASSERT_NE(m.worker, nullptr) << r.className;
        EXPECT_EQ(m.worker->getClassName(), r.className);
        EXPECT_EQ(m.worker->getDisplayName(), r.displayName);
        EXPECT_EQ(m.worker->getCategory(), "boneMotor");
        EXPECT_EQ(m.worker->getDescription(), r.description);
        // Each type has no properties and exactly one field, a choice or a named item.
        EXPECT_TRUE(m.worker->getProperties().empty()) << r.className;
        EXPECT_EQ(m.worker->getNodeName(), "motor_7") << r.className;
        const std::vector<dataExchangeField> fields = m.worker->getFields();
        ASSERT_EQ(fields.size(), 1u) << r.className;
        EXPECT_EQ(fields[0].kind, r.fieldKind) << r.className;
        EXPECT_EQ(fields[0].name, r.fieldName) << r.className;
        // The registry hands this descriptor out for a motor of its class.
        EXPECT_EQ(dataWorkerRegistry::getInstance().findWorkerForNode(m.motor.get()), m.worker) << r.className;
    }
}

TEST(motorDataWorkers, ValidIKAnglesShowsAndSetsTheMotorsMode)
{
    struct row {
        const char* className;
        const std::map<int32_t, std::string>* choices;
        int32_t other;  // an offered index other than the constructed Positive
    };
    const row rows[] = {
        {"meshIKMotor", &kAllAngles, 0},        {"meshIKRotateMotor", &kAllAngles, 0},
        {"meshLegMotor", &kAllAngles, 2},       {"meshSmoothIKMotor", &kSidedAngles, 2},
        {"meshSmoothIKRotateMotor", &kSidedAngles, 2},
    };
    for (const row& r : rows) {
        describedMotor m(r.className);
        ASSERT_NE(m.worker, nullptr) << r.className;
        auto* ik = dynamic_cast<meshIKMotor*>(m.motor.get());
        ASSERT_NE(ik, nullptr) << r.className;
        // Each IK-based motor starts at Positive, index 1, so other differs from 1.
        ASSERT_EQ(ik->getValidIKAngles(), meshIKMotor::kAnglesPositive) << r.className;

        dataExchangeField shown = m.worker->getFields().at(0);
        EXPECT_EQ(shown.choices, *r.choices) << r.className;
        EXPECT_EQ(shown.chosenIndex, 1) << r.className;

        // The index the motor already has changes nothing.
        EXPECT_FALSE(m.worker->setField(choiceField("Valid IK Angles", 1))) << r.className;
        EXPECT_EQ(ik->getValidIKAngles(), 1) << r.className;

        // Picking the other offered index changes the mode and the shown choice.
        EXPECT_TRUE(m.worker->setField(choiceField("Valid IK Angles", r.other))) << r.className;
        EXPECT_EQ(ik->getValidIKAngles(), r.other) << r.className;
        EXPECT_EQ(m.worker->getFields().at(0).chosenIndex, r.other) << r.className;
        // Repeating the new index is no change again.
        EXPECT_FALSE(m.worker->setField(choiceField("Valid IK Angles", r.other))) << r.className;

        // Another option's name, or an index the list does not offer, is refused.
        EXPECT_FALSE(m.worker->setField(choiceField("Physics Mode", 1))) << r.className;
        // Index 3 lies past every list and -1 before it; the mode stays other.
        EXPECT_FALSE(m.worker->setField(choiceField("Valid IK Angles", 3))) << r.className;
        EXPECT_FALSE(m.worker->setField(choiceField("Valid IK Angles", -1))) << r.className;
        EXPECT_EQ(ik->getValidIKAngles(), r.other) << r.className;
    }
}

TEST(motorDataWorkers, SmoothIKOffersNoAllButTheLegMotorDoes)
{
    describedMotor leg("meshLegMotor");
    describedMotor smooth("meshSmoothIKMotor");
    ASSERT_NE(leg.worker, nullptr);
    ASSERT_NE(smooth.worker, nullptr);
    // The leg motor's list holds All at index 0; the smooth motor's does not.
    EXPECT_EQ(leg.worker->getFields().at(0).choices.count(0), 1u);
    EXPECT_EQ(smooth.worker->getFields().at(0).choices.count(0), 0u);

    EXPECT_TRUE(leg.worker->setField(choiceField("Valid IK Angles", 0)));
    EXPECT_EQ(static_cast<meshIKMotor*>(leg.motor.get())->getValidIKAngles(), 0);
    // Refusing 0 leaves the smooth motor at Positive.
    EXPECT_FALSE(smooth.worker->setField(choiceField("Valid IK Angles", 0)));
    EXPECT_EQ(static_cast<meshIKMotor*>(smooth.motor.get())->getValidIKAngles(), 1);
}

TEST(motorDataWorkers, PhysicsModeShowsAndSetsTheMotorsMode)
{
    for (const char* type : {"meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor"}) {
        describedMotor m(type);
        ASSERT_NE(m.worker, nullptr) << type;
        auto* bend = dynamic_cast<meshBendPhysicsMotor*>(m.motor.get());
        ASSERT_NE(bend, nullptr) << type;
        // Bend motors start in mode 0, Stability.
        ASSERT_EQ(bend->getPhysicsMode(), 0) << type;

        dataExchangeField shown = m.worker->getFields().at(0);
        EXPECT_EQ(shown.choices, (std::map<int32_t, std::string>{{0, "Stability"}, {1, "Motion"}})) << type;
        EXPECT_EQ(shown.chosenIndex, 0) << type;

        // The current mode again answers false.
        EXPECT_FALSE(m.worker->setField(choiceField("Physics Mode", 0))) << type;
        EXPECT_TRUE(m.worker->setField(choiceField("Physics Mode", 1))) << type;
        EXPECT_EQ(bend->getPhysicsMode(), 1) << type;
        EXPECT_EQ(m.worker->getFields().at(0).chosenIndex, 1) << type;
        EXPECT_FALSE(m.worker->setField(choiceField("Physics Mode", 1))) << type;

        // Mode 2 would stop the simulation; the list does not offer it.
        EXPECT_FALSE(m.worker->setField(choiceField("Physics Mode", 2))) << type;
        // An IK option name is refused by a physics descriptor.
        EXPECT_FALSE(m.worker->setField(choiceField("Valid IK Angles", 0))) << type;
        EXPECT_EQ(bend->getPhysicsMode(), 1) << type;

        EXPECT_TRUE(m.worker->setField(choiceField("Physics Mode", 0))) << type;
        EXPECT_EQ(bend->getPhysicsMode(), 0) << type;
    }
}

TEST(motorDataWorkers, DescriptorsRefuseMotorsOfAnotherClass)
{
    // Leg and rotate motors are IK motors too, and the pin rope a bend motor,
    // yet each has its own descriptor.
    const std::vector<std::pair<const char*, const char*>> pairs{
        {"meshIKMotor", "meshLegMotor"},
        {"meshIKMotor", "meshSmoothIKMotor"},
        {"meshIKRotateMotor", "meshIKMotor"},
        {"meshLegMotor", "meshIKRotateMotor"},
        {"meshSmoothIKMotor", "meshSmoothIKRotateMotor"},
        {"meshSmoothIKRotateMotor", "meshIKRotateMotor"},
        {"meshCustomCycleMotor", "meshPathBoneMotor"},
        {"meshPathBoneMotor", "meshCustomCycleMotor"},
        {"meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor"},
        {"meshBendPhysicsMotor", "meshPinRopePhysicsMotor"},
        {"meshSmoothBendPhysicsMotor", "meshBendPhysicsMotor"},
    };
    for (const auto& p : pairs) {
        describedMotor own(p.first);
        ASSERT_NE(own.worker, nullptr) << p.first;
        std::unique_ptr<meshBonesMotor> stranger = meshBoneUtil::createBoneMotorByType(p.second);
        ASSERT_NE(stranger, nullptr) << p.second;
        // Each descriptor refuses a motor of another class, including the related classes listed
        // above, and keeps the motor it had.
        EXPECT_FALSE(own.worker->attachNode(stranger.get())) << p.first << " took " << p.second;
        EXPECT_EQ(own.worker->getAttachedNode(), own.motor.get()) << p.first;
    }
}

TEST(motorDataWorkers, AnimationDataNamesTheCaptureToReplay)
{
    describedMotor m("meshCustomCycleMotor");
    ASSERT_NE(m.worker, nullptr);
    auto* motor = static_cast<meshCustomCycleMotor*>(m.motor.get());
    // A new cycle motor names no capture, shown as empty text.
    EXPECT_EQ(m.worker->getFields().at(0).textValue, "");

    EXPECT_TRUE(m.worker->setField(namedItemField("Animation Data", "anim_2")));
    EXPECT_EQ(motor->getCaptureName(), "anim_2");
    EXPECT_EQ(m.worker->getFields().at(0).textValue, "anim_2");
    // The same name again still answers true.
    EXPECT_TRUE(m.worker->setField(namedItemField("Animation Data", "anim_2")));
    EXPECT_EQ(motor->getCaptureName(), "anim_2");

    // The other named-item option's name is refused and the capture stays.
    EXPECT_FALSE(m.worker->setField(namedItemField("Path", "anim_3")));
    EXPECT_EQ(motor->getCaptureName(), "anim_2");
}

TEST(motorDataWorkers, PathChoosesOnlyAPathTheLinkedManagerHas)
{
    meshPathMotorManager paths;
    addPath(paths);
    meshPathMotor* second = addPath(paths);
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(second->getName().empty());

    // Not yet in a manager: nothing to choose from, but the option answers.
    describedMotor m("meshPathBoneMotor");
    ASSERT_NE(m.worker, nullptr);
    auto* motor = static_cast<meshPathBoneMotor*>(m.motor.get());
    EXPECT_EQ(m.worker->getFields().at(0).textValue, "");
    EXPECT_TRUE(m.worker->setField(namedItemField("Path", second->getName())));
    // Outside any manager the path option answers true yet the path id stays -1.
    EXPECT_EQ(motor->getPathId(), -1);

    meshBonesMotorManager manager;
    // The manager owns the motor from here; m.motor is empty, while motor and the attached node
    // still reach it.
    manager.addMotor(std::move(m.motor));
    EXPECT_TRUE(m.worker->setField(namedItemField("Path", second->getName())));
    EXPECT_EQ(motor->getPathId(), -1);  // a manager without a path link

    manager.setPathMotorManager(&paths);
    // Once the manager links the path manager, the name resolves to that path's id and the field
    // shows the name back.
    EXPECT_TRUE(m.worker->setField(namedItemField("Path", second->getName())));
    EXPECT_EQ(motor->getPathId(), second->getId());
    EXPECT_EQ(m.worker->getFields().at(0).textValue, second->getName());

    // A name no path has keeps the path; another option's name is refused.
    EXPECT_TRUE(m.worker->setField(namedItemField("Path", "no such path")));
    EXPECT_EQ(motor->getPathId(), second->getId());
    // front() is the first added path; its name sent under Animation Data is refused.
    EXPECT_FALSE(m.worker->setField(namedItemField("Animation Data", paths.getMotors().front()->getName())));
    EXPECT_EQ(motor->getPathId(), second->getId());

    // A removed path leaves the field empty.
    paths.removeMotor(second->getName());
    // After the path is removed the field shows empty text.
    EXPECT_EQ(m.worker->getFields().at(0).textValue, "");
}
