// Sprite against sprite: sample points over the overlap of the two
// instance boxes, each mapped into both frames. Pixel centres normally; the
// integer grid under the inclusive-bounding-box option.
#include <algorithm>
#include <cmath>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sprite/Sprite.h"

namespace {

constexpr float kSpriteCollisionSpritePi = 3.1415927f;

// Valid above -32768, as the engine's own fast floor.
int32_t FloorFast(float v)
{
    // The bias makes the sum positive, where truncation is floor: -2.5 becomes 32765.5, then
    // 32765, then -3. A plain cast would give -2.
    return int32_t(v + 32768.0f) - 32768;
}

int32_t CeilFast(float v)
{
    // Floor of the negated value, for inputs below 32768: 2.5 becomes 32765.5, then 32765, then 3,
    // while a whole 3 stays 3.
    return 32768 - int32_t(32768.0f - v);
}

bool IsRotated(float angle)
{
    // Measured in degrees, like the angle itself.
    return std::fabs(double(angle)) > g_MathEpsilon;
}

// One sprite's placement for the sample mapping.
struct FramePlacement {
    const CSprite* sprite;
    const uint8_t* bits;
    float x, y;
    // Reciprocals turn the per-sample division into a multiplication, and are also the distance in
    // frame pixels between neighbouring samples.
    float rxs, rys;  // reciprocal scales
    float sine, cosine;
    bool rotated;
    float left, top, right, bottom;  // limits in frame pixels, right and bottom exclusive
};

// Both scales must be nonzero and the sprite not null; CollisionSprite checks this before calling.
// The sine and cosine are filled in even when rotated is false, but are then not used.
FramePlacement PlaceFrame(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale,
                          float angle)
{
    FramePlacement p{};
    p.sprite = sprite;
    p.bits = sprite->GetMaskBits(frame);
    p.x = x;
    p.y = y;
    p.rxs = 1.0f / xscale;
    p.rys = 1.0f / yscale;
    p.rotated = IsRotated(angle);
    const float a = -angle * kSpriteCollisionSpritePi / 180.0f;
    p.sine = std::sin(a);
    p.cosine = std::cos(a);
    p.left = sprite->bbox_left;
    p.top = sprite->bbox_top;
    // The sprite's box includes its last pixel, so one is added for an exclusive limit: a
    // bbox_right of 15 accepts mapped positions up to but not including 16.
    p.right = sprite->bbox_right + 1.0f;
    p.bottom = sprite->bbox_bottom + 1.0f;
    // Mask bits exist only inside the frame, so the limits are cut to it. Without a mask the box
    // stands as it is, even where it is larger than the frame.
    if (sprite->use_mask) {
        p.left = std::max(0.0f, p.left);
        p.top = std::max(0.0f, p.top);
        p.right = std::min(float(sprite->width), p.right);
        p.bottom = std::min(float(sprite->height), p.bottom);
    }
    return p;
}

// A box reaching past the frame must not send the bit test outside the mask.
bool BitAt(const FramePlacement& p, float ax, float ay)
{
    // Without bits the box limits tested in PassesAt decide alone.
    if (!p.bits)
        return true;
    if (!(ax >= 0.0f && ay >= 0.0f && ax < float(p.sprite->width) && ay < float(p.sprite->height)))
        return false;
    return p.sprite->TestMaskBit(int32_t(ax), int32_t(ay), p.bits);
}

// The cheap limit test comes first, so that the mask is read only for samples inside the sprite's
// own box. NaN fails it as well.
bool PassesAt(const FramePlacement& p, float ax, float ay)
{
    if (!(p.left <= ax && ax < p.right && p.top <= ay && ay < p.bottom))
        return false;
    return BitAt(p, ax, ay);
}

// Undoes rotation, scale and offset in that order. No half pixel is added here because the samples
// are already pixel centres.
void MapRotated(const FramePlacement& p, float px, float py, float* ax, float* ay)
{
    const float dx = px - p.x;
    const float dy = py - p.y;
    *ax = (dy * p.sine + dx * p.cosine) * p.rxs + float(p.sprite->xoffset);
    *ay = (dy * p.cosine - dx * p.sine) * p.rys + float(p.sprite->yoffset);
}

// Both ends are included, unlike the exclusive ends of the pixel centre loops.
struct OverlapSpan {
    int32_t first, last;
};

// The integer grid's mapping of one sprite.
struct GridPlacement {
    const CSprite* sprite;
    const uint8_t* bits;
    float x, y;  // shifted by one where the scale is negative
    // The rounded position, used only when neither sprite is scaled or rotated.
    int32_t xr, yr;
    float rxs, rys;
    float sine, cosine;
};

GridPlacement PlaceOnGrid(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale,
                          float angle)
{
    GridPlacement p{};
    p.sprite = sprite;
    p.bits = sprite->GetMaskBits(frame);
    p.rxs = 1.0f / xscale;
    p.rys = 1.0f / yscale;
    // Keeps a mirrored sprite on the pixels before its position. With x = 10, scale -1 and no
    // offset, p.x is 9, so column 9 shows frame column 0 and column 8 shows frame column 1.
    p.x = p.rxs < 0.0f ? x - 1.0f : x;
    p.y = p.rys < 0.0f ? y - 1.0f : y;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    p.xr = int32_t(std::nearbyint(x));
    p.yr = int32_t(std::nearbyint(y));
    const float a = -angle * kSpriteCollisionSpritePi / 180.0f;
    p.sine = std::sin(a);
    p.cosine = std::cos(a);
    return p;
}

bool GridSolid(const GridPlacement& p, int32_t column, int32_t row)
{
    if (column < 0 || column >= p.sprite->width || row < 0 || row >= p.sprite->height)
        return false;
    return p.sprite->TestMaskBit(column, row, p.bits);
}

// Mode 0 is a pure integer shift, mode 1 adds scale, and mode 2 adds rotation. The caller picks
// one mode for both sprites.
bool GridPasses(const GridPlacement& p, int32_t i, int32_t j, int mode)
{
    // With xr = 10 and an xoffset of 4, room column 12 is frame column 6.
    if (mode == 0)
        return GridSolid(p, i - p.xr + p.sprite->xoffset, j - p.yr + p.sprite->yoffset);
    const float dx = float(i) - p.x;
    const float dy = float(j) - p.y;
    if (mode == 1) {
        const float fx = dx * p.rxs + float(p.sprite->xoffset);
        const float fy = dy * p.rys + float(p.sprite->yoffset);
        // Truncation toward zero: (-1, 0) is column 0.
        if (!(fx > -1.0f && fx < float(p.sprite->width) && fy > -1.0f && fy < float(p.sprite->height)))
            return false;
        // The range test above comes before the conversion because casting a float beyond the
        // integer range is undefined.
        return GridSolid(p, int32_t(fx), int32_t(fy));
    }
    const float ax = (dy * p.sine + dx * p.cosine) * p.rxs + float(p.sprite->xoffset);
    const float ay = (dy * p.cosine - dx * p.sine) * p.rys + float(p.sprite->yoffset);
    // Here the lower limit is 0, so a position between -1 and 0 misses, while mode 1 counts it as
    // pixel 0.
    if (!(ax >= 0.0f && ax < float(p.sprite->width) && ay >= 0.0f && ay < float(p.sprite->height)))
        return false;
    return p.sprite->TestMaskBit(int32_t(ax), int32_t(ay), p.bits);
}

// Compared with a tolerance. A mirrored scale of -1 is not unit and so takes the scaled mapping.
bool UnitScale(float scale)
{
    const float low = float(1.0 - g_MathEpsilon);
    const float high = float(1.0 + g_MathEpsilon);
    return scale >= low && scale <= high;
}

}  // namespace

