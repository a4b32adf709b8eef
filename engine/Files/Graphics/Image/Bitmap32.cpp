/*
 * Holds one image as a single owned block of 32-bit pixels, rows from the top with no padding, and
 * fills it from a colour, an image object, another bitmap or a block handed over. New blocks come
 * from Allocate, which sets the sides only on success, so after a failure the row loops that
 * follow it run zero times. ConstructFromImage picks between a route that keeps alpha and one that
 * sets it to 255, and both end in RemoveBackground when transparency is asked for. Code that reads
 * pixels must check valid first.
 */
#include "Files/Graphics/Image/Bitmap32.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics/Image/Bitmap.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFF;
constexpr uint32_t kAlphaShift = 24;
// Alpha that a pixel loses for each transparent pixel touching it in the smoothing pass.
constexpr uint32_t kSmoothStep = 32;

uint32_t AlphaOf(uint32_t pixel)
{
    return pixel >> kAlphaShift;
}

// Expects alpha in 0..255: higher bits are shifted out, so 256 would give 0.
uint32_t WithAlpha(uint32_t pixel, uint32_t alpha)
{
    return (pixel & kColourMask) | (alpha << kAlphaShift);
}

}  // namespace

CBitmap32::~CBitmap32()
{
    MemoryManager_Free(pixels);
}

// Nulling the pointer after the free keeps a later Reset or the destructor from freeing the same
// block twice.
void CBitmap32::Reset()
{
    MemoryManager_Free(pixels);
    pixels = nullptr;
    valid = false;
    width = height = size = 0;
}

// A size whose bytes do not fit the 32-bit count leaves the bitmap empty.
void CBitmap32::Allocate(int32_t newWidth, int32_t newHeight)
{
    Reset();
    // Counted in 64 bits so that the limit test sees the real size: 30000 x 20000 needs
    // 2,400,000,000 bytes, above INT32_MAX, where a 32-bit product would have wrapped.
    const int64_t bytes = int64_t(newWidth) * newHeight * 4;
    if (newWidth < 0 || newHeight < 0 || bytes > INT32_MAX)
        return;
    pixels = static_cast<uint32_t*>(LX_ALLOC(uint64_t(bytes), true));
    if (!pixels)
        return;
    // Set only once the block exists, so a failed allocation leaves both sides 0 and callers need
    // no check of their own.
    width = newWidth;
    height = newHeight;
    size = int32_t(bytes);
    valid = true;
}

void CBitmap32::ConstructFilled(int32_t newWidth, int32_t newHeight, uint32_t colour)
{
    Allocate(std::max(newWidth, 1), std::max(newHeight, 1));
    // Swaps the lowest and third bytes and keeps the middle one: 0x112233 becomes 0x332211, then
    // 0xFF332211 with full alpha.
    const uint32_t swapped = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    std::fill(pixels, pixels + int64_t(width) * height, swapped | 0xFF000000u);
}

void CBitmap32::ConstructFromRGB(IBitmap* image, bool transparent, bool smooth)
{
    Reset();
    const int32_t format = image->GetFormat();
    // Other formats leave the bitmap empty; ConstructConverted is the entry that copies them into
    // a TBitmap first.
    if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32)
        return;
    Allocate(image->GetWidth(), image->GetHeight());
    const int32_t bytesPerPixel = format == BITMAP_FORMAT_24 ? 3 : 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row;
        int32_t pitch;
        image->Lock(y, &row, &pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = row + int64_t(x) * bytesPerPixel;
            // Reads three bytes whatever the format, so a fourth byte in a 32-bit source is
            // ignored and alpha becomes 255.
            pixels[int64_t(y) * width + x] = in[0] | (in[1] << 8) | (in[2] << 16) | 0xFF000000u;
        }
        image->Unlock(row);
    }
    if (transparent)
        RemoveBackground(smooth);
}

void CBitmap32::ConstructFromBitmap(IBitmap* image, bool transparent, bool smooth)
{
    Reset();
    if (image->GetFormat() != BITMAP_FORMAT_32)
        return;
    Allocate(image->GetWidth(), image->GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row;
        int32_t pitch;
        image->Lock(y, &row, &pitch);
        // Rows are locked one at a time and packed without gaps, so the source's pitch plays no
        // part.
        memcpy(pixels + int64_t(y) * width, row, size_t(width) * 4);
        image->Unlock(row);
    }
    if (transparent)
        RemoveBackground(smooth);
}

