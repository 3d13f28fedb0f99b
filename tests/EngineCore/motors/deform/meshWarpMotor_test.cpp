/*
 * Tests the warp motor manager and its sphere motor. They cover motor names, region and id lists,
 * mesh placement on both sphere objects, installation, the factory, the data-worker descriptor,
 * and JSON saving and reading, with defaults for bad scales. The remaining tests run a two-pass
 * bake through warptest::bakeClip. The deform manager poses regions first, then the warp manager
 * caches each region's deformed and skinned points per frame, and its motors bind to and displace
 * the regions they list. Regions no motor lists get their deformed-minus-skinned points written
 * back as post displacements. Steps past the cached frames reuse the last one.
 */
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/motors/deform/meshBoneUtil_deform.h"
#include "EngineCore/motors/deform/meshBoneUtil_warp.h"
#include "EngineCore/motors/deform/meshSphereWarpDataWorker.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "tests/EngineCore/motors/deform/warpTestSupport.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using warptest::posedCharacter;

namespace {

// Installs a sphere warp motor at the given frame and expects success with an empty error. The new
// motor is appended, so the last one in the list is returned.
meshWarpMotor* install(meshWarpMotorManager& manager, float frame = 0.f)
{
    std::string error;
    EXPECT_TRUE(meshBoneUtil::installWarpMotor(&manager, "meshSphereWarpMotor", error, frame));
    EXPECT_TRUE(error.empty());
    return manager.getMotors().back().get();
}

// Assumes the named track is a bezierPathSplineInterpolator. The ASSERT_NE only leaves this
// helper, so the calling test keeps running after a failure.
void keyTrack(interpolatorManager* motor, const std::string& name, float frame, float value)
{
    auto* track = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
    ASSERT_NE(track, nullptr) << name;
    track->setKeyValue(frame, value);
    track->rebuildFrameTable();
}

// A wave motor (local displacements, like a flap) on the region, its amount
// ramping from 1 at frame 0 to 4 at frame 20.
void installWave(meshDeformMotorManager& deform, posedCharacter& c, int region)
{
    // The wave type is registered first so that installDeformMotor can create it by name.
    deformtest::registerWaveMotorType();
    std::string error;
    ASSERT_TRUE(meshBoneUtil::installDeformMotor(&deform, c.region(region), &c.composition.getBonesMap(),
                                                 deformtest::waveMotor::kTypeName, error, 0.f));
    keyTrack(deform.getMotors().back().get(), "amount", 20.f, 4.f);
}

// The warp motor over the character's rows: a sphere of radius 8 centred on
// them, turning about y by 30 degrees over 10 frames.
meshWarpMotor* installTurningSphere(meshWarpMotorManager& warp)
{
    meshWarpMotor* motor = install(warp);
    motor->setMeshTranslate({5.5f, 1.f, 0.f});
    motor->setMeshScale(glm::vec3(8.f));
    keyTrack(motor, "RotateY", 10.f, 30.f);
    return motor;
}

// A snapshot of a region's two displacement switches and both displacement lists, compared all at
// once.
struct regionState {
    bool useLocal, usePost;
    std::vector<glm::vec2> local, post;
    bool operator==(const regionState& o) const
    {
        return useLocal == o.useLocal && usePost == o.usePost && local == o.local && post == o.post;
    }
};

regionState stateOf(const meshRenderRegion* r)
{
    return {r->getUseLocalDisplacements(), r->getUsePostDisplacements(), r->getLocalDisplacements(),
            r->getPostDisplacements()};
}

// Compares two caches frame by frame and record by record, using exact equality with no tolerance,
// so two bakes must agree bit for bit.
void expectSameCaches(meshDisplacementCacheManager& a, meshDisplacementCacheManager& b)
{
    ASSERT_EQ(a.getCacheTable().size(), b.getCacheTable().size());
    for (size_t f = 0; f < a.getCacheTable().size(); ++f) {
        const auto& fa = a.getCacheTable()[f];
        const auto& fb = b.getCacheTable()[f];
        ASSERT_EQ(fa.size(), fb.size()) << "frame " << f;
        for (size_t k = 0; k < fa.size(); ++k) {
            EXPECT_EQ(fa[k].name, fb[k].name);
            EXPECT_EQ(fa[k].local_displacements, fb[k].local_displacements) << fa[k].name << " frame " << f;
            EXPECT_EQ(fa[k].post_displacements, fb[k].post_displacements) << fa[k].name << " frame " << f;
        }
    }
}

// Returns the largest absolute x or y across the list, or 0 for an empty list.
float largest(const std::vector<glm::vec2>& list)
{
    float out = 0.f;
    for (const glm::vec2& v : list)
        out = std::max(out, std::max(std::abs(v.x), std::abs(v.y)));
    return out;
}

// A document holding the manager under "node", read back into target.
void readManager(const std::string& text, meshWarpMotorManager& target)
{
    dataExSerialize::baseNode doc(1, "test");
    ASSERT_TRUE(doc.readFromString(text));
    ASSERT_TRUE(doc.getDocument().HasMember("node"));
    target.dataReadBack(doc.getDocument(), doc.getDocument()["node"]);
}

// Three regions of 12 points, with the managers and the displacement cache
// of one clip.
class warpBake : public ::testing::Test {
protected:
    // Bakes frames first to last inclusive through both managers into the fixture's cache.
    void bake(int first, int last) { warptest::bakeClip(c, deform, warp, first, last, cache); }