bool CSprite::CollisionSprite(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                              float angle, const CSprite* other, int32_t otherFrame, const SpriteBox& otherBox,
                              float otherX, float otherY, float otherXscale, float otherYscale, float otherAngle) const
{
    // A zero scale has no reciprocal, so it is turned away before PlaceFrame divides by it.
    if (!other || xscale == 0.0f || yscale == 0.0f || otherXscale == 0.0f || otherYscale == 0.0f)
        return false;
    const FramePlacement a = PlaceFrame(this, frame, x, y, xscale, yscale, angle);
    const FramePlacement b = PlaceFrame(other, otherFrame, otherX, otherY, otherXscale, otherYscale, otherAngle);
    // Samples sit at pixel centres. An overlap from 10.3 to 14.2 starts at 10.5 and ends before
    // 15, giving five samples, 10.5 to 14.5. Some may lie just outside the exact overlap; PassesAt
    // decides for each.
    const float startX = float(FloorFast(std::max(box.left, otherBox.left))) + 0.5f;
    const float endX = float(CeilFast(std::min(box.right, otherBox.right)));
    const float startY = float(FloorFast(std::max(box.top, otherBox.top))) + 0.5f;
    const float endY = float(CeilFast(std::min(box.bottom, otherBox.bottom)));
    // Without rotation a row of samples stays a row in both frames, so ay and by are fixed per row
    // and ax and bx advance by the reciprocal scale.
    if (!a.rotated && !b.rotated) {
        for (float sy = startY; sy < endY; sy += 1.0f) {
            const float ay = (sy - a.y) * a.rys + float(yoffset);
            const float by = (sy - b.y) * b.rys + float(other->yoffset);
            float ax = (startX - a.x) * a.rxs + float(xoffset);
            float bx = (startX - b.x) * b.rxs + float(other->xoffset);
            for (float sx = startX; sx < endX; sx += 1.0f, ax += a.rxs, bx += b.rxs) {
                if (PassesAt(a, ax, ay) && PassesAt(b, bx, by))
                    return true;
            }
        }
        return false;
    }
    // At least one sprite is rotated, so each sample is mapped afresh, and the second sprite is
    // mapped only where the first one is solid.
    for (float sy = startY; sy < endY; sy += 1.0f) {
        for (float sx = startX; sx < endX; sx += 1.0f) {
            float ax, ay, bx, by;
            if (a.rotated)
                MapRotated(a, sx, sy, &ax, &ay);
            else
                ax = (sx - a.x) * a.rxs + float(xoffset), ay = (sy - a.y) * a.rys + float(yoffset);
            if (!PassesAt(a, ax, ay))
                continue;
            if (b.rotated)
                MapRotated(b, sx, sy, &bx, &by);
            else
                bx = (sx - b.x) * b.rxs + float(other->xoffset), by = (sy - b.y) * b.rys + float(other->yoffset);
            if (PassesAt(b, bx, by))
                return true;
        }
    }
    return false;
}

