// Collision masks: which mask a frame uses, building masks from bitmaps or
// from the bounding box, and the collision settings of a run-time sprite.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite.h"

namespace {

// The unsigned comparison rejects negative and too large frames at once. With 4 masks, frame 5
// wraps to 1 and frame -1 to 3. The count must be above zero.
int32_t WrapIndex(int32_t frame, int32_t count)
{
    // Most tests name a frame in range: no division for them.
    if (uint32_t(frame) < uint32_t(count))
        return frame;
    int32_t i = frame % count;
    return i < 0 ? i + count : i;
}

// Solid-pixel bounds of one bitmap for the frame's own trimmed entry.
struct FrameBounds {
    // All four edges are inclusive, so a single solid pixel has left equal to right and top equal
    // to bottom.
    int32_t left, top, right, bottom;
    bool any;
};

void TrimEntry(TexturePageEntry* entry, const FrameBounds& bounds)
{
    if (!entry)
        return;
    // A frame with no solid pixel is cropped to 1 by 1 and keeps its place and stored size on the
    // page.
    if (!bounds.any) {
        entry->x_offset = entry->y_offset = 0;
        entry->crop_width = entry->crop_height = 1;
        return;
    }
    // Own entries start at the page's corner; setting the masks again must
    // not move them twice.
    entry->x = int16_t(bounds.left);
    entry->y = int16_t(bounds.top);
    entry->x_offset = int16_t(bounds.left);
    entry->y_offset = int16_t(bounds.top);
    // Inclusive edges need the added 1: solid columns 3 to 10 make an entry 8 wide.
    entry->w = entry->crop_width = int16_t(bounds.right - bounds.left + 1);
    entry->h = entry->crop_height = int16_t(bounds.bottom - bounds.top + 1);
}

}  // namespace

// Masks built at run time take the place of the data file's. A null result is a valid answer,
// which TestMaskBit reads as solid everywhere. Without per-frame masks every frame uses the first
// one.
const uint8_t* CSprite::GetMaskBits(int32_t frame) const
{
    if (masks_built) {
        if (masks.empty())
            return nullptr;
        const int32_t i = per_frame_masks ? WrapIndex(frame, int32_t(masks.size())) : 0;
        return masks[size_t(i)].data();
    }
    if (!mask_data || !per_frame_masks || mask_data_count <= 0)
        return mask_data;
    // The file's masks lie one after another, each taking height rows of stride bytes.
    const int64_t maskSize = int64_t(height) * Sprite_MaskStride(width);
    return mask_data + WrapIndex(frame, mask_data_count) * maskSize;
}