    posedCharacter c{3, 12};
    meshDeformMotorManager deform;
    meshWarpMotorManager warp;
    meshDisplacementCacheManager cache;
};

} // namespace

// ---- Names, regions, ids -------------------------------------------------------------------

TEST(meshWarpMotorManager, NewMotorNamesFillTheFirstGapFromOne)
{
    meshWarpMotorManager manager;
    // A new manager is named "default". With mesh_warp_1 and mesh_warp_3 taken, the first gap
    // gives mesh_warp_2.
    EXPECT_EQ(manager.getName(), "default");
    EXPECT_EQ(manager.getNewMotorName(), "mesh_warp_1");
    manager.addMotor(std::make_unique<meshSphereWarpMotor>())->setName("mesh_warp_1");
    manager.addMotor(std::make_unique<meshSphereWarpMotor>())->setName("mesh_warp_3");
    EXPECT_EQ(manager.getNewMotorName(), "mesh_warp_2");

    meshWarpMotor* third = manager.getMotorByName("mesh_warp_3");
    ASSERT_NE(third, nullptr);
    // addMotor sets the motor's back pointer to its manager.
    EXPECT_EQ(third->getManager(), &manager);
    // removeMotor hands ownership back to the caller; a pointer no longer in the list yields
    // nullptr.
    std::unique_ptr<meshWarpMotor> taken = manager.removeMotor(third);
    EXPECT_EQ(taken.get(), third);
    EXPECT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.removeMotor(third), nullptr);
}

TEST(meshWarpMotor, RegionListKeysOnTagIdsAndIdListsStayUnique)
{
    warptest::regionFixture a({{0, 0}, {1, 0}, {0, 1}}, "a", 5);
    warptest::regionFixture sameId({{0, 0}, {1, 0}, {0, 1}}, "other", 5);
    warptest::regionFixture b({{0, 0}, {1, 0}, {0, 1}}, "b", 6);
    meshSphereWarpMotor motor;
    motor.addRegion(a.get());
    motor.addRegion(sameId.get());  // same tag id under another name: ignored
    motor.addRegion(b.get());
    // Regions keep their insertion order, and the id list runs parallel to it. hasRegion matches
    // by name, so "other" is not found.
    EXPECT_EQ(motor.getRegions(), (std::vector<meshRenderRegion*>{a.get(), b.get()}));
    EXPECT_EQ(motor.getRegionIds(), (std::vector<int32_t>{5, 6}));
    EXPECT_TRUE(motor.hasRegion("a"));
    EXPECT_FALSE(motor.hasRegion("other"));
    EXPECT_TRUE(motor.hasRegionId(6));

    // Removing a region by name also drops its tag id.
    motor.removeRegion("a");
    EXPECT_EQ(motor.getRegionIds(), (std::vector<int32_t>{6}));
    EXPECT_FALSE(motor.hasRegionId(5));
    motor.clearRegions();
    EXPECT_TRUE(motor.getRegions().empty());
    EXPECT_TRUE(motor.getRegionIds().empty());

    // Adding an id twice keeps a single entry, for both attachment and back-projection ids.
    motor.addAttachmentId(3);
    motor.addAttachmentId(3);
    EXPECT_EQ(motor.getAttachmentIds(), std::vector<int32_t>{3});
    motor.removeAttachmentId(3);
    EXPECT_FALSE(motor.hasAttachmentId(3));
    motor.addBackProjectionId(4);
    motor.addBackProjectionId(4);
    EXPECT_EQ(motor.getBackProjectionIds(), std::vector<int32_t>{4});
    EXPECT_TRUE(motor.hasBackProjectionId(4));
    motor.removeBackProjectionId(4);
    EXPECT_TRUE(motor.getBackProjectionIds().empty());

    meshWarpMotorManager manager;
    manager.addMotor(std::make_unique<meshSphereWarpMotor>())->addRegion(b.get());
    // isRegionWarped matches on tag id: region b (6) is listed by a motor, a (5) is not.
    EXPECT_TRUE(manager.isRegionWarped(6));
    EXPECT_FALSE(manager.isRegionWarped(5));
    meshRegionMap map{{"a", a.get()}, {"b", b.get()}};
    // Collects the regions of the map that no motor lists, leaving only a here.
    manager.collectUnwarpedRegions(map);
    EXPECT_EQ(manager.getUnwarpedRegions(), std::vector<meshRenderRegion*>{a.get()});
}

