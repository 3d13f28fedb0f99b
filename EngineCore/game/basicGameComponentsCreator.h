#pragma once
// Creator functions for scene scripts. They act on the current game,
// category and components manager, which the components manager sets before
// each scene call; all of it is used from the thread that updates the game.
// Without a current game (or manager) they do nothing and return zero or
// null.

#include <glm/vec2.hpp>

#include <map>
#include <string>
#include <vector>

class basicGame;
class basicGameComponentsManager;
class renderMergeTransitionTextureEntity;

namespace basicGameComponentsCreator {

void setCurrentGame(basicGame* game);
void setCurrentCategory(const std::string& categoryName);
void setCurrentManager(basicGameComponentsManager* manager);
basicGame* getCurrentGame();
// "ui1" until set
const std::string& getCurrentCategory();
basicGameComponentsManager* getCurrentManager();

// Member name to value; kept between launches, so one fill serves many.
std::map<std::string, float>& particlesTable();
// The thirteen members in table order.
const std::vector<std::string>& particlesTableMembers();
// A name outside the thirteen is refused with the list of valid names.
void setParticlesTable(const std::string& member, float value);
// Launches the game's particle effect from the table with the named texture
// of the game. Nothing launches (after a printed line) when a member is
// unset or the texture does not exist.
void launchParticlesFromTable(const std::string& textureName);

void addEventTime(int tickCount);
basicGameComponentsManager* setEventTimesEnabled(int flag);
void addScissorBox(float minX, float minY, float maxX, float maxY);
// Appended unless the game already lists an equal name.
void addNameToGame(const std::string& name);
// Null (with a printed line) when the game has no texture of that name.
renderMergeTransitionTextureEntity* makeBanner(const std::string& textureName, float holdFrames, float scale,
                                               float offsetX, float offsetY);
float getScreenWidth();
float getScreenHeight();
float scaleByScreenWidth(float factor);
float scaleByScreenHeight(float factor);
float fitWidth(float pictureWidth, float pictureHeight);
float fitHeight(float pictureWidth, float pictureHeight);

} // namespace basicGameComponentsCreator
