/*
 * Tests an instance against a point, rectangle, line, ellipse or another instance, going from
 * cheap checks to costly ones. A shape test brings the box up to date, rejects by box and by
 * deletion flags, requires a mask sprite with frames, checks the turned rectangle where the sprite
 * has one, and only then asks the skeleton or the mask itself. Collision_Instance follows the same
 * path for a pair but hands skeletons without their own mask to Collision_SkeletonInstance.
 * Integer mode sets the margins, since boxes are inclusive there and exclusive otherwise. A test
 * can write to its instances by refreshing their boxes.
 */
#include "Files/Object/Instance_Collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Collision/Collision_Round.h"
#include "Files/Collision/Collision_Sprite.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Sprite/Sprite.h"
#include "Lumbrix/Options.h"

namespace {

constexpr float kPi = 3.1415927f;
// Such instances can still be reached through a pointer, so each test has to turn them away
// itself.
constexpr uint32_t kNeverCollides = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;

// The point, line and ellipse margin; rectangles and instances use 1 or 0.
float ThinMargin()
{
    // An inclusive right edge of 115 covers points below 116. Outside integer mode the tiny
    // negative margin keeps a point on the right or bottom edge out.
    return Collision_IntegerMode() ? 1.0f : -0.00001f;
}

float BoxMargin()
{
    return Collision_IntegerMode() ? 1.0f : 0.0f;
}

SkeletonPose PoseOf(CInstance* instance)
{
    return {instance->GetImageIndex(), instance->x,           instance->y,
            instance->imageXScale,     instance->imageYScale, instance->imageAngle};
}

void RefreshBox(CInstance* instance)
{
    // Passing true keeps the collision tree in step with a box recomputed in the middle of a test.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
}

// The skeleton's box, else the mask's when out of date; the skeleton state.
SkeletonInstance* Prologue(CInstance* instance)
{
    // The order matters: success here clears the dirty bit, so RefreshBox then does nothing and
    // the mask's box cannot replace the skeleton's.
    Instance_UpdateSkeletonBox(instance);
    RefreshBox(instance);
    return instance->skeletonInstance;
}

// Rejects a shape lying wholly beyond one edge of the instance's box. The
// tests are written so that a box or a shape with a NaN lies outside.
bool OutsideBox(const CInstance* i, float minX, float minY, float maxX, float maxY, float m)
{
    return !(minX < i->bboxRight + m && i->bboxLeft <= maxX && minY < i->bboxBottom + m && i->bboxTop <= maxY);
}

// Two instances' boxes overlap, with the right and bottom margins given; a
// box with a NaN overlaps nothing.
bool BoxesOverlap(const CInstance* a, const CInstance* b, float m, float mOther)
{
    // m extends a and mOther extends b; swapping the instances means swapping the margins too.
    return b->bboxLeft < a->bboxRight + m && a->bboxLeft < b->bboxRight + mOther && b->bboxTop < a->bboxBottom + m &&
        a->bboxTop < b->bboxBottom + mOther;
}

// A usable mask sprite: it exists and has frames.
bool MaskSprite(const CInstance* instance, CollisionMaskSprite* sprite)
{
    return CollisionSprite_OfInstance(instance, sprite) && sprite->frames > 0;
}

// The overlap must survive rounding outside integer mode.
bool SurvivesRounding(float left, float top, float right, float bottom)
{
    // Halves go up here, unlike the half-to-even rounding of the boxes. An overlap from 10.6 to
    // 11.4 rounds to 11 on both sides and is dropped, while 10.4 to 10.6 gives 10 and 11 and
    // counts.
    auto round = [](float v) { return std::floor(v + 0.5f); };
    return round(left) != round(right) && round(top) != round(bottom);
}

OrientedBox RectangleBox(float x1, float y1, float x2, float y2)
{
    return OrientedBox{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}};
}

}  // namespace