TEST(meshWarpMotor, MeshPlacementReachesBothObjectsAtTheNextTransform)
{
    meshSphereWarpMotor motor;
    motor.buildDisplayObject();
    motor.buildWarpObject();
    // The counts fit 10·4ⁿ+2 points and 20·4ⁿ triangles, with n = 5 for the warp object and n = 3
    // for the display object.
    EXPECT_EQ(motor.getWarpObject()->getPoints().size(), 10242u);
    EXPECT_EQ(motor.getWarpObject()->getTriangleCount(), 20480);
    EXPECT_EQ(motor.getDisplayObject()->getPoints().size(), 642u);
    EXPECT_EQ(motor.getDisplayObject()->getTriangleCount(), 1280);

    // Each setter reaches both objects, and the transformed points follow only after
    // updateMeshTransform.
    motor.setMeshTranslate({1.f, 2.f, 3.f});
    motor.setMeshRotate({0.f, 90.f, 0.f});
    motor.setMeshScale({4.f, 4.f, 4.f});
    for (meshSceneGraph::meshObject* object : {motor.getWarpObject(), motor.getDisplayObject()}) {
        EXPECT_EQ(object->getMeshTranslate(), glm::vec3(1.f, 2.f, 3.f));
        EXPECT_EQ(object->getMeshRotate(), glm::vec3(0.f, 90.f, 0.f));
        EXPECT_EQ(object->getMeshScale(), glm::vec3(4.f));
        object->updateMeshTransform();
        // A rotation keeps distances, so every point must lie 4 (the scale) from the translate (1,
        // 2, 3).
        for (const glm::vec4& p : object->getTransformedPoints())
            ASSERT_NEAR(glm::length(glm::vec3(p) - glm::vec3(1.f, 2.f, 3.f)), 4.f, 1e-4f);
    }
}

// ---- Installation, factory, descriptor ---------------------------------------------------------

TEST(meshBoneUtil_warp, InstallMakesAKeyedSphereMotorAndAnnouncesIt)
{
    meshWarpMotorManager manager;
    vxtest::StdoutCapture out;
    meshWarpMotor* motor = install(manager, 12.f);
    // Installation prints the type and the generated name.
    EXPECT_TRUE(out.contains("Installing new motor of type: meshSphereWarpMotor with name: mesh_warp_1"));
    ASSERT_NE(dynamic_cast<meshSphereWarpMotor*>(motor), nullptr);
    EXPECT_EQ(motor->getTypeName(), "meshSphereWarpMotor");
    EXPECT_EQ(motor->getManager(), &manager);
    EXPECT_EQ(motor->getWarpObject()->getTriangleCount(), 20480);
    EXPECT_EQ(motor->getDisplayObject()->getTriangleCount(), 1280);

    const struct {
        const char* name;
        float value;
    } channels[] = {{"TranslateX", 0}, {"TranslateY", 0}, {"TranslateZ", 0}, {"RotateX", 0}, {"RotateY", 0},
                    {"RotateZ", 0},    {"ScaleX", 1},     {"ScaleY", 1},     {"ScaleZ", 1}};
    motor->resetAllToTime(12.f);
    motor->updateInterpolators();
    for (const auto& c : channels) {
        auto* track = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(c.name));
        ASSERT_NE(track, nullptr) << c.name;
        EXPECT_FLOAT_EQ(track->getValue(), c.value) << c.name;
    }
    EXPECT_EQ(motor->getScale(), glm::vec3(1.f));

    std::string error = "untouched";
    // An unknown type name still installs a motor, with no error text written. The new motor takes
    // the next name, mesh_warp_2.
    EXPECT_TRUE(meshBoneUtil::installWarpMotor(&manager, "anything", error, 0.f));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(manager.getMotors().back()->getName(), "mesh_warp_2");
    // A null manager makes installation fail.
    EXPECT_FALSE(meshBoneUtil::installWarpMotor(nullptr, "meshSphereWarpMotor", error, 0.f));
}

