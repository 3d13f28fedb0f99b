#pragma once
// The normal-map lighting record that the posed character, the textured quad
// and the free triangle mesh share, with the one rule that picks their draw.
// Nothing here is owned: the maps belong to the view's texture manager and
// the programs to its shader registry.

#include <glm/vec3.hpp>

class shaderProgram;
class textureObject;

enum class lightingPath {
    unlit,
    normalLit,  // base and normal map
    fullyLit,   // plus ambient and specular maps
};

struct lightingSettings {
    glm::vec3 lightPosition{0.f, 0.f, -1.f};   // "v_lightPos"
    glm::vec3 eyePosition{0.f, 0.f, -1.f};     // "v_eyePos"
    glm::vec3 specularColor{1.f, 1.f, 1.f};    // "p_specularColor"
    glm::vec3 ambientColor{0.f, 0.f, 0.f};     // "p_ambientColor"
    float ambientFactor = 0.f;                 // "p_ambient_factor"
    float specularPower = 20.f;                // "p_specularPower"
    float ambientTextureFactor = 1.f;          // "p_ambient_texture_factor"
    bool enabled = false;
    // The ambient and specular maps are in use.
    bool mapsEnabled = false;
    textureObject* normalTexture = nullptr;    // unit 1
    textureObject* ambientTexture = nullptr;   // unit 2
    textureObject* specularTexture = nullptr;  // unit 3
    shaderProgram* normalProgram = nullptr;
    shaderProgram* fullProgram = nullptr;

    // Unlit unless enabled with a normal program and a normal map; fully lit
    // only with every map and the full program, otherwise normal-lit.
    lightingPath choosePath() const;
};

// Sets the uniforms of the lit draws on the bound program and binds the maps
// of the path to units 1 to 3 (unit 0 is the caller's base texture).
void applyLightingUniforms(const lightingSettings& lighting, shaderProgram* program, lightingPath path);