// Takes the box from the skeleton whether or not the stored one is dirty. On false the box and
// flags are untouched, so the caller can fall back on the mask.
bool Instance_UpdateSkeletonBox(CInstance* instance)
{
    SkeletonInstance* skeleton = instance->GetSkeleton();
    if (!skeleton)
        return false;
    const SkeletonOwnerScope owner(instance);
    int32_t box[4];
    if (!SkeletonInstance_GetBoundingBox(skeleton, box, PoseOf(instance)))
        return false;
    instance->bboxLeft = float(box[0]);
    instance->bboxTop = float(box[1]);
    instance->bboxRight = float(box[2]);
    instance->bboxBottom = float(box[3]);
    // The precise bit lets the rectangle, line and ellipse tests go on to the skeleton itself.
    instance->instanceFlags = (instance->instanceFlags & ~INSTANCE_FLAG_BBOX_DIRTY) | INSTANCE_FLAG_PRECISE;
    return true;
}

bool Collision_IntegerMode()
{
    return Option_Is(OPTION_COLLISION_SWITCH);
}

// Gives the corners in order around the box, starting at the local left and top. The angle is
// negated because y grows downwards, which agrees with Turned in the bounding box code. Both axes
// shift by half a pixel: with no rotation, x 100 and local left -8 give 91.5.
OrientedBox Instance_GetOrientedBox(const CInstance* instance, const CollisionMaskSprite& sprite)
{
    float left, top, right, bottom;
    CollisionSprite_LocalBox(sprite, instance->imageXScale, instance->imageYScale, &left, &top, &right, &bottom);
    const float theta = -instance->imageAngle * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float x0 = instance->x - 0.5f, y0 = instance->y - 0.5f;
    auto map = [&](float u, float v) { return CollisionPointF{x0 + c * u - s * v, y0 + s * u + c * v}; };
    return OrientedBox{{map(left, top), map(right, top), map(right, bottom), map(left, bottom)}};
}

