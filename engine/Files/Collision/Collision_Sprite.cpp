/*
 * Translates an instance's fields into the arguments of the precise mask tests that CSprite
 * implements. CollisionSprite_OfInstance picks the sprite and has to succeed before the other
 * functions are called, since they use mask.sprite without a check. The instance's stored box goes
 * along with each precise test and is not recomputed here, so it must be current. The single-shape
 * tests round the instance's position, while the test of two instances passes it unrounded.
 */
#include "Files/Collision/Collision_Sprite.h"

#include <cmath>

#include "Files/Collision/Collision_Round.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

SpriteBox BoxOf(const CInstance* instance)
{
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

// Truncates toward zero, so 2.9 picks frame 2; wrapping to the frame count is not done here.
int32_t FrameOf(const CInstance* instance)
{
    return int32_t(instance->imageIndex);
}

}  // namespace

bool CollisionSprite_OfInstance(const CInstance* instance, CollisionMaskSprite* out)
{
    // Index 0 is a valid mask, so only a negative maskIndex falls back to the sprite. On failure
    // the output is left untouched.
    const CSprite* sprite = Sprite_Get(instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex);
    if (!sprite)
        return false;
    *out = {sprite, sprite->num_subimages, sprite->use_mask, sprite->rotated_rect};
    return true;
}

void CollisionSprite_LocalBox(const CollisionMaskSprite& mask, float xscale, float yscale, float* left, float* top,
                              float* right, float* bottom)
{
    const CSprite& s = *mask.sprite;
    // An enabled nine-slice gets its box from the sprite, given the scales, because the plain
    // multiplication below would stretch all parts alike.
    if (s.nineslice && s.nineslice->enabled) {
        SpriteBox box;
        s.GetScaledBBox(&box, xscale, yscale);
        *left = box.left;
        *top = box.top;
        *right = box.right;
        *bottom = box.bottom;
        return;
    }
    // The sprite's box edges are inclusive pixels, hence the 1 added on the far side. With edges 2
    // and 5, offset 4 and scale 2, left is (2 - 4) * 2 = -4 and right is (5 - 4 + 1) * 2 = 4. A
    // negative scale of -2 gives 4 and -4, so left can exceed right.
    const float loX = std::fmin(s.bbox_left, s.bbox_right), hiX = std::fmax(s.bbox_left, s.bbox_right);
    const float loY = std::fmin(s.bbox_top, s.bbox_bottom), hiY = std::fmax(s.bbox_top, s.bbox_bottom);
    *left = (loX - float(s.xoffset)) * xscale;
    *right = (hiX - float(s.xoffset) + 1.0f) * xscale;
    *top = (loY - float(s.yoffset)) * yscale;
    *bottom = (hiY - float(s.yoffset) + 1.0f) * yscale;
}

// Halves round to the even neighbour: an instance at x = 2.5 is tested at 2, one at 3.5 at 4.
bool CollisionSprite_Point(const CollisionMaskSprite& mask, const CInstance* i, int32_t px, int32_t py)
{
    return mask.sprite->CollisionPoint(FrameOf(i), BoxOf(i), Collision_RoundToInt(i->x), Collision_RoundToInt(i->y),
                                       i->imageXScale, i->imageYScale, i->imageAngle, px, py);
}

bool CollisionSprite_Rectangle(const CollisionMaskSprite& mask, const CInstance* i, float left, float top, float right,
                               float bottom)
{
    return mask.sprite->CollisionRectangle(FrameOf(i), BoxOf(i), Collision_RoundToInt(i->x), Collision_RoundToInt(i->y),
                                           i->imageXScale, i->imageYScale, i->imageAngle,
                                           SpriteBox{left, top, right, bottom});
}

bool CollisionSprite_Ellipse(const CollisionMaskSprite& mask, const CInstance* i, float left, float top, float right,
                             float bottom)
{
    return mask.sprite->CollisionEllipse(FrameOf(i), BoxOf(i), Collision_RoundToInt(i->x), Collision_RoundToInt(i->y),
                                         i->imageXScale, i->imageYScale, i->imageAngle,
                                         SpriteBox{left, top, right, bottom});
}

bool CollisionSprite_Line(const CollisionMaskSprite& mask, const CInstance* i, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2)
{
    return mask.sprite->CollisionLine(FrameOf(i), BoxOf(i), Collision_RoundToInt(i->x), Collision_RoundToInt(i->y),
                                      i->imageXScale, i->imageYScale, i->imageAngle, x1, y1, x2, y2);
}

// Each instance keeps its own frame, box, scales and angle; only the sampling differs between the
// two calls.
bool CollisionSprite_Instances(const CollisionMaskSprite& a, const CInstance* ia, const CollisionMaskSprite& b,
                               const CInstance* ib, bool integerMode)
{
    const SpriteBox boxA = BoxOf(ia), boxB = BoxOf(ib);
    if (integerMode)
        return a.sprite->CollisionSpriteInclusive(FrameOf(ia), boxA, ia->x, ia->y, ia->imageXScale, ia->imageYScale,
                                                  ia->imageAngle, b.sprite, FrameOf(ib), boxB, ib->x, ib->y,
                                                  ib->imageXScale, ib->imageYScale, ib->imageAngle);
    return a.sprite->CollisionSprite(FrameOf(ia), boxA, ia->x, ia->y, ia->imageXScale, ia->imageYScale, ia->imageAngle,
                                     b.sprite, FrameOf(ib), boxB, ib->x, ib->y, ib->imageXScale, ib->imageYScale,
                                     ib->imageAngle);
}
