// The images the runner carries, each drawn the first time it is asked for:
// image 0 a white square, images 1 to 14 the particle shapes (pixel, disk,
// square, line, star, circle, ring, sphere, flare, spark, explosion, cloud,
// smoke, snow) as white with alpha, image 15 the debug font's 256 x 128 page
// (drawn at build time with the debug font's table), image 16 an emblem and
// image 17 the splash picture, both as PNG files. Start-up asks for the
// shapes and the font; the emblem, and the splash of a game without it, are
// never drawn.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "Files/Graphics/Font_BuiltinData.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Platform/MemoryManager.h"

namespace {

// One more than the highest index, 17; Image_Blob and Graphics_BuiltinImageDrawn both check
// against it.
constexpr int32_t kImageCount = 18;
constexpr int32_t kShapeSide = 64;
constexpr int32_t kEmblemSide = 64;
constexpr int32_t kSplashWidth = 480;
constexpr int32_t kSplashHeight = 270;
constexpr float kGraphicsBuiltinImagesPi = 3.14159265f;

// A registered table is referenced, not copied, so it must outlive its use. It holds a 4-byte
// count, then per image a 4-byte size and a 4-byte offset from the table's start, then the images.
const uint8_t* g_Table = nullptr;
const uint8_t* g_TableEnd = nullptr;

// A growing block of the memory manager.
struct ByteBlock {
    // The struct has no destructor and copies share this pointer. Image_Draw relies on that to
    // hand its block to g_Drawn, which keeps it.
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