void CBitmap32::ConstructConverted(IBitmap* image, bool transparent, bool smooth)
{
    const int32_t format = image->GetFormat();
    if (format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32) {
        ConstructFromRGB(image, transparent, smooth);
        return;
    }
    // The temporary copy lives until the pixels have been read. If its format is still neither 24
    // nor 32 bits, the result is an empty bitmap.
    TBitmap copy;
    copy.CopyFrom(image);
    ConstructFromRGB(&copy, transparent, smooth);
}

void CBitmap32::ConstructFromImage(IBitmap* image, bool transparent, bool smooth, bool direct)
{
    if (direct)
        ConstructFromBitmap(image, transparent, smooth);
    else
        ConstructConverted(image, transparent, smooth);
}

void CBitmap32::ConstructCopy(const CBitmap32& other)
{
    Assign(other);
}

void CBitmap32::ConstructSubRect(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Reset();
    // The rectangle must lie wholly inside the source; it is refused, not clipped. The sums are
    // 64-bit so that a large x plus w cannot wrap and pass.
    if (!source.valid || x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > source.width ||
        int64_t(y) + h > source.height)
        return;
    Allocate(w, h);
    for (int32_t row = 0; row < height; ++row)
        memcpy(pixels + int64_t(row) * w, source.pixels + int64_t(y + row) * source.width + x, size_t(w) * 4);
}

// The block is later released with MemoryManager_Free, so the caller must neither free it nor keep
// using it as its own. No size check is made here, unlike in Allocate.
void CBitmap32::ConstructAdopting(uint32_t* adopted, int32_t newWidth, int32_t newHeight)
{
    Reset();
    width = newWidth;
    height = newHeight;
    size = int32_t(int64_t(newWidth) * newHeight * 4);
    pixels = adopted;
    valid = true;
}

void CBitmap32::ConvertInPlace(bool transparent, bool smooth)
{
    if (!valid)
        return;
    const int64_t count = int64_t(width) * height;
    // Alpha is made full before the background is removed, so earlier transparency does not
    // survive.
    for (int64_t i = 0; i < count; ++i)
        pixels[i] |= 0xFF000000u;
    if (transparent)
        RemoveBackground(smooth);
}

void CBitmap32::Assign(const CBitmap32& other)
{
    // Without this test Reset would free the very pixels about to be copied.
    if (&other == this)
        return;
    Reset();
    if (!other.valid) {
        width = other.width;
        height = other.height;
        size = other.size;
        return;
    }
    Allocate(other.width, other.height);
    memcpy(pixels, other.pixels, size_t(size));
}

// Bounds are inclusive pixel positions, and "opaque" here means any alpha above 0. A block is
// returned for an invalid or empty bitmap too, so the caller has to free it in that case as well.
float* CBitmap32::GetOpaqueBounds() const
{
    auto* bounds = static_cast<float*>(LX_ALLOC(sizeof(float) * 4, true));
    if (!valid || width == 0 || height == 0)
        return bounds;
    // Starts inverted so that the first row with a visible pixel sets all four sides. A 4 x 4
    // bitmap with no visible pixel keeps 3, 3, 0, 0, with left beyond right.
    int32_t left = width - 1;
    int32_t top = height - 1;
    int32_t right = 0;
    int32_t bottom = 0;
    // Per row only its first and last opaque pixels count: the scans stop
    // there instead of testing every pixel between.
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + int64_t(y) * width;
        int32_t first = 0;
        while (first < width && AlphaOf(row[first]) == 0)
            ++first;
        if (first == width)
            continue;
        int32_t last = width - 1;
        // Needs no lower limit: the scan from the left found a visible pixel, so this one stops
        // there at the latest.
        while (AlphaOf(row[last]) == 0)
            --last;
        left = std::min(left, first);
        top = std::min(top, y);
        right = std::max(right, last);
        bottom = std::max(bottom, y);
    }
    bounds[0] = float(left);
    bounds[1] = float(top);
    bounds[2] = float(right);
    bounds[3] = float(bottom);
    return bounds;
}

