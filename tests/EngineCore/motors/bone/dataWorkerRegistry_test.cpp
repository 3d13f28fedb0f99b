/*
 * Tests dataWorkerRegistry, the store of descriptors (workers) keyed by class name and grouped by
 * category. The shared instance from getInstance must list exactly fourteen bone-motor types in
 * byte order, one force field type, no warp types and no scale bounce. A locally built registry
 * shows that names come back sorted whatever the insertion order, that duplicate, null and
 * empty-named workers are refused, and that new categories can be added later. Workers attach only
 * to nodes whose type name equals their class name. Field workers read and write node state
 * through getter and setter lambdas, and setField reports whether it applied.
 */
#include "EngineCore/motors/bone/dataWorkerRegistry.h"

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "tests/EngineCore/motors/bone/boneTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The fourteen installable bone-motor types in byte order.
const std::vector<std::string> kBoneMotorTypes{
    "meshBendPhysicsMotor", "meshCustomCycleMotor", "meshFKMotor",          "meshFreeFKMotor",
    "meshIKMotor",          "meshIKRotateMotor",    "meshLegMotor",         "meshMoveBounceMotor",
    "meshPathBoneMotor",    "meshPinRopePhysicsMotor", "meshRotateCycleMotor", "meshSmoothBendPhysicsMotor",
    "meshSmoothIKMotor",    "meshSmoothIKRotateMotor"};

// A minimal motor whose type and name can be set freely. The field workers' lambdas read and write
// its mode and itemName, and it writes nothing when asked to serialize.
class namedMotor : public meshBonesMotor {
public:
    namedMotor(const std::string& type, const std::string& motorName)
    {
        setTypeName(type);
        setName(motorName);
    }
    void dataPrepareWrite(rapidjson::Document&) override {}
    // Starts at 1 so that an attached choice field reports index 1, which tells it apart from the
    // unattached default of 0.
    int32_t mode = 1;
    std::string itemName;
};

// Builds a choice worker for class "testChoiceMotor" with choices keyed 0 to 2. Its getter and
// setter cast the node to namedMotor, so it may only be attached to a namedMotor.
std::unique_ptr<choiceFieldDataWorker> makeChoiceWorker()
{
    return std::make_unique<choiceFieldDataWorker>(
        "testChoiceMotor", "Test", "A motor with a choice.", "Valid IK Angles",
        std::map<int32_t, std::string>{{0, "All"}, {1, "Positive"}, {2, "Negative"}},
        [](dataExchangeNode* node) { return static_cast<namedMotor*>(node)->mode; },
        [](dataExchangeNode* node, int32_t v) { static_cast<namedMotor*>(node)->mode = v; });
}

} // namespace

TEST(dataWorkerRegistry, BoneMotorCategoryListsTheDescribedTypesInByteOrder)
{
    dataWorkerRegistry& registry = dataWorkerRegistry::getInstance();
    const std::vector<std::string> names = registry.getClassNamesOfCategory("boneMotor");
    // Sortedness and membership are checked first. The exact equality check further down then
    // rules out both missing and extra names.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string& name : names)
        EXPECT_NE(std::find(kBoneMotorTypes.begin(), kBoneMotorTypes.end(), name), kBoneMotorTypes.end()) << name;

    // The factory makes every one of the fourteen types, each is described,
    // and the list is exactly the fourteen.
    ASSERT_EQ(kBoneMotorTypes.size(), 14u);
    for (const std::string& type : kBoneMotorTypes) {
        // Every listed type must be both constructible by the factory and described in the
        // registry.
        EXPECT_NE(meshBoneUtil::createBoneMotorByType(type), nullptr) << type;
        EXPECT_NE(registry.findWorker(type), nullptr) << type;
    }
    EXPECT_EQ(names, kBoneMotorTypes);
    for (const char* type : {"meshFKMotor", "meshFreeFKMotor", "meshRotateCycleMotor", "meshMoveBounceMotor",
                             "meshPinRopePhysicsMotor"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), type), names.end()) << type;
    }

    // forceFieldMotor holds exactly one class, and an unregistered category returns an empty list
    // rather than failing.
    EXPECT_EQ(registry.getClassNamesOfCategory("forceFieldMotor"),
              std::vector<std::string>{"forceFieldDirectionMotor"});
    EXPECT_TRUE(registry.getClassNamesOfCategory("warpMotor").empty());
    EXPECT_EQ(registry.findWorker("meshSphereWarpMotor"), nullptr);
    EXPECT_EQ(registry.findWorker("meshScaleBounceMotor"), nullptr);
    // getInstance hands back the same object on each call.
    EXPECT_EQ(&dataWorkerRegistry::getInstance(), &registry);
}