    void Append(const void* data, uint32_t length)
    {
        if (size + length > capacity) {
            // At least doubles, so many small appends cause few reallocations: with 90 of 100
            // bytes used, 30 more give a capacity of 200. From empty, the first append gets
            // exactly its own length.
            capacity = std::max(capacity * 2, size + length);
            bytes = static_cast<uint8_t*>(LX_REALLOC(bytes, capacity));
        }
        memcpy(bytes + size, data, length);
        size += length;
    }
    void U32(uint32_t value) { Append(&value, 4); }
    // One block of the final size, rather than a growth through every smaller one.
    void Reserve(uint32_t length)
    {
        if (length <= capacity)
            return;
        capacity = length;
        bytes = static_cast<uint8_t*>(LX_REALLOC(bytes, capacity));
    }
};

// Eases from 0 at edge0 to 1 at edge1, flat at both ends; the edges must differ or the division
// fails. Smooth(0.9, 0.96, 0.93) has t = 0.5 and gives 0.5. Shapes use 1 minus this for a soft
// outer rim.
float Smooth(float edge0, float edge1, float value)
{
    const float t = std::clamp((value - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A repeatable value noise in 0..1.
float Noise(int32_t x, int32_t y)
{
    // Hashes the grid point in unsigned arithmetic, where wrapping is defined, so negative
    // coordinates work and the same point gives the same value on every call.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float SmoothNoise(float x, float y)
{
    // Rounds down rather than towards zero, so that the fractions stay in 0..1 for negative input
    // too: -0.5 falls in cell -1 with fraction 0.5.
    const int32_t ix = int32_t(std::floor(x));
    const int32_t iy = int32_t(std::floor(y));
    const float fx = x - float(ix);
    const float fy = y - float(iy);
    // Blends the four surrounding grid values, first along x on both rows and then along y, so
    // neighbouring cells meet without a seam.
    const float top = Noise(ix, iy) + (Noise(ix + 1, iy) - Noise(ix, iy)) * fx;
    const float bottom = Noise(ix, iy + 1) + (Noise(ix + 1, iy + 1) - Noise(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Compares the distance from the centre with an outline radius that swings between inner and outer
// once per point. The quarter turn added to the angle puts a tip at negative y, towards the first
// row.
float Star(float x, float y, int points, float inner, float outer)
{
    const float r = std::sqrt(x * x + y * y);
    const float a = std::atan2(y, x) + kGraphicsBuiltinImagesPi / 2.0f;
    const float sector = 2.0f * kGraphicsBuiltinImagesPi / float(points);
    // Adding 8 pi keeps fmod's argument positive and is a whole number of sectors, so it does not
    // turn the star. t is 1 on a sector's border, where the tip is, and 0 halfway between two
    // tips.
    const float t = std::fabs(std::fmod(a + 8.0f * kGraphicsBuiltinImagesPi, sector) / sector - 0.5f) * 2.0f;
    // Squaring t pulls the sides inwards, which makes the points slimmer than a linear change
    // would.
    const float edge = inner + (outer - inner) * t * t;
    return 1.0f - Smooth(edge - 0.04f, edge, r);
}

// Alpha of particle shape `shape` at (x, y) in -1..1.
float ShapeAlpha(int32_t shape, float x, float y)
{
    // Each case must return a value in 0..1, because Raw_White scales it to a byte and shifts it
    // into the alpha bits without clamping.
    const float r = std::sqrt(x * x + y * y);
    switch (shape) {
    case 0:  // pixel
        // On the 64-pixel side this covers columns and rows 30 to 33, a 4 x 4 dot: the centre of
        // column 30 is at -0.047, that of column 29 at -0.078.
        return std::fabs(x) < 0.07f && std::fabs(y) < 0.07f ? 1.0f : 0.0f;
    case 1:  // disk
        return 1.0f - Smooth(0.9f, 0.96f, r);
    case 2:  // square
        return std::max(std::fabs(x), std::fabs(y)) < 0.94f ? 1.0f : 0.0f;
    case 3:  // line
        return (1.0f - Smooth(0.04f, 0.09f, std::fabs(y))) * (1.0f - Smooth(0.9f, 0.97f, std::fabs(x)));
    case 4:  // star
        return Star(x, y, 5, 0.4f, 0.95f);
    case 5:  // circle
        // Full between radius 0.85 and 0.91, fading out 0.04 further on either side.
        return 1.0f - Smooth(0.03f, 0.07f, std::fabs(r - 0.88f));
    case 6:  // ring
        // A bell curve around radius 0.7: 1 at the middle, about 0.37 at 0.58 and 0.82.
        return std::exp(-std::pow((r - 0.7f) / 0.12f, 2.0f));
    case 7:  // sphere
        return std::clamp(1.0f - r, 0.0f, 1.0f);
    case 8:  // flare
        // A round core plus a vertical and a horizontal streak, each fading to 0 at the tile's
        // edge. At the centre the three add up to 2, hence the clamp.
        return std::clamp(std::exp(-r * r * 12.0f) + 0.5f * std::exp(-x * x * 300.0f) * (1.0f - std::fabs(y)) +
                              0.5f * std::exp(-y * y * 300.0f) * (1.0f - std::fabs(x)),
                          0.0f, 1.0f);
    case 9: {  // spark
        // Distance to the nearer diagonal; 0.7071 is 1 / sqrt(2). Beyond radius 1 the factor (1 -
        // r) below turns negative and the clamp makes it 0.
        const float d = std::min(std::fabs(x - y), std::fabs(x + y)) * 0.7071f;
        return std::clamp(std::exp(-d * d * 400.0f) * (1.0f - r) * 1.5f, 0.0f, 1.0f);
    }
    case 10:  // explosion
        // The noise scales the falling brightness by 0.6 to 1.4, which makes the rim ragged. The
        // offset of 8 puts the sampled area at 4 to 12, clear of the origin.
        return std::clamp((1.0f - r) * (0.6f + 0.8f * SmoothNoise(x * 4.0f + 8.0f, y * 4.0f + 8.0f)), 0.0f, 1.0f);
    case 11: {  // cloud
        // Three overlapping soft bumps, two side by side and one nearer the first row; where they
        // overlap the sum can pass 1.
        const float puffs = std::exp(-((x + 0.35f) * (x + 0.35f) + (y - 0.1f) * (y - 0.1f)) * 6.0f) +
            std::exp(-((x - 0.3f) * (x - 0.3f) + (y - 0.15f) * (y - 0.15f)) * 6.0f) +
            std::exp(-(x * x + (y + 0.25f) * (y + 0.25f)) * 5.0f);
        return std::clamp(puffs, 0.0f, 1.0f);
    }
    case 12:  // smoke
        // Subtracting 0.05 gives the tail a real end: at radius 1 the curve is about 0.0498, so
        // the result is clamped to 0 there and no faint square shows at the border.
        return std::clamp(std::exp(-r * r * 3.0f) * (0.4f + 0.6f * SmoothNoise(x * 3.0f + 20.0f, y * 3.0f + 20.0f)) -
                              0.05f,
                          0.0f, 1.0f);
    default: {  // snow
        const float a = std::atan2(y, x);
        // The sine is 0 at six evenly spaced angles, which become the arms. Multiplying by r turns
        // the angle into something like a distance, so the arms do not widen outwards.
        const float arm = std::fabs(std::sin(a * 3.0f)) * r;
        return r < 0.95f ? std::clamp(1.0f - arm * 12.0f, 0.0f, 1.0f) * (1.0f - Smooth(0.85f, 0.95f, r)) : 0.0f;
    }
    }
}

// Writes the four-word header and reserves room for the pixels too, 16400 bytes for 64 x 64. The
// caller must then append exactly width x height words.
void Raw_Header(ByteBlock* block, int32_t width, int32_t height)
{
    block->Reserve(16 + uint32_t(width) * uint32_t(height) * 4);
    block->U32(IMAGE_MAGIC_RAW);
    block->U32(uint32_t(width));
    block->U32(uint32_t(height));
    block->U32(0);
}

void Raw_White(ByteBlock* block, int32_t shape)
{
    Raw_Header(block, kShapeSide, kShapeSide);
    for (int32_t y = 0; y < kShapeSide; ++y) {
        for (int32_t x = 0; x < kShapeSide; ++x) {
            // Samples at pixel centres, so the shape is symmetric: column 0 maps to -0.984 and
            // column 63 to 0.984.
            const float fx = (float(x) + 0.5f) / (kShapeSide / 2.0f) - 1.0f;
            const float fy = (float(y) + 0.5f) / (kShapeSide / 2.0f) - 1.0f;
            // A negative shape means solid white, which is how image 0 is made.
            const float alpha = shape < 0 ? 1.0f : ShapeAlpha(shape, fx, fy);
            block->U32(0x00FFFFFFu | (uint32_t(std::lround(alpha * 255.0f)) << 24));
        }
    }
}

// Expects width x height alpha bytes, row after row without padding.
void Raw_WhiteWithAlpha(ByteBlock* block, int32_t width, int32_t height, const uint8_t* alpha)
{
    Raw_Header(block, width, height);
    for (int32_t i = 0; i < width * height; ++i)
        block->U32(0x00FFFFFFu | (uint32_t(alpha[i]) << 24));
}

uint32_t Rgb(float r, float g, float b)
{
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | 0xFF000000u;
}

// An emblem: a ring around a four-pointed star on a dark rounded tile.
uint32_t EmblemPixel(float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    const float tile = 1.0f - Smooth(0.9f, 0.95f, std::max(std::fabs(x), std::fabs(y)));
    const float ring = 1.0f - Smooth(0.04f, 0.08f, std::fabs(r - 0.7f));
    const float star = Star(x, y, 4, 0.18f, 0.55f);
    const float light = std::max(ring, star);
    // Goes from dark blue (0.12, 0.16, 0.28) where light is 0 to gold (0.97, 0.78, 0.50) where it
    // is 1.
    const uint32_t colour = Rgb(0.12f + 0.85f * light, 0.16f + 0.62f * light, 0.28f + 0.22f * light);
    return (colour & 0xFFFFFF) | (uint32_t(std::lround(tile * 255.0f)) << 24);
}

// The splash: the emblem centred on a dark blue gradient.
uint32_t SplashPixel(int32_t x, int32_t y)
{
    // Half the height, 135 pixels, is the emblem's side, so it covers about 67 pixels to each side
    // of the centre; outside that square the gradient is returned as it is.
    const float side = kSplashHeight * 0.5f;
    const float ex = (float(x) - kSplashWidth / 2.0f) / (side / 2.0f);
    const float ey = (float(y) - kSplashHeight / 2.0f) / (side / 2.0f);
    // Brightest in the first row, at 0.35, and falling almost to 0 in the last.
    const float shade = 0.35f * (1.0f - float(y) / kSplashHeight);
    const uint32_t background = Rgb(0.05f + shade * 0.3f, 0.07f + shade * 0.4f, 0.14f + shade);
    if (std::fabs(ex) > 1.0f || std::fabs(ey) > 1.0f)
        return background;
    const uint32_t emblem = EmblemPixel(ex, ey);
    const float a = float(emblem >> 24) / 255.0f;
    // Ordinary blending by the emblem's alpha, channel by channel; Rgb then makes the result
    // opaque.
    auto mix = [a](uint32_t over, uint32_t under, int shift) {
        return float((over >> shift) & 0xFF) / 255.0f * a + float((under >> shift) & 0xFF) / 255.0f * (1.0f - a);
    };
    return Rgb(mix(emblem, background, 0), mix(emblem, background, 8), mix(emblem, background, 16));
}

void PNG_AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<ByteBlock*>(png_get_io_ptr(png))->Append(data, uint32_t(length));
}

void PNG_FlushNothing(png_structp) { }

// No C++ object with a destructor lives here: libpng leaves it by longjmp.
bool PNG_Encode(ByteBlock* block, const uint32_t* pixels, int32_t width, int32_t height, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error inside libpng jumps back here with a nonzero value and takes the cleanup path. A
    // failed creation gets here too, before png_jmpbuf would touch a null png.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, block, PNG_AppendBytes, PNG_FlushNothing);
    // The lowest level that still compresses, which favours drawing time over size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows point into the caller's pixels without copying. With red in the low byte, a
    // little-endian machine stores R, G, B, A, the byte order PNG expects.
    for (int32_t row = 0; row < height; ++row)
        rows[row] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels + int64_t(row) * width));
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

template <typename Paint>
void PNG_Image(ByteBlock* block, int32_t width, int32_t height, Paint paint)
{
    auto* pixels = static_cast<uint32_t*>(LX_ALLOC(uint64_t(width) * uint64_t(height) * 4, false));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[int64_t(y) * width + x] = paint(x, y);
    // Allocated here and not in PNG_Encode, so that a jump out of libpng cannot skip its release.
    auto* rows = static_cast<png_bytep*>(LX_ALLOC(sizeof(png_bytep) * uint64_t(height), false));
    PNG_Encode(block, pixels, width, height, rows);
    MemoryManager_Free(rows);
    MemoryManager_Free(pixels);
}

// Image `index` as its blob, drawn now.
ByteBlock Image_Draw(int32_t index)
{
    // The last branch takes every index above 16, so the caller must have checked the range;
    // Image_Blob does.
    ByteBlock image;
    if (index == 0)
        Raw_White(&image, -1);
    else if (index <= 14)
        Raw_White(&image, index - 1);
    else if (index == 15)
        Raw_WhiteWithAlpha(&image, DEBUG_FONT_WIDTH, DEBUG_FONT_HEIGHT, g_DebugFontAlpha);
    else if (index == 16)
        PNG_Image(&image, kEmblemSide, kEmblemSide, [](int32_t x, int32_t y) {
            return EmblemPixel((float(x) + 0.5f) / (kEmblemSide / 2.0f) - 1.0f,
                               (float(y) + 0.5f) / (kEmblemSide / 2.0f) - 1.0f);
        });
    else
        PNG_Image(&image, kSplashWidth, kSplashHeight, SplashPixel);
    return image;
}

// The carried images drawn so far; they live as long as the program.
ByteBlock g_Drawn[kImageCount];
// True while the drawn images may answer requests; registering a table, even a null one, clears
// it.
bool g_Registered = false;

int32_t Table_Count()
{
    int32_t count;
    memcpy(&count, g_Table, 4);
    return count;
}

// The argument is a byte offset, not a word number. memcpy lets the table start at any address.
uint32_t Table_Word(int32_t at)
{
    uint32_t value;
    memcpy(&value, g_Table + at, 4);
    return value;
}

// The blob of image `index` of whichever table is registered; null past the end.
const uint8_t* Image_Blob(int32_t index, int32_t* size)
{
    *size = 0;
    if (g_Table) {
        if (index < 0 || index >= Table_Count())
            return nullptr;
        *size = int32_t(Table_Word(4 + 8 * index));
        // Entry 2, for example, has its size at byte 20 and its offset at byte 24. The result
        // points into the table itself.
        return g_Table + Table_Word(8 + 8 * index);
    }
    if (!g_Registered || index < 0 || index >= kImageCount)
        return nullptr;
    // A null pointer marks an image not drawn yet; once drawn, later calls return the same block.
    if (!g_Drawn[index].bytes)
        g_Drawn[index] = Image_Draw(index);
    *size = int32_t(g_Drawn[index].size);
    return g_Drawn[index].bytes;
}

}  // namespace

// The order matters: GR_SetBuiltinImageTable clears g_Registered, so setting the flag first would
// leave no image available.
void Graphics_RegisterBuiltinImages()
{
    GR_SetBuiltinImageTable(nullptr);
    g_Registered = true;
}

// Call after Graphics_RegisterBuiltinImages: without it Image_Blob returns null and nothing is
// drawn. With a table registered the loop just looks entries up.
void Graphics_DrawStartupImages()
{
    int32_t size = 0;
    for (int32_t index = 1; index <= 15; ++index)
        Image_Blob(index, &size);
}

bool Graphics_BuiltinImageDrawn(int32_t index)
{
    return index >= 0 && index < kImageCount && g_Drawn[index].bytes;
}

void GR_SetBuiltinImageTable(const uint8_t* table)
{
    g_Table = table;
    g_Registered = false;
    uint64_t total = 0;
    const int32_t count = table ? Table_Count() : 0;
    // Assumes the images lie back to back behind the entries: two of 100 and 50 bytes put the end
    // at 4 + 16 + 150 = 170 bytes from the start.
    for (int32_t i = 0; i < count; ++i)
        total += Table_Word(4 + 8 * i);
    // The images follow the header; their end is where built-in data ends.
    g_TableEnd = table ? table + 4 + 8 * uint64_t(count) + total : nullptr;
}

D3DTexture* GR_GetBuiltinImageTexture(int32_t index)
{
    int32_t size = 0;
    const uint8_t* blob = Image_Blob(index, &size);
    return GR_D3D_CreateTextureFromImage(blob, size, nullptr, false);
}

// Tells by address alone whether data belongs to a built-in image and does not read what it points
// to. Ends are exclusive.
bool GR_IsBuiltinImageData(const uint8_t* data)
{
    if (g_Table && data >= g_Table && data < g_TableEnd)
        return true;
    // Textures made from drawn images may outlive a table registered since.
    for (const ByteBlock& image : g_Drawn) {
        if (image.bytes && data >= image.bytes && data < image.bytes + image.size)
            return true;
    }
    return false;
}