// Uses the other bitmap as a mask laid over the top-left corner; pixels outside the shared area
// keep their alpha.
void CBitmap32::SetAlphaFromGrey(const CBitmap32* other)
{
    if (!valid || !other || !other->pixels)
        return;
    const int32_t w = std::min(width, other->width);
    const int32_t h = std::min(height, other->height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t grey = other->pixels[int64_t(y) * other->width + x];
            const uint32_t level = ((grey & 0xFF) + ((grey >> 8) & 0xFF) + ((grey >> 16) & 0xFF)) / 3;
            uint32_t& pixel = pixels[int64_t(y) * width + x];
            // The mask can lower alpha but not raise it: channels 30, 60 and 90 average 60, so
            // alpha 200 becomes 60 while alpha 40 stays 40.
            pixel = WithAlpha(pixel, std::min(AlphaOf(pixel), level));
        }
    }
}

void CBitmap32::Resize(int32_t newWidth, int32_t newHeight)
{
    if (!valid || (newWidth == width && newHeight == height) || newWidth <= 0 || newHeight <= 0)
        return;
    auto* resized = static_cast<uint32_t*>(LX_ALLOC(uint64_t(newWidth) * uint64_t(newHeight) * 4, false));
    for (int32_t i = 0; i < newHeight; ++i) {
        // Takes the nearest source pixel at or before the scaled position, with no blending: going
        // from 4 rows to 2 reads rows 0 and 2, going from 2 to 4 reads 0, 0, 1, 1. The result
        // stays below height because i is below newHeight.
        const int64_t sourceRow = int64_t(i) * height / newHeight;
        for (int32_t j = 0; j < newWidth; ++j)
            resized[int64_t(i) * newWidth + j] = pixels[sourceRow * width + int64_t(j) * width / newWidth];
    }
    // The old block is freed only after the last read from it, and the sides change after the
    // loops that scale by them.
    MemoryManager_Free(pixels);
    pixels = resized;
    width = newWidth;
    height = newHeight;
    size = int32_t(int64_t(width) * height * 4);
}

TBitmap* CBitmap32::ToBitmap() const
{
    if (!valid)
        return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row;
        int32_t pitch;
        bitmap->Lock(y, &row, &pitch);
        // A row that cannot be locked abandons the whole image, so the caller gets a complete copy
        // or null.
        if (!row) {
            delete bitmap;
            return nullptr;
        }
        memcpy(row, pixels + int64_t(y) * width, size_t(width) * 4);
        bitmap->Unlock(row);
    }
    return bitmap;
}

void CBitmap32::RemoveBackground(bool smooth)
{
    if (!valid || width == 0 || height == 0)
        return;
    const int64_t count = int64_t(width) * height;
    // Alpha is left out of the key, so pixels of this colour match however transparent they are.
    const uint32_t key = pixels[int64_t(height - 1) * width] & kColourMask;
    // Matches are cleared across the whole image, not just where they connect to the corner.
    for (int64_t i = 0; i < count; ++i)
        if ((pixels[i] & kColourMask) == key)
            pixels[i] &= kColourMask;
    auto at = [this](int32_t x, int32_t y) -> uint32_t& { return pixels[int64_t(y) * width + x]; };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (AlphaOf(at(x, y)) != 0)
                continue;
            const int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height || AlphaOf(at(n[0], n[1])) == 0)
                    continue;
                // Takes the first visible neighbour in the order left, right, up, down. Alpha
                // stays 0, so a filled pixel is no source for the next one and the colour spreads
                // one pixel deep. Scaling or filtering then blends with the edge's colour rather
                // than the key.
                at(x, y) = at(n[0], n[1]) & kColourMask;
                break;
            }
        }
    }
    if (!smooth)
        return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (AlphaOf(at(x, y)) != 0)
                continue;
            for (int32_t by = std::max(y - 1, 0); by <= std::min(y + 1, height - 1); ++by) {
                for (int32_t bx = std::max(x - 1, 0); bx <= std::min(x + 1, width - 1); ++bx) {
                    const uint32_t alpha = AlphaOf(at(bx, by));
                    // The test keeps the subtraction from wrapping below 0. A pixel of alpha 255
                    // on a straight edge touches three transparent ones and ends at 255 - 96 =
                    // 159. Even with eight it stops at 31 after seven steps, so it does not turn
                    // transparent and start eroding its own neighbours.
                    if (alpha >= kSmoothStep)
                        at(bx, by) = WithAlpha(at(bx, by), alpha - kSmoothStep);
                }
            }
        }
    }
}
