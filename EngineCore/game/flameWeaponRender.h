#pragma once
// Sets up the GL state a flame weapon draws with: its program with the three
// vertex streams, the matrix, its texture on unit 0 and premultiplied
// blending. A game subclass submits the vertices.

#include "EngineCore/render/baseWeapon.h"

class shaderProgram;
class textureObject;

class flameWeaponRender : public baseWeaponRender {
public:
    // Neither the texture nor the context is owned.
    flameWeaponRender(void* contextIn, textureObject* textureIn, float sizeIn)
        : baseWeaponRender(contextIn), size(sizeIn), texture(textureIn)
    {
    }
    // No GL call at all until the game gives it a program that builds.
    void render(const esMatrix& matrix) override;
    // Not owned.
    void setProgram(shaderProgram* programIn) { program = programIn; }

    float size;
    shaderProgram* program = nullptr;
    textureObject* texture;
};