bool CSprite::CollisionSpriteInclusive(int32_t frame, const SpriteBox& box, float x, float y, float xscale,
                                       float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                       const SpriteBox& otherBox, float otherX, float otherY, float otherXscale,
                                       float otherYscale, float otherAngle) const
{
    if (!other || num_subimages <= 0 || other->num_subimages <= 0 || xscale == 0.0f || yscale == 0.0f ||
        otherXscale == 0.0f || otherYscale == 0.0f)
        return false;
    // Both ends count: boxes 0 to 15 and 15 to 30 share column 15, which is tested.
    const OverlapSpan columns{int32_t(std::max(box.left, otherBox.left)), int32_t(std::min(box.right, otherBox.right))};
    const OverlapSpan rows{int32_t(std::max(box.top, otherBox.top)), int32_t(std::min(box.bottom, otherBox.bottom))};
    const bool rotated = IsRotated(angle) || IsRotated(otherAngle);
    const bool unit = UnitScale(xscale) && UnitScale(yscale) && UnitScale(otherXscale) && UnitScale(otherYscale);
    // One rotated sprite sends both through the rotated mapping, and one scaled sprite sends both
    // through the scaled one.
    const int mode = rotated ? 2 : (unit ? 0 : 1);
    const GridPlacement a = PlaceOnGrid(this, frame, x, y, xscale, yscale, angle);
    const GridPlacement b = PlaceOnGrid(other, otherFrame, otherX, otherY, otherXscale, otherYscale, otherAngle);
    for (int32_t j = rows.first; j <= rows.last; ++j) {
        for (int32_t i = columns.first; i <= columns.last; ++i) {
            // Both sprites must be solid at the same room pixel; the first such pixel ends the
            // search.
            if (GridPasses(a, i, j, mode) && GridPasses(b, i, j, mode))
                return true;
        }
    }
    return false;
}