bool CSprite::TestMaskBit(int32_t x, int32_t y, const uint8_t* bits) const
{
    if (!bits)
        return true;
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row with 0x80 >> 2, which
    // is 0x20. The position is not checked here, so the caller must keep it inside the sprite.
    return (bits[int64_t(y) * Sprite_MaskStride(width) + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

// Writes one frame's mask into target, which is cleared first, and then adds the bits of combine
// if there is one. Precise masks look at the pixels, ellipse and diamond only at the bounding box;
// other kinds set no bits of their own.
void CSprite::BuildMask(const uint8_t* combine, uint8_t* target, int32_t targetSize, const CBitmap32* bitmap,
                        int32_t kind) const
{
    const int32_t stride = Sprite_MaskStride(width);
    if (kind == SPRITE_MASK_PRECISE) {
        std::fill(target, target + targetSize, uint8_t(0));
        // Only the area shared by sprite and bitmap is read. Anything beyond a smaller bitmap
        // stays empty, and so does the whole mask without a bitmap.
        const int32_t rows = std::min(height, bitmap ? bitmap->height : 0);
        const int32_t columns = std::min(width, bitmap ? bitmap->width : 0);
        for (int32_t y = 0; y < rows; ++y) {
            const uint32_t* pixels = bitmap->pixels + int64_t(y) * bitmap->width;
            uint8_t* row = target + int64_t(y) * stride;
            // Eight pixels a byte without a branch per pixel: random alpha
            // would mispredict every other one.
            int32_t x = 0;
            for (; x + 8 <= columns; x += 8) {
                uint32_t bits = 0;
                for (int32_t k = 0; k < 8; ++k)
                    bits |= uint32_t((pixels[x + k] >> 24) != 0) << (7 - k);
                row[x >> 3] = uint8_t(bits);
            }
            // The columns left over after the groups of eight: a row of 13 does 8 above and 5
            // here.
            for (; x < columns; ++x) {
                if ((pixels[x] >> 24) != 0)
                    row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    } else {
        std::fill(target, target + targetSize, uint8_t(0));
        if (kind == SPRITE_MASK_ELLIPSE || kind == SPRITE_MASK_DIAMOND) {
            const float cx = (bbox_right + bbox_left) * 0.5f;
            // The half pixel keeps the outermost columns inside the shape. A box from 0 to 9 has
            // its centre at 4.5 and a radius of 5, so column 0 lies at -0.9 and counts on the
            // middle rows; a box one pixel wide gets a radius of 0.5, not 0.
            const float rx = float(double(cx - bbox_left) + 0.5);
            const float cy = (bbox_top + bbox_bottom) * 0.5f;
            const float ry = float(double(cy - bbox_top) + 0.5);
            if (rx > 0.0f && ry > 0.0f) {
                for (int32_t row = int32_t(bbox_top); row <= int32_t(bbox_bottom); ++row) {
                    for (int32_t column = int32_t(bbox_left); column <= int32_t(bbox_right); ++column) {
                        const float u = (float(column) - cx) / rx;
                        const float v = (float(row) - cy) / ry;
                        const bool inside = kind == SPRITE_MASK_ELLIPSE ? u * u + v * v < 1.0f
                                                                        : std::fabs(u) + std::fabs(v) < 1.0f;
                        const int64_t byte = int64_t(row) * stride + (column >> 3);
                        if (inside && column >= 0 && byte >= 0 && byte < targetSize)
                            target[byte] |= uint8_t(0x80 >> (column & 7));
                    }
                }
            }
        }
    }
    if (combine) {
        for (int32_t i = 0; i < targetSize; ++i)
            target[i] |= combine[i];
    }
}

// Sets the bounding box by mode, then builds the masks by kind, in that order because ellipse and
// diamond are drawn from the box. Sprites that use the data file's frames lose their run-time
// masks but keep their box and mode.
void CSprite::SetCollisionMask(bool separate, int32_t mode, SpriteBox manual, int32_t kind, uint32_t alphaThreshold)
{
    if (type != SPRITE_TYPE_BITMAP)
        return;
    FreeRunTimeMasks();
    if (!frames.empty() && !owns_frames)
        return;
    bbox_mode = mode;
    if (mode == SPRITE_BBOX_FULL) {
        bbox_left = bbox_top = 0.0f;
        bbox_right = float(width - 1);
        bbox_bottom = float(height - 1);
    } else if (mode == SPRITE_BBOX_MANUAL) {
        // Limits a manual edge to the sprite's pixels: at a width of 32, -5 becomes 0 and 40
        // becomes 31.
        auto clamp = [](float value, int32_t size) { return value < 0.0f ? 0.0f : std::min(float(size - 1), value); };
        bbox_left = clamp(manual.left, width);
        bbox_right = clamp(manual.right, width);
        bbox_top = clamp(manual.top, height);
        bbox_bottom = clamp(manual.bottom, height);
    } else if (mode == SPRITE_BBOX_AUTOMATIC) {
        // One box is shared by all frames, so it grows over every bitmap. The starting values are
        // reversed so that the first pixel found sets all four edges.
        float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
        for (size_t f = 0; f < bitmaps.size(); ++f) {
            const CBitmap32* bitmap = bitmaps[f].get();
            if (!bitmap)
                continue;
            FrameBounds solid{bitmap->width, bitmap->height, -1, -1, false};
            for (int32_t y = 0; y < bitmap->height; ++y) {
                const uint32_t* row = bitmap->pixels + int64_t(y) * bitmap->width;
                for (int32_t x = 0; x < bitmap->width; ++x) {
                    // The threshold is compared with alpha still in the top byte: 0x80000000
                    // accepts alpha 0x81 and above, and 0 accepts any pixel that is not fully
                    // transparent.
                    if ((row[x] & 0xFF000000u) > alphaThreshold) {
                        left = std::min(left, float(x));
                        right = std::max(right, float(x));
                        top = std::min(top, float(y));
                        bottom = std::max(bottom, float(y));
                    }
                    // Trimming ignores the threshold, so faint pixels that do not count for
                    // collision are still part of the drawn frame.
                    if ((row[x] >> 24) != 0) {
                        solid = {std::min(solid.left, x), std::min(solid.top, y), std::max(solid.right, x),
                                 std::max(solid.bottom, y), true};
                    }
                }
            }
            if (owns_frames && f < frames.size())
                TrimEntry(frames[f], solid);
        }
        // When no pixel passes the threshold the box becomes 0, 0, 0, 0; otherwise the FLT_MAX
        // starting values would be stored.
        if (left == FLT_MAX || num_subimages == 0)
            left = top = right = bottom = 0.0f;
        bbox_left = left;
        bbox_top = top;
        bbox_right = right;
        bbox_bottom = bottom;
    }
    // A rectangle is fully described by the bounding box, so no bits are built and masks_built is
    // not set here.
    if (kind == SPRITE_MASK_RECTANGLE)
        return;
    const int32_t size = Sprite_MaskStride(width) * std::max(height, 0);
    masks.assign(size_t(std::max(num_subimages, 0)), std::vector<uint8_t>(size_t(size), 0));
    for (size_t i = 0; i < masks.size(); ++i) {
        const CBitmap32* bitmap = i < bitmaps.size() ? bitmaps[i].get() : nullptr;
        const uint8_t* combine = (!separate && i > 0) ? masks[0].data() : nullptr;
        BuildMask(combine, masks[i].data(), size, bitmap, kind);
    }
    // Set once all masks are filled, as this is what makes GetMaskBits use them.
    masks_built = true;
}
