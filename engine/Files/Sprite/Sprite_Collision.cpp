// Precise tests of one sprite frame placed in the room against a point, a
// rectangle, an ellipse and a line. Room points map into frame pixels
// through the instance's position, scale and rotation; a frame without mask
// bits is solid wherever it covers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Files/Sprite/Sprite.h"

namespace {

// Degrees to radians; angles reach this code in degrees.
constexpr float kSpriteCollisionPi = 3.1415927f;
// In degrees. A smaller turn counts as none, which lets the tests below skip the rotation or use
// plain pixel arithmetic.
constexpr float kNoAngle = 0.0001f;

// Room space to frame pixels for one placement; sine and cosine once per test.
struct FrameTransform {
    // Kept in double so that the half pixel survives far from the room's origin: a float can no
    // longer hold halves from 8388608 on.
    double originX, originY;  // the instance position less half a pixel
    float sine, cosine;
    float xscale, yscale;
    float xoffset, yoffset;
    bool rotated;
};

// The half pixel taken off the position makes a whole room coordinate land in the middle of a
// pixel. With x = 10, no offset and scale 1, room column 10 maps to 0.5, which is frame column 0,
// and column 9 maps to -0.5, which is outside. At scale 2, columns 10 and 11 give 0.25 and 0.75,
// both frame column 0.
FrameTransform MakeTransform(const CSprite& sprite, int32_t x, int32_t y, float xscale, float yscale, float angle,
                             bool rotated)
{
    FrameTransform t{double(x) - 0.5,       double(y) - 0.5,       0.0f,   1.0f, xscale, yscale,
                     float(sprite.xoffset), float(sprite.yoffset), rotated};
    if (rotated) {
        // Negated because SolidAt undoes the sprite's turn. At angle 90 the sine is -1 and the
        // cosine 0, so a room point with dy = -5 gets lx = 5 before the offset: the frame's right
        // side points to the top of the room.
        const float a = -angle * kSpriteCollisionPi / 180.0f;
        t.sine = std::sin(a);
        t.cosine = std::cos(a);
    }
    return t;
}

// Whether the frame pixel under the room point (px, py) is solid.
bool SolidAt(const CSprite& sprite, const uint8_t* bits, const FrameTransform& t, double px, double py)
{
    // Subtract in double and narrow only the small difference.
    const float dx = float(px - t.originX);
    const float dy = float(py - t.originY);
    float lx, ly;
    if (t.rotated) {
        // Rotation is undone first, then scale, then the offset is added, the reverse of placing
        // the sprite. A zero scale gives infinity or NaN here, which the range test below turns
        // into a miss.
        lx = (dx * t.cosine + dy * t.sine) / t.xscale + t.xoffset;
        ly = (dy * t.cosine - dx * t.sine) / t.yscale + t.yoffset;
    } else {
        lx = dx / t.xscale + t.xoffset;
        ly = dy / t.yscale + t.yoffset;
    }
    // Also false for NaN.
    if (!(lx >= 0.0f && lx < float(sprite.width) && ly >= 0.0f && ly < float(sprite.height)))
        return false;
    // Truncation equals floor here because negative values have already been turned away.
    const int32_t column = int32_t(lx);
    const int32_t row = int32_t(ly);
    // float(width) may round up for a very large width, so the limit is tested again in integers
    // before the mask is read.
    if (column >= sprite.width || row >= sprite.height)
        return false;
    return sprite.TestMaskBit(column, row, bits);
}

// The integer counterpart of SolidAt for callers that already have a frame pixel. Pixels outside
// the frame are not solid, and the mask is never read for them.
bool PixelSolid(const CSprite& sprite, const uint8_t* bits, int32_t column, int32_t row)
{
    if (column < 0 || column >= sprite.width || row < 0 || row >= sprite.height)
        return false;
    return sprite.TestMaskBit(column, row, bits);
}

// Both ends are included; last below first means no overlap, and the loops over the span then do
// not run.
struct SpriteCollisionSpan {
    int32_t first, last;
};

// The arguments alternate box and shape, lows before highs. Results are truncated toward zero: a
// box from 10.6 to 20.9 against a shape from 5 to 30 gives 10 to 20.
SpriteCollisionSpan Overlap(float boxLow, float shapeLow, float boxHigh, float shapeHigh)
{
    return {int32_t(std::max(boxLow, shapeLow)), int32_t(std::min(boxHigh, shapeHigh))};
}

}  // namespace

// The box is not consulted: the mapped point is checked against the frame itself.
bool CSprite::CollisionPoint(int32_t frame, const SpriteBox&, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py) const
{
    if (num_subimages <= 0)
        return false;
    const uint8_t* bits = GetMaskBits(frame);
    const FrameTransform t = MakeTransform(*this, x, y, xscale, yscale, angle, std::fabs(angle) >= kNoAngle);
    return SolidAt(*this, bits, t, px, py);
}