TEST(meshBoneUtil_warp, FactoryKnowsOnlyTheSphere)
{
    std::unique_ptr<meshWarpMotor> sphere = meshBoneUtil::createSphereWarpMotor("meshSphereWarpMotor");
    ASSERT_NE(dynamic_cast<meshSphereWarpMotor*>(sphere.get()), nullptr);
    // The factory does not build the sphere geometry; installation does, as the triangle counts
    // above show.
    EXPECT_TRUE(sphere->getWarpObject()->getPoints().empty());
    // Only the exact sphere type name is accepted, so the base type and an empty name both give
    // nullptr.
    EXPECT_EQ(meshBoneUtil::createSphereWarpMotor("meshWarpMotor"), nullptr);
    EXPECT_EQ(meshBoneUtil::createSphereWarpMotor(""), nullptr);
}

TEST(meshSphereWarpDataWorker, DescribesTheSphereAndNamesTheAttachedMotor)
{
    meshSphereWarpDataWorker worker;
    EXPECT_EQ(worker.getClassName(), "meshSphereWarpMotor");
    EXPECT_EQ(worker.getCategory(), "warpMotor");
    EXPECT_EQ(worker.getDisplayName(), "Sphere Warp Motor");
    EXPECT_EQ(worker.getDescription(), "Warps a set of mesh regions using a 3D Sphere");
    EXPECT_EQ(worker.getProperty("MOTOR_EDIT"), "YES");
    // The worker exposes no fields and refuses any setField.
    EXPECT_TRUE(worker.getFields().empty());
    EXPECT_FALSE(worker.setField(dataExchangeField(2, "x")));
    // The node name stays empty until a motor is attached.
    EXPECT_EQ(worker.getNodeName(), "");
    meshSphereWarpMotor motor;
    motor.setName("mesh_warp_4");
    ASSERT_TRUE(worker.attachNode(&motor));
    EXPECT_EQ(worker.getNodeName(), "mesh_warp_4");
}

// ---- JSON ---------------------------------------------------------------------------------------------

TEST(meshWarpMotorManager, SavesAndReadsBackEveryMotorMember)
{
    warptest::regionFixture a({{0, 0}, {1, 0}, {0, 1}}, "a", 7);
    meshWarpMotorManager manager;
    manager.setName("walk");
    // Installed at frame 2, this motor then gets extra keys, ids, scales and placement so that
    // every saved member carries a non-default value.
    meshWarpMotor* motor = install(manager, 2.f);
    motor->addRegion(a.get());
    motor->addAttachmentId(7);
    motor->addBackProjectionId(9);
    motor->setGlobalWarpScale({0.5f, 0.75f, 1.f});
    motor->setMeshTranslate({10.f, 20.f, 0.f});
    motor->setMeshRotate({0.f, 15.f, 0.f});
    motor->setMeshScale({40.f, 40.f, 40.f});
    keyTrack(motor, "RotateY", 20.f, 45.f);
    // An extra fixed track on top of the nine keyed channels makes the ten tracks checked after
    // reading.
    motor->setInterpolator("Extra", std::make_unique<fixedValueInterpolator>());
    install(manager);

    const std::string text = vxtest::saveNode(manager);
    const std::string member = vxtest::memberText(text);
    EXPECT_NE(member.find("\"name\":\"walk\",\"type\":\"meshWarpMotorManager\""), std::string::npos) << member;
    // Members are saved in this order, and mesh_warp_1 comes before mesh_warp_2 in the text.
    const size_t first = member.find("\"mesh_warp_1\":{\"name\":\"mesh_warp_1\",\"type\":\"meshSphereWarpMotor\","
                                     "\"region_ids\":[7],\"attachment_ids\":[7],\"global_warp_scale\":[0.5,0.75,1.0],"
                                     "\"back_projection_ids\":[9],\"interpolators\":{");
    EXPECT_NE(first, std::string::npos) << member;
    EXPECT_LT(first, member.find("\"mesh_warp_2\":"));
    EXPECT_NE(member.find("\"mesh_translate\":[10.0,20.0,0.0],\"mesh_rotate\":[0.0,15.0,0.0],"
                          "\"mesh_scale\":[40.0,40.0,40.0]}"),
              std::string::npos)
        << member;

    meshWarpMotorManager read;
    // Reading replaces the existing motor list, so this "stale" motor must not survive.
    read.addMotor(std::make_unique<meshSphereWarpMotor>())->setName("stale");
    readManager(text, read);
    ASSERT_EQ(read.getMotors().size(), 2u);
    meshWarpMotor* back = read.getMotors()[0].get();
    EXPECT_EQ(back->getName(), "mesh_warp_1");
    EXPECT_EQ(back->getManager(), &read);
    EXPECT_EQ(back->getRegionIds(), std::vector<int32_t>{7});
    // Only the region ids are read; region pointers stay empty until regions are added again.
    EXPECT_TRUE(back->getRegions().empty());
    EXPECT_EQ(back->getAttachmentIds(), std::vector<int32_t>{7});
    EXPECT_EQ(back->getBackProjectionIds(), std::vector<int32_t>{9});
    EXPECT_EQ(back->getGlobalWarpScale(), glm::vec3(0.5f, 0.75f, 1.f));
    EXPECT_EQ(back->getMeshTranslate(), glm::vec3(10.f, 20.f, 0.f));
    EXPECT_EQ(back->getMeshRotate(), glm::vec3(0.f, 15.f, 0.f));
    EXPECT_EQ(back->getMeshScale(), glm::vec3(40.f));
    // The read mesh scale is also pushed to the warp object, which is rebuilt at full size.
    EXPECT_EQ(back->getWarpObject()->getMeshScale(), glm::vec3(40.f));
    EXPECT_EQ(back->getWarpObject()->getTriangleCount(), 20480);
    EXPECT_EQ(back->getDisplayObject()->getTriangleCount(), 1280);
    EXPECT_EQ(back->getInterpolators().size(), 10u);
    back->resetAllToTime(20.f);
    back->updateInterpolators();
    // The RotateY key of 45 at frame 20 survives the round trip.
    EXPECT_NEAR(back->getRotate().y, 45.f, 1e-4f);
    EXPECT_EQ(read.getMotors()[1]->getName(), "mesh_warp_2");
}