TEST(dataWorkerRegistry, DescriptorsCarryTheirTexts)
{
    struct row {
        const char* className;
        const char* displayName;
        const char* category;
        const char* description;
    };
    // Each row gives the exact texts one descriptor returns. All of these descriptors carry no
    // properties and no fields.
    const row rows[] = {
        {"meshFKMotor", "FK Motor", "boneMotor", "Set orientation of bone manually using FK."},
        {"meshFreeFKMotor", "Free FK Motor", "boneMotor", "Set transform of bone manually using FK in World Space."},
        {"meshRotateCycleMotor", "Rotate Cycle Motor", "boneMotor", "An oscillating bone rotating motor."},
        {"meshMoveBounceMotor", "Move Bounce Motor", "boneMotor", "Oscillates bones in x and y directions."},
        {"meshPinRopePhysicsMotor", "Pin Rope Motor", "boneMotor", "A rope object with directible ends."},
        {"forceFieldDirectionMotor", "Direction Force Field Motor", "forceFieldMotor",
         "Applies a directional force field to affected objects"},
    };
    for (const row& r : rows) {
        const dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorker(r.className);
        ASSERT_NE(worker, nullptr) << r.className;
        EXPECT_EQ(worker->getClassName(), r.className);
        EXPECT_EQ(worker->getDisplayName(), r.displayName);
        EXPECT_EQ(worker->getCategory(), r.category);
        EXPECT_EQ(worker->getDescription(), r.description);
        EXPECT_TRUE(worker->getProperties().empty()) << r.className;
        EXPECT_TRUE(worker->getFields().empty()) << r.className;
    }
}

TEST(dataWorkerRegistry, KeepsByteOrderAndTakesLateRegistrations)
{
    // A fresh registry, separate from the shared instance, so the additions below do not leak into
    // other tests.
    dataWorkerRegistry registry;
    // Added in the build order of the start-up list; listed in byte order.
    const std::vector<std::string> buildOrder{
        "meshRotateCycleMotor", "meshIKMotor", "meshFKMotor", "meshFreeFKMotor", "meshLegMotor",
        "meshBendPhysicsMotor", "meshSmoothBendPhysicsMotor", "meshSmoothIKMotor", "meshIKRotateMotor",
        "meshSmoothIKRotateMotor", "meshMoveBounceMotor", "meshPinRopePhysicsMotor", "meshCustomCycleMotor",
        "meshPathBoneMotor"};
    for (const std::string& name : buildOrder)
        EXPECT_TRUE(registry.addWorker(std::make_unique<boneMotorDataWorker>(name, name, "")));
    // Inserted out of order but listed sorted. For example, meshRotateCycleMotor is added first
    // yet comes eleventh, at index 10.
    EXPECT_EQ(registry.getClassNamesOfCategory("boneMotor"), kBoneMotorTypes);
    EXPECT_TRUE(registry.getClassNamesOfCategory("deformMotor").empty());

    // A later library adds its descriptors once the registry exists.
    class deformWorker : public dataExchangeWorker {
    public:
        explicit deformWorker(const std::string& name)
        {
            setClassName(name);
            category = "deformMotor";
            properties["MOTOR_EDIT"] = "YES";
        }
    };
    EXPECT_TRUE(registry.addWorker(std::make_unique<deformWorker>("meshDeformFlapMotor")));
    EXPECT_TRUE(registry.addWorker(std::make_unique<deformWorker>("meshDeformCageMotor")));
    EXPECT_EQ(registry.getClassNamesOfCategory("deformMotor"),
              (std::vector<std::string>{"meshDeformCageMotor", "meshDeformFlapMotor"}));
    EXPECT_EQ(registry.findWorker("meshDeformCageMotor")->getProperty("MOTOR_EDIT"), "YES");
    // Asking for a property that was never set yields an empty string.
    EXPECT_EQ(registry.findWorker("meshDeformCageMotor")->getProperty("MOTOR_EDIT_COMPUTE"), "");
    // Fourteen bone motors plus the two deform workers gives 16 class names across all categories.
    EXPECT_EQ(registry.getClassNames().size(), 16u);

    // A class is described once: the first descriptor stays, so pointers
    // handed out never dangle.
    dataExchangeWorker* first = registry.findWorker("meshFKMotor");
    // Adding a second worker for an existing class name returns false. The registry keeps the
    // first one, whose display name is still its class name rather than "Other".
    EXPECT_FALSE(registry.addWorker(std::make_unique<boneMotorDataWorker>("meshFKMotor", "Other", "")));
    EXPECT_EQ(registry.findWorker("meshFKMotor"), first);
    EXPECT_EQ(first->getDisplayName(), "meshFKMotor");
    EXPECT_FALSE(registry.addWorker(nullptr));
    // A null worker and a worker with an empty class name are both refused.
    EXPECT_FALSE(registry.addWorker(std::make_unique<boneMotorDataWorker>("", "", "")));
}

