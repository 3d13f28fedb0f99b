#pragma once
// A game over the render tests' 64 x 64 manager, with a texture manager and
// the manager's textured colour program as the game's plain program.

#include "EngineCore/game/basicGame.h"
#include "EngineCore/render/textureManager.h"
#include "tests/EngineCore/render/renderTestSupport.h"

#include <memory>

class gameViewTest : public rendertest::renderManagerTest {
protected:
    void SetUp() override
    {
        rendertest::renderManagerTest::SetUp();
        textures = std::make_unique<textureManager>();
        game = std::make_unique<localGame>(manager.get(), nullptr, textures.get(), nullptr);
        basicGame::programList programs{};
        programs[basicGame::kPlainProgram] = program;
        game->setShaderPrograms(programs);
    }
    void TearDown() override
    {
        game.reset();
        textures.reset();
        rendertest::renderManagerTest::TearDown();
    }
    // Entities in the render manager that are not flagged for removal.
    size_t liveEntities() const
    {
        size_t n = 0;
        for (const auto& e : manager->getEntities())
            n += e->removeFlag ? 0 : 1;
        return n;
    }

    std::unique_ptr<textureManager> textures;
    std::unique_ptr<localGame> game;
};
