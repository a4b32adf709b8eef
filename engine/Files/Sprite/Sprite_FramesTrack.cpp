/*
 * Answers keyframe queries through an installable lookup, with an empty span until one is set.
 */
#include "Files/Sprite/Sprite_FramesTrack.h"

SpriteFramesLookup g_SpriteFramesLookup = nullptr;

std::span<const SpriteFrameKey> Sprite_OwnFramesTrack(const CSprite& sprite)
{
    if (!g_SpriteFramesLookup)
        return {};
    return g_SpriteFramesLookup(sprite);
}