TEST(dataWorkerRegistry, AttachesOnlyMotorsOfItsClass)
{
    dataWorkerRegistry& registry = dataWorkerRegistry::getInstance();
    namedMotor fk("meshFKMotor", "motor_4");
    namedMotor other("someOtherMotor", "motor_5");

    // findWorkerForNode matches the node's type name and also attaches the node, so the worker
    // then reports the node and its name.
    dataExchangeWorker* worker = registry.findWorkerForNode(&fk);
    ASSERT_EQ(worker, registry.findWorker("meshFKMotor"));
    EXPECT_EQ(worker->getAttachedNode(), &fk);
    EXPECT_EQ(worker->getNodeName(), "motor_4");

    // A failed attach, whether to a node of another type or to null, leaves the earlier attachment
    // in place.
    EXPECT_FALSE(worker->attachNode(&other));
    EXPECT_FALSE(worker->attachNode(nullptr));
    EXPECT_EQ(worker->getAttachedNode(), &fk);
    EXPECT_EQ(registry.findWorkerForNode(&other), nullptr);
    EXPECT_EQ(registry.findWorkerForNode(nullptr), nullptr);

    fk.setInterpolator("posX", new constantInterpolator(1.f));
    fk.setInterpolator("angle", new constantInterpolator(2.f));
    // The worker exposes the attached node's interpolators, with angle listed before posX even
    // though posX was set first.
    const std::vector<basicInterpolator*> interps = worker->getNodeInterpolators();
    ASSERT_EQ(interps.size(), 2u);
    EXPECT_EQ(interps[0], fk.getInterpolator("angle"));
    EXPECT_EQ(interps[1], fk.getInterpolator("posX"));
}

TEST(dataWorkerRegistry, ChoiceFieldChangesOnlyOnADifferentIndex)
{
    auto worker = makeChoiceWorker();
    namedMotor motor("testChoiceMotor", "motor_1");
    // With no node attached, the field reports index 0 and setField fails.
    EXPECT_EQ(worker->getFields()[0].chosenIndex, 0);  // nothing attached
    dataExchangeField unattached(dataExchangeField::kChoice, "Valid IK Angles");
    unattached.chosenIndex = 2;
    EXPECT_FALSE(worker->setField(unattached));
    ASSERT_TRUE(worker->attachNode(&motor));

    const std::vector<dataExchangeField> fields = worker->getFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].kind, dataExchangeField::kChoice);
    EXPECT_EQ(fields[0].name, "Valid IK Angles");
    EXPECT_EQ(fields[0].chosenIndex, 1);
    EXPECT_EQ(fields[0].choices.at(0), "All");

    dataExchangeField field(dataExchangeField::kChoice, "Valid IK Angles");
    field.chosenIndex = 2;
    EXPECT_TRUE(worker->setField(field));
    EXPECT_EQ(motor.mode, 2);
    // Setting the index the node already holds returns false and changes nothing. Only a different
    // index counts as a change.
    EXPECT_FALSE(worker->setField(field));
    EXPECT_EQ(motor.mode, 2);

    dataExchangeField wrongName(dataExchangeField::kChoice, "Physics Mode");
    wrongName.chosenIndex = 0;
    // A field whose name does not match the worker's field is refused, even though its kind
    // matches.
    EXPECT_FALSE(worker->setField(wrongName));
    EXPECT_EQ(motor.mode, 2);
}

TEST(dataWorkerRegistry, NamedItemFieldAnswersTrueForItsNameEvenWhenUnchanged)
{
    namedMotor motor("testItemMotor", "motor_1");
    motor.itemName = "walk";
    namedItemFieldDataWorker worker(
        "testItemMotor", "Test", "", "Animation Data",
        [](dataExchangeNode* node) { return static_cast<namedMotor*>(node)->itemName; },
        [](dataExchangeNode* node, const std::string& text) { static_cast<namedMotor*>(node)->itemName = text; });
    ASSERT_TRUE(worker.attachNode(&motor));
    ASSERT_EQ(worker.getFields().size(), 1u);
    EXPECT_EQ(worker.getFields()[0].kind, dataExchangeField::kNamedItem);
    EXPECT_EQ(worker.getFields()[0].textValue, "walk");

    dataExchangeField field(dataExchangeField::kNamedItem, "Animation Data");
    field.textValue = "walk";
    // Unlike the choice field, this returns true even when the text equals the current value. Only
    // a field with another name is refused.
    EXPECT_TRUE(worker.setField(field));
    field.textValue = "run";
    EXPECT_TRUE(worker.setField(field));
    EXPECT_EQ(motor.itemName, "run");
    dataExchangeField other(dataExchangeField::kNamedItem, "Path");
    EXPECT_FALSE(worker.setField(other));
}

TEST(dataWorkerRegistry, FieldConstructionClearsEveryValue)
{
    dataExchangeField field(dataExchangeField::kNumber, "Stiffness");
    // kNumber has the value 2. Clearing values does not reset the kind or the name.
    EXPECT_EQ(field.kind, 2);
    EXPECT_EQ(field.name, "Stiffness");
    field.flagValue = true;
    field.numberValue = 3.f;
    field.textValue = "x";
    field.choices[1] = "a";
    field.chosenIndex = 1;
    field.clearValues();
    EXPECT_FALSE(field.flagValue);
    EXPECT_EQ(field.numberValue, 0.f);
    EXPECT_TRUE(field.textValue.empty());
    EXPECT_TRUE(field.choices.empty());
    EXPECT_EQ(field.chosenIndex, 0);
    EXPECT_EQ(field.kind, 2);
}
