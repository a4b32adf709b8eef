// What layer effects ask of the world above them: sprites by name and their
// textures, whether a draw event runs, and the active camera. The world
// installs them at start-up; until then there are no sprites, no draw event
// and no camera.
#pragma once

#include <cstdint>

struct EffectServices {
    // The sprite's index; -1 for none.
    int32_t (*findSprite)(const char* name);
    // True while the draw event proper (type 8, subtype 0) runs.
    bool (*inDrawEvent)();
    // The active camera's view x, y, width, height and angle; false without one.
    bool (*cameraView)(float area[5]);
    // The first frame's texture (a page index or a page entry, as
    // texture_set_stage takes it) and the sprite's size; false unless the
    // sprite exists and is of the bitmap kind.
    bool (*spriteTexture)(int32_t sprite, int64_t* texture, int32_t* width, int32_t* height);
};

extern EffectServices g_EffectServices;
