#pragma once
// Process-wide values of the game runtime that the physics layer reads. They
// live here, below the game layer, so that the rigid-body world and the game
// share one copy.

// Time step of the rigid-body world and of the bodies it steps: 0.025 s. The
// world divides it by its sub-step count for each sub-step.
float getGameGlobalScale();

// The contact filter refuses every pair while this is false; game bodies clear
// it while they create their Box2D shapes. Starts true.
void setGameBodiesReady(bool ready);
bool getGameBodiesReady();

// Frame time used by the render effects and the game layer when they launch
// particles: 0.05 s unless replaced. Kept apart from getGameGlobalScale because
// each group of callers was tuned against its own value.
float getPhysicsTimeStep();
void setPhysicsTimeStep(float dt);
