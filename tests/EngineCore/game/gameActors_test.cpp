/*
 * Exercises the game actor pieces without a full game: the character table with its lazy
 * initialisation, user weapons and their pointer events, hit testing in the interaction manager,
 * and the GL setup of the flame weapon render. Characters and weapons are subclassed so they
 * record what they receive, and a physics link counts the body queries made through it. The
 * GL-free tests run without a context, while the weapon fixture provides one for the render
 * manager and the flame shader checks.
 */
#include "EngineCore/game/flameWeaponRender.h"
#include "EngineCore/game/gameCharacter.h"
#include "EngineCore/game/gameRenderHost.h"
#include "EngineCore/game/interactionManager.h"
#include "EngineCore/game/userWeapon.h"
#include "EngineCore/render/renderBasicEntity.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderPhysicsLink.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts its initialisations and hands back what each action received.
class countingCharacter : public gameCharacter {
public:
    countingCharacter(void* ownerIn, bool* deletedIn) : gameCharacter(ownerIn), deleted(deletedIn) {}
    // Reports destruction through the caller's flag so a test can see the owning manager deleted
    // the character.
    ~countingCharacter() override { *deleted = true; }
    void initialize() override
    {
        // Counts the call, then runs the base initialisation, which the test confirms sets
        // initialised.
        ++initialiseCount;
        gameCharacter::initialize();
    }
    void* actionWithValue(int action, int64_t a, int64_t b, void* pointer, float amount) override
    {
        // Every argument is converted to double so that one vector can compare ints, the 64-bit
        // values and floats; the pointer is returned unchanged to prove it passes through.
        received = {double(action), double(a), double(b), double(amount)};
        return pointer;
    }
    void* actionWithValues(int action, int64_t a, int64_t b, void* pointer, float x, float y, float z) override
    {
        received = {double(action), double(a), double(b), double(x), double(y), double(z)};
        return pointer;
    }
    void* actionWithArgument(int64_t argument) override
    {
        received = {double(argument)};
        // Answers this so the test can see the call reached this very character.
        return this;
    }

    bool* deleted;
    int initialiseCount = 0;
    std::vector<double> received;
};

TEST(gameCharacterManager, UnknownIdPrintsOnceAndAnswersNull)
{
    gameCharacterOwner owner;
    // Constructing the manager records it in the owner's characterManager.
    gameCharacterManager manager(nullptr, &owner);
    EXPECT_EQ(owner.characterManager, &manager);
    ASSERT_NE(manager.getTextureManager(), nullptr);
    vxtest::StdoutCapture out;
    // Id 7 is not in the table: each of the three calls prints one error line and returns null.
    EXPECT_EQ(manager.runActionWithValue(7, 1, 2, 3, &owner, 4.f), nullptr);
    EXPECT_EQ(manager.runActionWithValues(7, 1, 2, 3, &owner, 4.f, 5.f, 6.f), nullptr);
    EXPECT_EQ(manager.runActionWithArgument(7, 9), nullptr);
    EXPECT_EQ(out.text(), "ERROR! Game Character NOT FOUND in table!\n"
                          "ERROR! Game Character NOT FOUND in table!\n"
                          "ERROR! Game Character NOT FOUND in table!\n");
}

TEST(gameCharacterManager, FirstActionInitialisesAndArgumentsPassUnchanged)
{
    bool deleted = false;
    int marker = 0;
    {
        gameCharacterManager manager(nullptr, nullptr);
        auto character = std::make_unique<countingCharacter>(&manager, &deleted);
        countingCharacter* c = character.get();
        // Placed straight into the table under id 3; the first action through the manager runs
        // initialize, and later actions do not run it again.
        manager.characters[3] = std::move(character);

        // 1LL << 40 is 1099511627776, beyond 32 bits and exactly representable as a double, so it
        // checks that the value reaches the character without truncation.
        EXPECT_EQ(manager.runActionWithValue(3, 11, -5, 1LL << 40, &marker, 2.5f), &marker);
        EXPECT_EQ(c->initialiseCount, 1);
        EXPECT_EQ(c->received, (std::vector<double>{11, -5, double(1LL << 40), 2.5}));
        EXPECT_EQ(manager.runActionWithValues(3, 12, 1, 2, &marker, 0.5f, 1.5f, -3.f), &marker);
        EXPECT_EQ(c->received, (std::vector<double>{12, 1, 2, 0.5, 1.5, -3}));
        EXPECT_EQ(manager.runActionWithArgument(3, -77), c);
        EXPECT_EQ(c->received, (std::vector<double>{-77}));
        EXPECT_EQ(c->initialiseCount, 1);
        EXPECT_TRUE(c->initialised);

        gameCharacter plain(nullptr);
        // The base character answers null to actions it does not handle.
        EXPECT_EQ(plain.actionWithValue(1, 2, 3, &marker, 4.f), nullptr);
        EXPECT_EQ(plain.actionWithArgument(5), nullptr);
    }
    // Leaving the scope destroys the manager, which destroys the character it owned in its table.
    EXPECT_TRUE(deleted);
}

