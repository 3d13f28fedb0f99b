// The four region motor managers of a clip saved in one character document
// under their members and read back from a file.

#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshLayerMotor.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "tests/EngineCore/motors/deform/deformTestRig.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

using namespace deformtest;

// The write half sits in an inner scope so its managers and document are gone before the read
// half. What is checked afterwards can only have come from the file on disk.
TEST(regionMotorManagers, ClipManagersSaveAndReadUnderTheirDocumentMembers)
{
    registerWaveMotorType();
    // The read-back checks expect regions 0, 1 and 2 of this character to carry ids 10, 11 and 12.
    character c(3, 4);
    vxtest::TempDir dir;
    const std::string path = dir.file("character.qdf");
    {
        meshDeformMotorManager deform;
        std::string error;
        // The wave motor goes on region 2, which is why the restored deform manager's single motor
        // reports region id 12.
        ASSERT_TRUE(meshBoneUtil::installDeformMotor(&deform, c.region(2), &c.composition.getBonesMap(),
                                                     waveMotor::kTypeName, error, 0.f));
        // Region 0 is marked here, so the disable-DQ map read back must be exactly {10: true}.
        deform.setRegionDisableDQ(c.region(0), true);
        meshUVMotorManager uv;
        uv.addImage({0.f, 0.f}, {0.5f, 0.5f});
        uv.addMotorForRegion(c.region(1))->setImageKey(3, 1);
        meshOpacityMotorManager opacity;
        // After binding to the three-region composition, the restored opacity manager is expected
        // to hold three motors.
        opacity.bindToComposition(c.composition);
        meshLayerMotorManager layers;
        // The switch added at time 6 is read back with the order 10, 11, 12.
        layers.addSwitch(6, c.composition);

        dataExSerialize::baseNode doc(3, "character");
        // Each documentKey("walk") yields the member names checked below, such as
        // "DeformMotorManager.walk". The four managers therefore share one document without
        // clashing.
        doc.addNode(meshDeformMotorManager::documentKey("walk"), &deform);
        doc.addNode(meshUVMotorManager::documentKey("walk"), &uv);
        doc.addNode(meshOpacityMotorManager::documentKey("walk"), &opacity);
        doc.addNode(meshLayerMotorManager::documentKey("walk"), &layers);
        // Writing goes in this order: prepareWrite, then writeNodes to fill the JSON, then
        // writeFile to put it on disk.
        doc.prepareWrite(false, {});
        ASSERT_TRUE(doc.writeNodes());
        ASSERT_TRUE(doc.writeFile(path));
    }

    dataExSerialize::baseNode doc(3, "character");
    ASSERT_TRUE(doc.readFile(path));
    rapidjson::Document& json = doc.getDocument();
    // Each member is checked to exist before it is indexed, so a missing key fails with its name
    // rather than reaching dataReadBack.
    for (const char* key : {"DeformMotorManager.walk", "UVMotorManager.walk", "OpacityMotorManager.walk",
                            "LayerMotorManager.walk"})
        ASSERT_TRUE(json.HasMember(key)) << key;

    meshDeformMotorManager deform;
    // dataReadBack gets the whole document as well as its own member, so a manager can look at the
    // rest of the document while reading.
    deform.dataReadBack(json, json["DeformMotorManager.walk"]);
    meshUVMotorManager uv;
    uv.dataReadBack(json, json["UVMotorManager.walk"]);
    meshOpacityMotorManager opacity;
    opacity.dataReadBack(json, json["OpacityMotorManager.walk"]);
    meshLayerMotorManager layers;
    layers.dataReadBack(json, json["LayerMotorManager.walk"]);

    ASSERT_EQ(deform.getMotors().size(), 1u);
    EXPECT_EQ(deform.getMotors()[0]->getRegionId(), 12);
    EXPECT_EQ(deform.getDisableDQMap(), (std::map<int32_t, bool>{{10, true}}));
    ASSERT_EQ(uv.getMotors().size(), 1u);
    EXPECT_EQ(uv.getMotors()[0]->getRegionId(), 11);
    EXPECT_NE(uv.getImage(1), nullptr);
    EXPECT_EQ(opacity.getMotors().size(), 3u);
    ASSERT_NE(layers.getSwitchAtTime(6), nullptr);
    EXPECT_EQ(layers.getSwitchAtTime(6)->getSwitchOrder(), (std::vector<int32_t>{10, 11, 12}));
}