TEST(meshWarpMotorManager, MissingOrMalformedScalesReadAsANewMotors)
{
    // Without the scales a motor must still warp: a zero mesh scale would
    // collapse the sphere and every bound frame into NaN displacements.
    const struct {
        const char* members;
    } cases[] = {
        {""},
        {",\"mesh_scale\":\"big\",\"global_warp_scale\":[1]"},
        {",\"mesh_scale\":[1,2],\"global_warp_scale\":{}"},
    };
    // Each case builds a manager document with one sphere motor on region id 11 and appends the
    // case's extra members.
    for (const auto& c : cases) {
        const std::string text = std::string("{\"node\":{\"name\":\"default\",\"type\":\"meshWarpMotorManager\","
                                             "\"motors\":{\"m\":{\"name\":\"m\",\"type\":\"meshSphereWarpMotor\","
                                             "\"region_ids\":[11]") +
                                 c.members + "}}}}";
        meshWarpMotorManager manager;
        vxtest::StdoutCapture out;
        readManager(text, manager);
        ASSERT_EQ(manager.getMotors().size(), 1u) << c.members;
        meshWarpMotor* motor = manager.getMotors()[0].get();
        // Missing, wrongly typed or wrong-length scales all read as 1, and the translate reads as
        // 0.
        EXPECT_EQ(motor->getMeshScale(), glm::vec3(1.f)) << c.members;
        EXPECT_EQ(motor->getGlobalWarpScale(), glm::vec3(1.f)) << c.members;
        EXPECT_EQ(motor->getMeshTranslate(), glm::vec3(0.f)) << c.members;
        EXPECT_EQ(motor->getWarpObject()->getMeshScale(), glm::vec3(1.f)) << c.members;
    }

    // And the motor so read warps to finite displacements.
    posedCharacter c(2, 6);
    meshWarpMotorManager manager;
    readManager("{\"node\":{\"motors\":{\"m\":{\"type\":\"meshSphereWarpMotor\",\"region_ids\":[10],"
                "\"mesh_translate\":[2.5,0.5,0]}}}}",
                manager);
    ASSERT_EQ(manager.getMotors().size(), 1u);
    // Region 0 is added by pointer, since reading gave only its id.
    manager.getMotors()[0]->addRegion(c.region(0));
    meshDeformMotorManager deform;
    meshDisplacementCacheManager cache;
    warptest::bakeClip(c, deform, manager, 0, 2, cache);
    for (const glm::vec2& d : c.region(0)->getPostDisplacements()) {
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
    }
}