// Records every body query it answers.
class recordingLink : public renderPhysicsLink {
public:
    // The comma operator counts the query and then yields the fixed answer, which is why queries
    // is mutable inside these const methods.
    glm::vec2 getBodyCenter(const baseBody*) const override { return ++queries, glm::vec2(50.f); }
    glm::vec2 getBodyReferencePoint(const baseBody*) const override { return ++queries, glm::vec2(50.f); }
    float getBodyReferenceAngle(const baseBody*) const override { return ++queries, 1.f; }
    mutable int queries = 0;
};

TEST(userWeapon, StartsInactiveOffScreenAndNeverQueriesAMissingOwner)
{
    // A weapon with no owner: position and angle come only from its offsets, the attached position
    // is zero, and the link is never asked about a body.
    userWeapon weapon(nullptr);
    EXPECT_EQ(weapon.getKind(), 6);
    // Target starts at (-1000, -1000), which an inactive weapon keeps even through pointer events.
    EXPECT_EQ(weapon.target, glm::vec2(-1000.f, -1000.f));
    EXPECT_EQ(weapon.size, glm::vec2(30.f, 30.f));
    EXPECT_FALSE(weapon.active);
    EXPECT_EQ(weapon.owner, nullptr);

    recordingLink link;
    weapon.physics = &link;
    weapon.offset = glm::vec2(3.f, 4.f);
    weapon.angleOffset = 0.25f;
    EXPECT_EQ(weapon.getPosition(), glm::vec2(3.f, 4.f));
    EXPECT_FLOAT_EQ(weapon.getAngle(), 0.25f);
    EXPECT_EQ(weapon.getAttachedPosition(), glm::vec2(0.f));
    EXPECT_EQ(link.queries, 0);
}

TEST(interactionManager, HitsFollowListOrderAndEachSearchReplacesTheLast)
{
    // An entity covering the unit square at its corner.
    class boxEntity : public renderBasicEntity {
    public:
        explicit boxEntity(glm::vec2 cornerIn) : renderBasicEntity(nullptr), corner(cornerIn) {}
        void draw() override {}
        int getBodyType() override { return 0; }
        bool containsPoint(const glm::vec2& p) override
        {
            // Edges are inclusive, so (0.75, 0.75) lies in both a, covering [0, 1], and b,
            // covering [0.5, 1.5].
            return p.x >= corner.x && p.x <= corner.x + 1.f && p.y >= corner.y && p.y <= corner.y + 1.f;
        }
        glm::vec2 corner;
    };
    boxEntity a(glm::vec2(0.f)), b(glm::vec2(0.5f)), far(glm::vec2(10.f));
    interactionManager manager;
    // b is added twice to show that duplicates are kept rather than merged.
    for (renderBasicEntity* e : {static_cast<renderBasicEntity*>(&b), static_cast<renderBasicEntity*>(&far),
                                 static_cast<renderBasicEntity*>(&a), static_cast<renderBasicEntity*>(&b)}) {
        manager.addObject(e);
    }
    manager.findObjectsAt(glm::vec2(0.75f));
    // Hits come back in list order with the duplicate b kept, and far is left out.
    EXPECT_EQ(manager.getHits(), (std::vector<renderBasicEntity*>{&b, &a, &b}));
    // Each search replaces the previous hits instead of adding to them.
    manager.findObjectsAt(glm::vec2(10.5f));
    EXPECT_EQ(manager.getHits(), (std::vector<renderBasicEntity*>{&far}));
    manager.findObjectsAt(glm::vec2(-5.f));
    EXPECT_TRUE(manager.getHits().empty());
    // Once the list is cleared, a point that hit three entries finds nothing.
    manager.clearObjects();
    manager.findObjectsAt(glm::vec2(0.75f));
    EXPECT_TRUE(manager.getHits().empty());
}

TEST(flameWeaponRender, WithoutAProgramItMakesNoGLCall)
{
    // No context is current here, and there is no program to look anything up in.
    textureObject texture;
    flameWeaponRender render(nullptr, &texture, 8.f);
    esMatrix identity{};
    // An all-zero matrix is enough here, since no program is set and render must not reach GL.
    render.render(identity);
    EXPECT_EQ(render.program, nullptr);
}

// Weapons that record the pointer events they receive.
class recordingWeapon : public userWeapon {
public:
    using userWeapon::userWeapon;
    // Records code and world point instead of acting on them.
    void handlePointerEvent(int code, const glm::vec2& point) override { events.push_back({code, point}); }
    struct event {
        int code;
        glm::vec2 point;
    };
    std::vector<event> events;
};

