// The sprite's box relative to its origin under a scale, which the
// instance code turns into instance bounding boxes. With enabled nine-slice
// settings the box edges move through the stretched slices.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Lumbrix/Options.h"

namespace {

// One box edge moved through the slices along one axis: slice sizes
// `low` and `high`, frame size `size` drawn at `extent`.
float SliceEdge(float value, float low, float high, float size, float extent)
{
    float first, middle;
    if (low > extent) {
        first = extent;
        middle = 0.0f;
    } else {
        first = low;
        middle = std::max(0.0f, extent - (high + low));
    }
    if (value <= low)
        return value;
    if (value >= size - high)
        return value - (size - high) + middle + first;
    const float divisor = size - high - low;
    // Margins covering the frame leave no middle to scale into.
    const float k = divisor > 0.0f ? (value - low) / divisor : 0.0f;
    return k * middle + first;
}

}  // namespace

void CSprite::GetScaledBBox(SpriteBox* out, float xscale, float yscale) const
{
    const float k = Option_Is(OPTION_COLLISION_SWITCH) ? 1.0f : 0.0f;
    const float xs = std::fabs(xscale);
    const float ys = std::fabs(yscale);
    const float l = bbox_left, t = bbox_top, r = bbox_right, b = bbox_bottom;
    SpriteBox box;
    if (!nineslice || !nineslice->enabled) {
        box = {(l - float(xoffset)) * xs, (t - float(yoffset)) * ys, (r + 1.0f - float(xoffset)) * xs,
               (b + 1.0f - float(yoffset)) * ys};
    } else {
        const float scaledWidth = float(width) * xs;
        const float scaledHeight = float(height) * ys;
        if (l == 0.0f && t == 0.0f && int32_t(r + 1.0f) == int32_t(float(width) - 1.0f + k) &&
            int32_t(b + 1.0f) == int32_t(float(height) - 1.0f + k)) {
            box = {0.0f, 0.0f, (r + 1.0f) * xs, (b + 1.0f) * ys};
        } else {
            const float ls = float(nineslice->left), rs = float(nineslice->right);
            const float ts = float(nineslice->top), bs = float(nineslice->bottom);
            box.left = std::min(SliceEdge(l, ls, rs, float(width), scaledWidth), scaledWidth);
            box.right = std::min(SliceEdge(r + 1.0f, ls, rs, float(width), scaledWidth), scaledWidth);
            box.top = std::min(SliceEdge(t, ts, bs, float(height), scaledHeight), scaledHeight);
            box.bottom = std::min(SliceEdge(b + 1.0f, ts, bs, float(height), scaledHeight), scaledHeight);
        }
        box.left -= float(xoffset) * xs;
        box.right -= float(xoffset) * xs;
        box.top -= float(yoffset) * ys;
        box.bottom -= float(yoffset) * ys;
    }
    if (xscale < 0.0f) {
        box.left = -box.left;
        box.right = -box.right;
    }
    if (yscale < 0.0f) {
        box.top = -box.top;
        box.bottom = -box.bottom;
    }
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    box.right -= k;
    box.bottom -= k;
    *out = box;
}
