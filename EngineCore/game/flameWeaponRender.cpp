#include "EngineCore/game/flameWeaponRender.h"

#include "EngineCore/render/effectQuad.h"

void flameWeaponRender::render(const esMatrix& matrix)
{
    if (!program) {
        return;
    }
    program->buildIfNeeded();
    if (program->programId == 0) {
        return;
    }
    // The streams stay enabled for the subclass's draw.
    effectQuad::begin(program, matrix);
    effectQuad::bindTexture(program, "base_texture", 0, texture);
}