TEST(meshWarpMotorManager, ReadingSkipsUnknownTypesAndOtherChannelKinds)
{
    const std::string text =
        "{\"node\":{\"motors\":{"
        "\"odd\":{\"type\":\"meshCubeWarpMotor\"},"
        "\"m\":{\"type\":\"meshSphereWarpMotor\",\"interpolators\":{"
        "\"RotateZ\":{\"times\":[0,1,2,3],\"values\":[5,5,5,5],\"type\":\"bezierPathSplineInterpolator\"},"
        "\"Noise\":{\"times\":[0],\"values\":[1],\"type\":\"randomInterpolator\"}}}}}}";
    meshWarpMotorManager manager;
    vxtest::StdoutCapture out;
    readManager(text, manager);
    // A motor of an unknown type is reported by its key and skipped.
    EXPECT_TRUE(out.contains("meshWarpMotorManager::dataReadBack() - Warning, skipping odd"));
    ASSERT_EQ(manager.getMotors().size(), 1u);
    EXPECT_EQ(manager.getMotors()[0]->getName(), "m");
    EXPECT_NE(manager.getMotors()[0]->getInterpolator("RotateZ"), nullptr);
    // The bezier channel is read, while a channel of another interpolator type is dropped.
    EXPECT_EQ(manager.getMotors()[0]->getInterpolator("Noise"), nullptr);

    // "motors" of the wrong kind empties the manager; no "motors" keeps it.
    readManager("{\"node\":{\"name\":\"x\"}}", manager);
    EXPECT_EQ(manager.getMotors().size(), 1u);
    readManager("{\"node\":{\"motors\":[1,2]}}", manager);
    EXPECT_TRUE(manager.getMotors().empty());
}

// ---- Passes ---------------------------------------------------------------------------------------------

TEST_F(warpBake, UnwarpedRegionGetsDeformedMinusSkinned)
{
    installWave(deform, c, 2);
    installTurningSphere(warp)->addRegion(c.region(1));
    bake(0, 8);

    const auto* entry = warp.findCacheEntry("region2");
    ASSERT_NE(entry, nullptr);
    // Frames 0 to 8 give nine cached frames. floatCount 36 is 12 points at 3 floats each, as the
    // 3*i indexing below shows.
    ASSERT_EQ(entry->deformedFrames.size(), 9u);
    EXPECT_EQ(entry->floatCount, 36);
    for (int frame = 0; frame <= 8; ++frame) {
        // Record 2 of each frame belongs to region2, the third region.
        const auto& record = cache.getCacheTable()[frame][2];
        ASSERT_EQ(record.name, "region2");
        EXPECT_TRUE(record.local_displacements.empty());
        ASSERT_EQ(record.post_displacements.size(), 12u);
        // Each post displacement is the deformed x and y minus the skinned x and y of the same
        // point; the third float is not used.
        for (int i = 0; i < 12; ++i) {
            EXPECT_FLOAT_EQ(record.post_displacements[i].x,
                            entry->deformedFrames[frame][3 * i] - entry->skinnedFrames[frame][3 * i]);
            EXPECT_FLOAT_EQ(record.post_displacements[i].y,
                            entry->deformedFrames[frame][3 * i + 1] - entry->skinnedFrames[frame][3 * i + 1]);
        }
        // The wave's motion must reach every frame, not just a zero difference.
        EXPECT_GT(largest(record.post_displacements), 0.1f) << frame;
    }
    // The written-back region carries its motion as post displacements, with local displacements
    // switched off.
    EXPECT_FALSE(c.region(2)->getUseLocalDisplacements());
    EXPECT_TRUE(c.region(2)->getUsePostDisplacements());

    // Past the cached frames the write-back holds the last one; before the
    // range it reads the first.
    const std::vector<glm::vec2> last = cache.getCacheTable()[8][2].post_displacements;
    const std::vector<glm::vec2> firstFrame = cache.getCacheTable()[0][2].post_displacements;
    // The arguments here read as first cached frame, last cached frame and frame to show. Frame 40
    // lies past 8, and frame 3 lies before 10.
    warp.restoreUnwarpedRegions(0, 8, 40);
    EXPECT_EQ(c.region(2)->getPostDisplacements(), last);
    warp.restoreUnwarpedRegions(10, 18, 3);
    EXPECT_EQ(c.region(2)->getPostDisplacements(), firstFrame);
}

TEST_F(warpBake, ListedRegionIsCarriedByItsMotorNotWrittenBack)
{
    meshWarpMotor* motor = installTurningSphere(warp);
    motor->addRegion(c.region(1));
    motor->addAttachmentId(c.region(1)->getTagId());
    // Keying RotateY to 0 at frame 10 cancels the 30-degree turn, so only the translation acts.
    keyTrack(motor, "RotateY", 10.f, 0.f);
    keyTrack(motor, "TranslateX", 10.f, 2.f);
    bake(0, 10);

    // Attached and only translated, the region moves by exactly the track:
    // 2 at frame 10, where a write-back would give no displacement at all.
    const auto& record = cache.getCacheTable()[10][1];
    ASSERT_EQ(record.name, "region1");
    ASSERT_EQ(record.post_displacements.size(), 12u);
    for (const glm::vec2& d : record.post_displacements) {
        EXPECT_NEAR(d.x, 2.f, 1e-3f);
        EXPECT_NEAR(d.y, 0.f, 1e-3f);
    }
    // The unwarped list keeps the regions no motor lists, in map order.
    EXPECT_EQ(warp.getUnwarpedRegions(), (std::vector<meshRenderRegion*>{c.region(0), c.region(2)}));
    EXPECT_FALSE(c.region(1)->getUseLocalDisplacements());
}

