/*
 * Checks the data-worker registry entries of the built-in deform motor kinds: the category
 * listing, display names, edit flags and empty field lists. It also checks that a motor created
 * from each saved type name finds the worker registered under its installed name. Two kinds are
 * saved under one name and installed under another, and creating by those installed names yields
 * nothing.
 */
#include "EngineCore/motors/deform/meshDeformDataWorkers.h"

#include "EngineCore/motors/bone/dataWorkerRegistry.h"
#include "EngineCore/motors/deform/meshDeformControlPtsMotor.h"
#include "EngineCore/motors/deform/meshDeformMeanValueMotor.h"
#include "EngineCore/motors/deform/meshDeformPBDMotor.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(meshDeformDataWorkers, SevenDeformKindsAreListedInByteOrderWithTheirEditFlags)
{
    // The descriptors must be registered before the registry is read; this test calls it directly
    // rather than relying on another test to have done so.
    meshBoneUtil::registerDeformMotorDescriptors();
    dataWorkerRegistry& registry = dataWorkerRegistry::getInstance();
    std::vector<std::string> names = registry.getClassNamesOfCategory("deformMotor");
    // kinds the test programs add for themselves
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("test", 0) == 0; }),
                names.end());
    // The expected list is in byte order, unlike the rows below, so the registry is expected to
    // return the names sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"meshDeformBlinkMotor", "meshDeformCageMotor",
                                               "meshDeformControlPtsMotor", "meshDeformFlapMotor",
                                               "meshDeformGridMotor", "meshDeformPhysicsMotor",
                                               "meshDeformXformMotor"}));

    struct row {
        const char* className;
        const char* displayName;
        const char* edit;
        const char* editCompute;
    };
    // Only the physics row expects a MOTOR_EDIT_COMPUTE value; the others expect an empty string.
    const row rows[] = {
        {"meshDeformFlapMotor", "Flap Motor", "NO", ""},
        {"meshDeformCageMotor", "Cage Motor", "YES", ""},
        {"meshDeformControlPtsMotor", "Control Points Motor", "YES", ""},
        {"meshDeformPhysicsMotor", "Physics Motor", "YES", "NO"},
        {"meshDeformBlinkMotor", "Blink Motor", "NO", ""},
        {"meshDeformXformMotor", "Simple Transform Motor", "YES", ""},
        {"meshDeformGridMotor", "Grid Motor", "YES", ""},
    };
    for (const row& r : rows) {
        const dataExchangeWorker* worker = registry.findWorker(r.className);
        ASSERT_NE(worker, nullptr) << r.className;
        EXPECT_EQ(worker->getDisplayName(), r.displayName);
        EXPECT_EQ(worker->getCategory(), "deformMotor");
        EXPECT_EQ(worker->getProperty("MOTOR_EDIT"), r.edit);
        EXPECT_EQ(worker->getProperty("MOTOR_EDIT_COMPUTE"), r.editCompute);
        EXPECT_TRUE(worker->getFields().empty());
    }
}

TEST(meshDeformDataWorkers, KindsAreInstalledAndSavedUnderTheirOwnNames)
{
    struct names {
        const char* saved;
        const char* installed;
    };
    // The cage kind is saved as meshDeformMeanValueMotor and the physics kind as
    // meshDeformSoftBodyMotor; the other five use one name for both.
    const names kinds[] = {
        {"meshDeformFlapMotor", "meshDeformFlapMotor"},
        {"meshDeformMeanValueMotor", "meshDeformCageMotor"},
        {"meshDeformControlPtsMotor", "meshDeformControlPtsMotor"},
        {"meshDeformSoftBodyMotor", "meshDeformPhysicsMotor"},
        {"meshDeformBlinkMotor", "meshDeformBlinkMotor"},
        {"meshDeformXformMotor", "meshDeformXformMotor"},
        {"meshDeformGridMotor", "meshDeformGridMotor"},
    };
    for (const names& kind : kinds) {
        std::unique_ptr<meshDeformMotor> motor = meshBoneUtil::createDeformMotorByType(kind.saved);
        ASSERT_NE(motor, nullptr) << kind.saved;
        EXPECT_EQ(motor->getTypeName(), kind.installed);
        // The name is set so that the worker found for the node can be checked to report that
        // node's name.
        motor->setName("mesh_motor_4");
        dataExchangeWorker* worker = dataWorkerRegistry::getInstance().findWorkerForNode(motor.get());
        ASSERT_NE(worker, nullptr) << kind.installed;
        EXPECT_EQ(worker->getClassName(), kind.installed);
        EXPECT_EQ(worker->getNodeName(), "mesh_motor_4");
    }
    // the installed names of the two renamed kinds are not saved names
    EXPECT_EQ(meshBoneUtil::createDeformMotorByType("meshDeformCageMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createDeformMotorByType("meshDeformPhysicsMotor"), nullptr);
}