bool CInstance::CollisionPoint(float px, float py, bool precise)
{
    SkeletonInstance* skeleton = Prologue(this);
    const float m = ThinMargin();
    // Written as a negated conjunction so that a NaN in the point or the box means no hit.
    if (!(px < bboxRight + m && bboxLeft <= px && py < bboxBottom + m && bboxTop <= py))
        return false;
    if (instanceFlags & kNeverCollides)
        return false;
    CollisionMaskSprite sprite;
    if (!MaskSprite(this, &sprite))
        return false;
    // The upright box of a turned rectangle has empty corners; this rejects points there even when
    // precision was not asked for.
    if (sprite.rotatedRect && !OrientedBox_ContainsPoint(Instance_GetOrientedBox(this, sprite), {px, py}))
        return false;
    if (precise && sprite.precise) {
        if (skeleton)
            return SkeletonInstance_CollidePoint(skeleton, PoseOf(this), px, py);
        return CollisionSprite_Point(sprite, this, Collision_RoundToInt(px), Collision_RoundToInt(py));
    }
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    SkeletonInstance* skeleton = Prologue(this);
    float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (OutsideBox(this, minX, minY, maxX, maxY, BoxMargin()))
        return false;
    if (instanceFlags & kNeverCollides)
        return false;
    CollisionMaskSprite sprite;
    if (!MaskSprite(this, &sprite))
        return false;
    if (sprite.rotatedRect &&
        !OrientedBox_Overlaps(Instance_GetOrientedBox(this, sprite), RectangleBox(x1, y1, x2, y2)))
        return false;
    const bool integerMode = Collision_IntegerMode();
    if (precise && (instanceFlags & INSTANCE_FLAG_PRECISE)) {
        if (integerMode) {
            // Rounded only after the box and turned-rectangle checks, which use the coordinates as
            // given.
            minX = Collision_RoundEven(minX);
            minY = Collision_RoundEven(minY);
            maxX = Collision_RoundEven(maxX);
            maxY = Collision_RoundEven(maxY);
        }
        if (skeleton)
            return SkeletonInstance_CollideRectangle(skeleton, PoseOf(this), minX, minY, maxX, maxY);
        return CollisionSprite_Rectangle(sprite, this, minX, minY, maxX, maxY);
    }
    // With inclusive whole-pixel edges the box check has already decided; otherwise the shared
    // area must still span a pixel. A rectangle ending at 10.3 against a box starting at 9.8
    // rounds to 10 on both sides and misses.
    if (integerMode)
        return true;
    return SurvivesRounding(std::max(minX, bboxLeft), std::max(minY, bboxTop), std::min(maxX, bboxRight),
                            std::min(maxY, bboxBottom));
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    SkeletonInstance* skeleton = Prologue(this);
    const float m = ThinMargin();
    if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), m))
        return false;
    if (instanceFlags & kNeverCollides)
        return false;
    // Ordering the ends by x lets the clipping below treat the first as left and the second as
    // right; y is swapped along to keep the same line.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Moves the left end onto the box edge. From (0, 0) to (10, 20) with bboxLeft 4, the start
    // becomes (4, 8). The divisor is not zero, since the box check ensured that x2 reaches
    // bboxLeft, which lies beyond x1.
    if (bboxLeft > x1) {
        y1 += (bboxLeft - x1) * (y2 - y1) / (x2 - x1);
        x1 = bboxLeft;
    }
    if (x2 > bboxRight + m) {
        y2 += (bboxRight + m - x2) * (y2 - y1) / (x2 - x1);
        x2 = bboxRight + m;
    }
    // Clipping can expose a miss the box check let through. The line from (0, 0) to (100, 100)
    // against a box spanning 60 to 90 across and 0 to 20 down starts at (60, 60) once clipped,
    // below the box.
    if (bboxTop > y1 && bboxTop > y2)
        return false;
    if (y1 >= bboxBottom + m && y2 >= bboxBottom + m)
        return false;
    CollisionMaskSprite sprite;
    if (!MaskSprite(this, &sprite))
        return false;
    if (sprite.rotatedRect && !OrientedBox_OverlapsSegment(Instance_GetOrientedBox(this, sprite), {x1, y1}, {x2, y2}))
        return false;
    if (precise && (instanceFlags & INSTANCE_FLAG_PRECISE)) {
        if (skeleton)
            return SkeletonInstance_CollideLine(skeleton, PoseOf(this), x1, y1, x2, y2);
        return CollisionSprite_Line(sprite, this, Collision_RoundToInt(x1), Collision_RoundToInt(y1),
                                    Collision_RoundToInt(x2), Collision_RoundToInt(y2));
    }
    return true;
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    SkeletonInstance* skeleton = Prologue(this);
    if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), ThinMargin()))
        return false;
    if (instanceFlags & kNeverCollides)
        return false;
    // An ellipse that rounds to no width or height is tested as a rectangle, which also keeps the
    // radii divided by below from being zero.
    if (Collision_RoundEven(x1) == Collision_RoundEven(x2) || Collision_RoundEven(y1) == Collision_RoundEven(y2))
        return CollisionRectangle(x1, y1, x2, y2, precise);
    const float l = Collision_RoundEven(std::min(x1, x2)), t = Collision_RoundEven(std::min(y1, y2));
    const float r = Collision_RoundEven(std::max(x1, x2)), b = Collision_RoundEven(std::max(y1, y2));
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // With the bounds already overlapping, a centre within the box's columns or rows means the
    // ellipse reaches the box.
    const bool centreAcross = (bboxLeft <= cx && cx <= bboxRight) || (bboxTop <= cy && cy <= bboxBottom);
    if (!centreAcross) {
        // Otherwise a corner is the nearest part of the box, so one corner must lie inside. For an
        // ellipse from (0, 0) to (20, 10), a box corner at (18, 9) gives 0.64 + 0.64, above 1 and
        // outside; (16, 8) gives 0.72 and is inside.
        const double ex = (double(l) + r) / 2, ey = (double(t) + b) / 2;
        const double rx = (double(r) - l) / 2, ry = (double(b) - t) / 2;
        auto sq = [](double v) { return v * v; };
        const double dxl = sq((bboxLeft - ex) / rx), dxr = sq((bboxRight - ex) / rx);
        const double dyt = sq((bboxTop - ey) / ry), dyb = sq((bboxBottom - ey) / ry);
        if (!(dxl + dyt <= 1 || dxl + dyb <= 1 || dxr + dyt <= 1 || dxr + dyb <= 1))
            return false;
    }
    CollisionMaskSprite sprite;
    if (!MaskSprite(this, &sprite))
        return false;
    // Uses the unrounded centre and radii, while the precise tests below get the rounded edges.
    if (sprite.rotatedRect &&
        !OrientedBox_OverlapsEllipse(Instance_GetOrientedBox(this, sprite), {cx, cy}, std::fabs(x2 - x1) / 2,
                                     std::fabs(y2 - y1) / 2))
        return false;
    if (precise && (instanceFlags & INSTANCE_FLAG_PRECISE)) {
        if (skeleton)
            return SkeletonInstance_CollideEllipse(skeleton, PoseOf(this), l, t, r, b);
        return CollisionSprite_Ellipse(sprite, this, l, t, r, b);
    }
    return true;
}