TEST(meshWarpMotorManager, FrameCounterPastTheCacheReadsTheLastFrame)
{
    posedCharacter c(1, 8);
    meshWarpMotorManager warp;
    meshWarpMotor* motor = install(warp);
    motor->addRegion(c.region(0));
    motor->addAttachmentId(10);
    // Fast weights are set up on each region before it is posed and cached.
    for (meshRenderRegion* r : c.regions())
        r->initFastWeights(c.composition.getBonesMap());
    // Poses at frames 0, 10 and 20 are cached as frame indices 0, 1 and 2.
    for (int k = 0; k < 3; ++k) {
        c.poseAt(10 * k);
        warp.cacheRegionPoints(c.composition.getRegionsMap(), k);
    }
    // A repeated index overwrites its frame; a gap appends one frame.
    warp.cacheRegionPoints(c.composition.getRegionsMap(), 2);
    EXPECT_EQ(warp.findCacheEntry("region0")->deformedFrames.size(), 3u);

    warp.resetMotorsToTime(0.f);
    std::vector<std::vector<glm::vec2>> posts;
    // Five steps over three cached frames: the fourth and fifth steps must show frame 2 again.
    for (int f = 0; f < 5; ++f) {
        warp.step();
        posts.push_back(c.region(0)->getPostDisplacements());
    }
    EXPECT_EQ(motor->getFrameCounter(), 5);
    EXPECT_EQ(posts[3], posts[2]);
    EXPECT_EQ(posts[4], posts[2]);
    // After stepping, the motor is no longer dirty.
    EXPECT_FALSE(motor->isDirty());

    // Index 9 lies past the end, so one frame is appended, making four.
    warp.cacheRegionPoints(c.composition.getRegionsMap(), 9);
    EXPECT_EQ(warp.findCacheEntry("region0")->deformedFrames.size(), 4u);
}

TEST(meshWarpMotor, OnlyTheSphereRebindsOncePerReset)
{
    posedCharacter c(1, 6);
    meshWarpMotorManager warp;
    meshWarpMotor* sphere = install(warp);
    auto* plain = warp.addMotor(std::make_unique<meshWarpMotor>());
    for (meshWarpMotor* m : {sphere, plain})
        m->addRegion(c.region(0));
    c.region(0)->initFastWeights(c.composition.getBonesMap());
    c.poseAt(0);
    warp.cacheRegionPoints(c.composition.getRegionsMap(), 0);

    warp.resetMotorsToTime(0.f);
    // A reset marks the motor dirty and rewinds its frame counter to 0.
    EXPECT_TRUE(sphere->isDirty());
    EXPECT_EQ(sphere->getFrameCounter(), 0);
    warp.step();
    // The step rebinds only the sphere, so the plain motor stays dirty.
    EXPECT_FALSE(sphere->isDirty());
    EXPECT_TRUE(plain->isDirty());
    // Each motor has one bind for its one region.
    EXPECT_EQ(sphere->getBinds().size(), 1u);
    // The plain motor's object has no geometry: its bind points at triangle
    // 0 of nothing and leaves the points unchanged.
    EXPECT_EQ(plain->getBinds().size(), 1u);
}

TEST_F(warpBake, DisabledManagerKeepsTheFirstPassResult)
{
    installWave(deform, c, 0);
    installTurningSphere(warp)->addRegion(c.region(0));
    // The warp manager is switched off, so the bake only runs the deform pass.
    warp.setEnabled(false);
    bake(0, 6);

    // The region stays as the last first-pass frame left it: the wave's
    // local displacements, no post displacements.
    EXPECT_TRUE(c.region(0)->getUseLocalDisplacements());
    EXPECT_FALSE(c.region(0)->getUsePostDisplacements());
    const std::vector<glm::vec2> wave = c.region(0)->getLocalDisplacements();
    EXPECT_GT(largest(wave), 0.1f);
    // Every frame's record carries the same wave displacements and no post displacements.
    for (int frame = 0; frame <= 6; ++frame) {
        EXPECT_EQ(cache.getCacheTable()[frame][0].local_displacements, wave) << frame;
        EXPECT_TRUE(cache.getCacheTable()[frame][0].post_displacements.empty()) << frame;
    }
}

