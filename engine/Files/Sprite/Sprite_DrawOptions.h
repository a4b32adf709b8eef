// Switches of the vector and skeleton sprite drawers: the vector sprites'
// anti-aliasing and its level, and the skeleton drawer's blend modes.
#pragma once

struct SpriteDrawOptions {
    bool vectorAntiAlias = true;
    float vectorAntiAliasLevel = 1.0f;
    bool skeletonBlendModes = false;
};
extern SpriteDrawOptions g_SpriteDrawOptions;

// The level is kept within 0..1.
void Sprite_SetVectorAntiAliasLevel(float level);