bool Collision_Instance(CInstance* a, CInstance* b, bool refreshBoxes)
{
    ProfilerScope section(PROFILE_COLLISION_INSTANCE);
    if (a == b || (a->instanceFlags & kNeverCollides) || (b->instanceFlags & kNeverCollides))
        return false;
    // A mask set on the instance overrides its skeleton. The skeleton's owner goes first in the
    // call, so the second case swaps the pair.
    if (a->maskIndex < 0 && a->GetSkeleton())
        return Collision_SkeletonInstance(a, b, true);
    if (b->maskIndex < 0 && b->GetSkeleton())
        return Collision_SkeletonInstance(b, a, true);
    // With refreshBoxes false the caller answers for both boxes being current; the skeleton route
    // above refreshes them regardless.
    if (refreshBoxes) {
        if (b->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            Compute_BoundingBox(b, true);
        if (a->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            Compute_BoundingBox(a, true);
    }
    const float m = BoxMargin();
    if (!BoxesOverlap(a, b, m, m))
        return false;
    CollisionMaskSprite sa, sb;
    if (!MaskSprite(a, &sa) || !MaskSprite(b, &sb))
        return false;
    // One turned rectangle is enough to compare both as oriented boxes, the upright one being
    // simply a box at angle 0.
    if ((sa.rotatedRect || sb.rotatedRect) &&
        !OrientedBox_Overlaps(Instance_GetOrientedBox(a, sa), Instance_GetOrientedBox(b, sb)))
        return false;
    const bool integerMode = Collision_IntegerMode();
    // A single precise mask suffices to send the pair to the mask comparison.
    if (sa.precise || sb.precise) {
        ProfilerScope precise(PROFILE_PRECISE_COLLISION);
        return CollisionSprite_Instances(sa, a, sb, b, integerMode);
    }
    if (integerMode)
        return true;
    return SurvivesRounding(std::max(a->bboxLeft, b->bboxLeft), std::max(a->bboxTop, b->bboxTop),
                            std::min(a->bboxRight, b->bboxRight), std::min(a->bboxBottom, b->bboxBottom));
}

// Expects a to be the instance with the skeleton. If a turns out to have none, overlapping boxes
// count as a hit.
bool Collision_SkeletonInstance(CInstance* a, CInstance* b, bool precise)
{
    Instance_UpdateSkeletonBox(a);
    Instance_UpdateSkeletonBox(b);
    RefreshBox(a);
    RefreshBox(b);
    // b gets a full 1 in either mode: with its right edge at 50, an a starting at 50.5 still
    // passes.
    if (!BoxesOverlap(a, b, ThinMargin(), 1.0f))
        return false;
    CollisionMaskSprite sa, sb;
    // Only b must have a usable mask sprite; sa is read further down only if its own lookup
    // succeeded.
    if (!MaskSprite(b, &sb))
        return false;
    if (!precise)
        return true;
    const bool aPrecise = CollisionSprite_OfInstance(a, &sa) && sa.precise;
    // With neither side precise, the overlap of the boxes is the answer.
    if (!aPrecise && !sb.precise)
        return true;
    SkeletonInstance* skeleton = a->skeletonInstance;
    if (!skeleton)
        return true;
    if (SkeletonInstance* other = b->skeletonInstance)
        return SkeletonInstance_CollideSkeleton(skeleton, PoseOf(a), other, PoseOf(b));
    const SpriteBox box = {b->bboxLeft, b->bboxTop, b->bboxRight, b->bboxBottom};
    // The frame is cut to a whole number, so image index 2.9 tests frame 2.
    return SkeletonInstance_CollideSprite(skeleton, PoseOf(a), sb.sprite, box, int32_t(b->GetImageIndex()), PoseOf(b));
}
