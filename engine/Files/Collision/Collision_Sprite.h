// What the collision tests ask of an instance's mask sprite: whether it
// exists, its frames and flags, its local box, and the sprite's precise tests.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

struct CollisionMaskSprite {
    const CSprite* sprite;
    int32_t frames;
    bool precise;
    bool rotatedRect;
};

// The sprite of mask_index when that is 0 or more, else of sprite_index;
// false when there is none.
bool CollisionSprite_OfInstance(const CInstance* instance, CollisionMaskSprite* out);

// The local box relative to the origin under the instance's scales.
void CollisionSprite_LocalBox(const CollisionMaskSprite& sprite, float xscale, float yscale, float* left, float* top,
                              float* right, float* bottom);

// The precise tests on the mask of the frame image_index (truncated), the
// instance at its rounded position. Shapes come in room coordinates.
bool CollisionSprite_Point(const CollisionMaskSprite& sprite, const CInstance* instance, int32_t px, int32_t py);
bool CollisionSprite_Rectangle(const CollisionMaskSprite& sprite, const CInstance* instance, float left, float top,
                               float right, float bottom);
bool CollisionSprite_Ellipse(const CollisionMaskSprite& sprite, const CInstance* instance, float left, float top,
                             float right, float bottom);
bool CollisionSprite_Line(const CollisionMaskSprite& sprite, const CInstance* instance, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2);
// Two instances, each with its own mask sprite; integer mode samples the
// integer grid, otherwise pixel centres.
bool CollisionSprite_Instances(const CollisionMaskSprite& a, const CInstance* ia, const CollisionMaskSprite& b,
                               const CInstance* ib, bool integerMode);
