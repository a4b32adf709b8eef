// The sprite-frames track of a sprite's own sequence, as the layers' sprite
// elements place their image by it.
#pragma once

#include <cstdint>
#include <span>

class CSprite;

// A keyframe of the track: where it stands on the sequence's timeline and how long it lasts.
struct SpriteFrameKey {
    float frame;
    float length;
};

// The keyframes of the sprite-frames track that leads the sprite's own
// sequence; the sequence code installs it. Null answers that no sprite has
// a sequence of its own.
using SpriteFramesLookup = std::span<const SpriteFrameKey> (*)(const CSprite& sprite);
extern SpriteFramesLookup g_SpriteFramesLookup;

// Empty when the sprite has no sequence or its first track shows no frames.
std::span<const SpriteFrameKey> Sprite_OwnFramesTrack(const CSprite& sprite);