bool CSprite::CollisionRectangle(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                                 float angle, const SpriteBox& rect) const
{
    const uint8_t* bits = GetMaskBits(frame);
    // Without mask bits the answer is true before box and rect are compared, so it means an
    // overlap only if the caller has already compared them.
    if (!bits)
        return true;
    if (num_subimages <= 0)
        return false;
    const SpriteCollisionSpan columns = Overlap(box.left, rect.left, box.right, rect.right);
    const SpriteCollisionSpan rows = Overlap(box.top, rect.top, box.bottom, rect.bottom);
    // Unscaled and unrotated placements need no division or rotation per pixel.
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < kNoAngle;
    // Built as rotated even for a zero angle; the sine is then 0 and the mapping comes down to
    // scale and offset.
    const FrameTransform t = MakeTransform(*this, x, y, xscale, yscale, angle, true);
    for (int32_t j = rows.first; j <= rows.last; ++j) {
        for (int32_t i = columns.first; i <= columns.last; ++i) {
            if (plain) {
                // The same half pixel shift as in MakeTransform, then truncation. With x = 10 and
                // xoffset = 4, room column 12 gives 12 - 9.5 + 4 = 6.5, frame column 6.
                const int32_t column = int32_t(double(i) - (double(x) - 0.5) + xoffset);
                const int32_t row = int32_t(double(j) - (double(y) - 0.5) + yoffset);
                if (PixelSolid(*this, bits, column, row))
                    return true;
            } else if (SolidAt(*this, bits, t, i, j)) {
                return true;
            }
        }
    }
    return false;
}

bool CSprite::CollisionEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                               float angle, const SpriteBox& ellipse) const
{
    const uint8_t* bits = GetMaskBits(frame);
    if (!bits)
        return true;
    if (num_subimages <= 0)
        return false;
    // Centre and radii of the ellipse from its bounding box: 10 to 20 gives centre 15 and radius
    // 5, so columns 10 and 20 lie exactly on the edge and still count.
    const float cx = (ellipse.right + ellipse.left) * 0.5f;
    const float rx = (ellipse.right - ellipse.left) * 0.5f;
    const float cy = (ellipse.bottom + ellipse.top) * 0.5f;
    const float ry = (ellipse.bottom - ellipse.top) * 0.5f;
    const SpriteCollisionSpan columns = Overlap(box.left, ellipse.left, box.right, ellipse.right);
    const SpriteCollisionSpan rows = Overlap(box.top, ellipse.top, box.bottom, ellipse.bottom);
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < kNoAngle;
    const FrameTransform t = MakeTransform(*this, x, y, xscale, yscale, angle, true);
    for (int32_t j = rows.first; j <= rows.last; ++j) {
        for (int32_t i = columns.first; i <= columns.last; ++i) {
            const float u = (float(i) - cx) / rx;
            const float v = (float(j) - cy) / ry;
            // Written as a negation so that NaN is skipped too. An ellipse of zero width or height
            // divides by zero here and so covers no pixel.
            if (!(u * u + v * v <= 1.0f))
                continue;
            const bool solid = plain ? PixelSolid(*this, bits, i - x + xoffset, j - y + yoffset)
                                     : SolidAt(*this, bits, t, i, j);
            if (solid)
                return true;
        }
    }
    return false;
}

bool CSprite::CollisionLine(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    const uint8_t* bits = GetMaskBits(frame);
    if (!bits)
        return true;
    if (num_subimages < 1)
        return false;
    // An upright or level line is a rectangle one pixel thick, and the rectangle test includes
    // both ends. Sorting the ends keeps its spans from running backwards. This also takes the line
    // whose ends coincide, so neither slope below can divide by zero.
    if (x1 == x2 || y1 == y2) {
        const SpriteBox rect{float(std::min(x1, x2)), float(std::min(y1, y2)), float(std::max(x1, x2)),
                             float(std::max(y1, y2))};
        return CollisionRectangle(frame, box, x, y, xscale, yscale, angle, rect);
    }
    const FrameTransform t = MakeTransform(*this, x, y, xscale, yscale, angle, true);
    // Stepping along the longer axis keeps the slope within -1 to 1, so neighbouring samples never
    // lie more than a pixel apart on the other axis.
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        // The ends are swapped, not the loop direction, so that columns always ascend.
        const bool firstLeft = x1 < x2;
        const int32_t xa = firstLeft ? x1 : x2, ya = firstLeft ? y1 : y2;
        const int32_t xb = firstLeft ? x2 : x1, yb = firstLeft ? y2 : y1;
        // For (2, 1) to (10, 5) the slope is 0.5, and column 6 is sampled at y = 1 + 4 * 0.5 = 3.
        const float slope = float(yb - ya) / float(xb - xa);
        // Only the columns are clipped to the box; samples above or below the frame are rejected
        // by SolidAt.
        const SpriteCollisionSpan columns = Overlap(box.left, float(xa), box.right, float(xb));
        for (int32_t i = columns.first; i <= columns.last; ++i) {
            if (SolidAt(*this, bits, t, i, float(ya) + float(i - xa) * slope))
                return true;
        }
        return false;
    }
    // The steep case mirrors the one above, with one sample per row and x worked out from the
    // slope.
    const bool firstTop = y1 < y2;
    const int32_t xa = firstTop ? x1 : x2, ya = firstTop ? y1 : y2;
    const int32_t xb = firstTop ? x2 : x1, yb = firstTop ? y2 : y1;
    const float slope = float(xb - xa) / float(yb - ya);
    const SpriteCollisionSpan rows = Overlap(box.top, float(ya), box.bottom, float(yb));
    for (int32_t j = rows.first; j <= rows.last; ++j) {
        if (SolidAt(*this, bits, t, float(xa) + float(j - ya) * slope, j))
            return true;
    }
    return false;
}