TEST_F(warpBake, StepWithoutCachedFramesLeavesTheRegions)
{
    installWave(deform, c, 0);
    installTurningSphere(warp)->addRegion(c.region(0));
    bake(0, 4);

    // The view clears the cache; stepping with the binds of the last bake,
    // and again after a reset that rebinds, touches nothing.
    warp.clearRegionPointCache();
    EXPECT_TRUE(warp.getRegionPointCache().empty());
    const regionState before0 = stateOf(c.region(0)), before1 = stateOf(c.region(1));
    warp.step();
    warp.restoreUnwarpedRegions(0, 4, 2);
    EXPECT_TRUE(stateOf(c.region(0)) == before0);
    EXPECT_TRUE(stateOf(c.region(1)) == before1);

    warp.resetMotorsToTime(0.f);
    deform.step();
    const regionState firstPass0 = stateOf(c.region(0)), firstPass1 = stateOf(c.region(1));
    warp.step();
    warp.restoreUnwarpedRegions(0, 4, 2);
    // A reset with an empty point cache leaves the motor with no binds.
    EXPECT_TRUE(warp.getMotors()[0]->getBinds().empty());
    EXPECT_TRUE(stateOf(c.region(0)) == firstPass0);
    EXPECT_TRUE(stateOf(c.region(1)) == firstPass1);
}

TEST_F(warpBake, SecondBakeEqualsTheFirstWithAFlapLikeMotorAndAWarpMotor)
{
    installWave(deform, c, 0);  // warped
    installWave(deform, c, 2);  // written back
    meshWarpMotor* motor = installTurningSphere(warp);
    motor->addRegion(c.region(0));
    motor->addRegion(c.region(1));

    meshDisplacementCacheManager first, second;
    warptest::bakeClip(c, deform, warp, 0, 12, first);
    // The second bake starts from whatever the first left on the regions and managers, yet must
    // give identical caches.
    warptest::bakeClip(c, deform, warp, 0, 12, second);
    expectSameCaches(first, second);

    // The wave reached both bakes: the written-back region carries it.
    EXPECT_GT(largest(second.getCacheTable()[12][2].post_displacements), 0.1f);

    // With the warp motor gone, the next bake records the wave as local
    // displacements again.
    std::unique_ptr<meshWarpMotor> removed = warp.removeMotor(motor);
    meshDisplacementCacheManager unwarped;
    warptest::bakeClip(c, deform, warp, 0, 12, unwarped);
    EXPECT_TRUE(c.region(0)->getUseLocalDisplacements());
    EXPECT_FALSE(c.region(0)->getUsePostDisplacements());
    EXPECT_GT(largest(unwarped.getCacheTable()[12][0].local_displacements), 0.1f);
    EXPECT_TRUE(unwarped.getCacheTable()[12][0].post_displacements.empty());
}

TEST_F(warpBake, DeformMotorInstalledBetweenBakesKeepsItsSwitch)
{
    installTurningSphere(warp)->addRegion(c.region(0));
    bake(0, 6);
    // Region 2 is unwarped, so after the first bake it uses post displacements only.
    EXPECT_TRUE(c.region(2)->getUsePostDisplacements());
    EXPECT_TRUE(cache.getCacheTable()[6][2].local_displacements.empty());

    // The wave switches region 2 to local displacements; the next bake must
    // not put back the switches the region had before the first bake.
    installWave(deform, c, 2);
    bake(0, 6);
    // The wave installed after the first bake must still reach region 2 through write-back.
    EXPECT_GT(largest(cache.getCacheTable()[6][2].post_displacements), 0.1f);
}

TEST(meshWarpMotorManager, ResetRewindsTheTracksAndStepInterpolatorsAdvancesThem)
{
    meshWarpMotorManager warp;
    meshWarpMotor* motor = install(warp);
    // Keys 10 at frame 10 and 0 at frame 0 make TranslateX ramp from 0 to 10.
    keyTrack(motor, "TranslateX", 10.f, 10.f);
    keyTrack(motor, "TranslateX", 0.f, 0.f);
    warp.resetMotorsToTime(0.f);
    // Advancing by zero frames leaves the tracks at frame 0.
    warp.stepInterpolators(0);
    EXPECT_EQ(motor->getTranslate().x, 0.f);
    // Eleven frames, 0 to 10, leave the track at its key value of 10.
    warp.stepInterpolators(11);  // frames 0 .. 10
    EXPECT_NEAR(motor->getTranslate().x, 10.f, 1e-4f);
    // stepInterpolators only advances the tracks and does not count frames.
    EXPECT_EQ(motor->getFrameCounter(), 0);  // no run

    warp.resetMotorsToTime(0.f);
    // After a second reset, one frame shows frame 0 again, and the motor stays dirty because
    // nothing has rebound it.
    warp.stepInterpolators(1);
    EXPECT_NEAR(motor->getTranslate().x, 0.f, 1e-4f);
    EXPECT_TRUE(motor->isDirty());
}
