// The stored "type" names the document's managers make motors from: every
// name a saved document can hold makes its class, and no other name makes one.

#include "EngineCore/motors/bone/forceFieldDirectionMotor.h"
#include "EngineCore/motors/bone/meshBendPhysicsMotor.h"
#include "EngineCore/motors/bone/meshCustomCycleMotor.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshIKRotateMotor.h"
#include "EngineCore/motors/bone/meshLegMotor.h"
#include "EngineCore/motors/bone/meshMoveBounceMotor.h"
#include "EngineCore/motors/bone/meshPathBoneMotor.h"
#include "EngineCore/motors/bone/meshPinRopePhysicsMotor.h"
#include "EngineCore/motors/bone/meshRotateCycleMotor.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshSmoothIKMotor.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "EngineCore/motors/deform/meshDeformBlinkMotor.h"
#include "EngineCore/motors/deform/meshDeformControlPtsMotor.h"
#include "EngineCore/motors/deform/meshDeformFlapMotor.h"
#include "EngineCore/motors/deform/meshDeformGridMotor.h"
#include "EngineCore/motors/deform/meshDeformMeanValueMotor.h"
#include "EngineCore/motors/deform/meshDeformPBDMotor.h"
#include "EngineCore/motors/deform/meshDeformXformMotor.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

template <class T, class Base>
std::function<bool(Base*)> is()
{
    // dynamic_cast to a derived type needs a polymorphic Base. A subclass of T also passes, so
    // this checks "is a" and not the exact class.
    return [](Base* motor) { return dynamic_cast<T*>(motor) != nullptr; };
}

} // namespace

TEST(motorFactories, EveryStoredBoneMotorTypeMakesItsClass)
{
    const std::pair<const char*, std::function<bool(meshBonesMotor*)>> types[] = {
        {"meshRotateCycleMotor", is<meshRotateCycleMotor, meshBonesMotor>()},
        {"meshIKMotor", is<meshIKMotor, meshBonesMotor>()},
        {"meshFKMotor", is<meshFKMotor, meshBonesMotor>()},
        {"meshFreeFKMotor", is<meshFreeFKMotor, meshBonesMotor>()},
        {"meshBendPhysicsMotor", is<meshBendPhysicsMotor, meshBonesMotor>()},
        {"meshSmoothBendPhysicsMotor", is<meshSmoothBendPhysicsMotor, meshBonesMotor>()},
        {"meshSmoothIKMotor", is<meshSmoothIKMotor, meshBonesMotor>()},
        {"meshIKRotateMotor", is<meshIKRotateMotor, meshBonesMotor>()},
        {"meshLegMotor", is<meshLegMotor, meshBonesMotor>()},
        {"meshCustomCycleMotor", is<meshCustomCycleMotor, meshBonesMotor>()},
        {"meshSmoothIKRotateMotor", is<meshSmoothIKRotateMotor, meshBonesMotor>()},
        {"meshMoveBounceMotor", is<meshMoveBounceMotor, meshBonesMotor>()},
        {"meshPinRopePhysicsMotor", is<meshPinRopePhysicsMotor, meshBonesMotor>()},
        {"meshPathBoneMotor", is<meshPathBoneMotor, meshBonesMotor>()},
    };
    for (const auto& [name, check] : types) {
        // Each stored name must yield a motor of the class paired with it.
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType(name);
        ASSERT_NE(motor, nullptr) << name;
        EXPECT_TRUE(check(motor.get())) << name;
        // A freshly made bone motor drives no bones yet.
        EXPECT_TRUE(motor->getBones().empty()) << name;
    }
    // Names must match exactly: an empty string, a lower-case name, a trailing space, and a name
    // only another factory knows all give null.
    for (const char* name : {"", "meshbonesmotor", "meshFKMotor ", "forceFieldDirectionMotor"}) {
        EXPECT_EQ(meshBoneUtil::createBoneMotorByType(name), nullptr) << name;
    }
}

TEST(motorFactories, EveryStoredDeformMotorTypeMakesItsClass)
{
    const std::pair<const char*, std::function<bool(meshDeformMotor*)>> types[] = {
        {"meshDeformFlapMotor", is<meshDeformFlapMotor, meshDeformMotor>()},
        {"meshDeformMeanValueMotor", is<meshDeformMeanValueMotor, meshDeformMotor>()},
        {"meshDeformControlPtsMotor", is<meshDeformControlPtsMotor, meshDeformMotor>()},
        {"meshDeformSoftBodyMotor", is<meshDeformPBDMotor, meshDeformMotor>()},
        {"meshDeformBlinkMotor", is<meshDeformBlinkMotor, meshDeformMotor>()},
        {"meshDeformXformMotor", is<meshDeformXformMotor, meshDeformMotor>()},
        {"meshDeformGridMotor", is<meshDeformGridMotor, meshDeformMotor>()},
    };
    // Deform motor names are checked the same way.
    for (const auto& [name, check] : types) {
        std::unique_ptr<meshDeformMotor> motor = meshBoneUtil::createDeformMotorByType(name);
        ASSERT_NE(motor, nullptr) << name;
        EXPECT_TRUE(check(motor.get())) << name;
    }
    // The soft-body class is stored under another name; its own is not a type.
    EXPECT_EQ(meshBoneUtil::createDeformMotorByType("meshDeformPBDMotor"), nullptr);
    // An empty name makes no deform motor.
    EXPECT_EQ(meshBoneUtil::createDeformMotorByType(""), nullptr);
}

TEST(motorFactories, SwapWarpAndForceFieldFactoriesKnowOneNameEach)
{
    // Each single-name factory accepts only its own name; a neighbouring motor name gives null.
    EXPECT_NE(meshBoneUtil::createUVSwapMotor("meshUVSwapMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createUVSwapMotor("meshOpacityMotor"), nullptr);
    EXPECT_NE(meshBoneUtil::createSphereWarpMotor("meshSphereWarpMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createSphereWarpMotor("meshWarpMotor"), nullptr);
    EXPECT_NE(meshBoneUtil::createForceFieldDirectionMotor("forceFieldDirectionMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createForceFieldDirectionMotor("forceFieldMotor"), nullptr);
}