class renderHostOver : public gameRenderHost {
public:
    // Gives the weapon manager the render manager for coordinate conversion, with no program and
    // no textures.
    explicit renderHostOver(renderManager* managerIn) : manager(managerIn) {}
    renderManager* getRenderManager() override { return manager; }
    shaderProgram* getPlainProgram() override { return nullptr; }
    textureObject* getGameTexture(const std::string&, bool) override { return nullptr; }
    renderManager* manager;
};

class weaponGLTest : public vxtest::GLTest {};

TEST_F(weaponGLTest, OnlyActiveWeaponsReceivePointerEventsInWorldCoordinates)
{
    vxtest::StdoutCapture quiet;
    // The screen is 100 x 100 while the other two areas run from -50 to 150, so screenToWorld
    // moves points, and the assertion below makes sure a real conversion happens.
    renderManager renders(renderRect{0.f, 0.f, 100.f, 100.f}, renderRect{-50.f, -50.f, 150.f, 150.f},
                          renderRect{-50.f, -50.f, 150.f, 150.f});
    renderHostOver host(&renders);
    weaponManager manager(&host);
    // Both weapons are ownerless; only the second is switched on.
    manager.weapons.push_back(std::make_unique<recordingWeapon>(nullptr));
    manager.weapons.push_back(std::make_unique<recordingWeapon>(nullptr));
    auto* idle = static_cast<recordingWeapon*>(manager.weapons[0].get());
    auto* armed = static_cast<recordingWeapon*>(manager.weapons[1].get());
    armed->active = true;

    const glm::vec2 world = renders.screenToWorld(glm::vec2(25.f, 75.f));
    ASSERT_NE(world, glm::vec2(25.f, 75.f));
    // Press, then release, at the same screen point.
    manager.pointerEvent(true, 25.f, 75.f);
    manager.pointerEvent(false, 25.f, 75.f);
    EXPECT_FALSE(manager.pressed);

    EXPECT_TRUE(idle->events.empty());
    EXPECT_EQ(idle->target, glm::vec2(-1000.f, -1000.f));
    ASSERT_EQ(armed->events.size(), 2u);
    // The press arrives as code 100 and the release as 101.
    EXPECT_EQ(armed->events[0].code, 100);
    EXPECT_EQ(armed->events[1].code, 101);
    EXPECT_EQ(armed->events[0].point, world);
    // The active weapon's target becomes the converted world point, while the idle one keeps its
    // off-screen value.
    EXPECT_EQ(armed->target, world);
}

TEST_F(weaponGLTest, FlameRenderSetsUpProgramMatrixTextureAndBlending)
{
    // A minimal GLSL 1.20 program that declares the attribute and uniform names the flame render
    // looks up.
    shaderProgram program(R"(#version 120
attribute vec3 v_position;
attribute vec2 v_texCoord;
attribute vec4 v_color;
uniform mat4 v_mvpMatrix;
varying vec2 uv;
varying vec4 colour;
void main() { uv = v_texCoord; colour = v_color; gl_Position = v_mvpMatrix * vec4(v_position, 1.0); })",
                          R"(#version 120
uniform sampler2D base_texture;
varying vec2 uv;
varying vec4 colour;
void main() { gl_FragColor = colour * texture2D(base_texture, uv); })");
    const unsigned char pixel[4] = {255, 255, 255, 255};
    // A 1 x 1 white texture, enough to be bound and checked by id.
    textureObject texture(pixel, 1, 1, true);
    flameWeaponRender render(nullptr, &texture, 8.f);
    render.setProgram(&program);
    esMatrix matrix{};
    for (int i = 0; i < 4; ++i) {
        // Diagonal of 2 with a translation of 0.5 at m[3][0]; element 12 reads back as 0.5 only if
        // the matrix is uploaded without transposing.
        matrix.m[i][i] = 2.f;
    }
    matrix.m[3][0] = 0.5f;
    // The blend function is set to zero/zero first, so reading back one and one-minus-source-alpha
    // proves that render set it.
    glBlendFunc(GL_ZERO, GL_ZERO);
    render.render(matrix);

    GLint current = 0, boundTexture = 0, source = 0, destination = 0, sampler = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), program.programId);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    EXPECT_EQ(GLuint(boundTexture), texture.textureId);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    glGetUniformiv(program.programId, program.getUniformLocation("base_texture"), &sampler);
    // The sampler must point at texture unit 0.
    EXPECT_EQ(sampler, 0);
    float loaded[16] = {};
    glGetUniformfv(program.programId, program.getUniformLocation("v_mvpMatrix"), loaded);
    EXPECT_FLOAT_EQ(loaded[12], 0.5f);  // untransposed: the translation row stays last
    GLint enabled = 0;
    glGetVertexAttribiv(GLuint(program.getAttribLocation("v_color")), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // The colour attribute array must be enabled after render.
    EXPECT_EQ(enabled, GL_TRUE);
}

} // namespace
