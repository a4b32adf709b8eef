// Image objects and a sprite frame's 32-bit bitmap: background removal,
// smoothing, resizing, bounds and the loader's frames.
#include <memory>

#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Image/Bitmap32.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using namespace gfxtest;

constexpr uint32_t kMagenta = Rgba(255, 0, 255);
constexpr uint32_t kBlue = Rgba(0, 0, 200);

// A 4 x 4 image: magenta everywhere but a blue 2 x 2 block at (1, 1).
std::unique_ptr<IBitmap> KeyedImage(uint32_t magentaAlpha = 255)
{
    std::vector<uint32_t> pixels(16, (kMagenta & 0xFFFFFF) | (magentaAlpha << 24));
    for (int32_t i : {5, 6, 9, 10})
        pixels[i] = kBlue;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4));
    return std::unique_ptr<IBitmap>(loader->GetFrame(0));
}

TEST(Bitmap32, BackgroundRemovalClearsTheKeyColourAndBleedsNeighbourColours)
{
    std::unique_ptr<IBitmap> image = KeyedImage();
    CBitmap32 bitmap;
    bitmap.ConstructFromImage(image.get(), true, false, false);
    ASSERT_TRUE(bitmap.valid);
    for (int32_t i = 0; i < 16; ++i) {
        const bool blue = i == 5 || i == 6 || i == 9 || i == 10;
        const bool nextToBlue = i == 1 || i == 2 || i == 4 || i == 7 || i == 8 || i == 11 || i == 13 || i == 14;
        const uint32_t expected = blue ? kBlue : nextToBlue ? (kBlue & 0xFFFFFF) : (kMagenta & 0xFFFFFF);
        EXPECT_EQ(bitmap.pixels[i], expected) << "pixel " << i;
    }
}

TEST(Bitmap32, SmoothingTakesThirtyTwoPerTransparentNeighbour)
{
    // A 3 x 3 opaque image whose bottom-left corner alone is the key colour.
    std::vector<uint32_t> pixels(9, kBlue);
    pixels[6] = kMagenta;
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels.data()), 3, 3));
    std::unique_ptr<IBitmap> image(loader->GetFrame(0));
    CBitmap32 bitmap;
    bitmap.ConstructFromImage(image.get(), true, true, false);
    EXPECT_EQ(bitmap.pixels[4] >> 24, 223u) << "diagonal to the one transparent pixel";
    EXPECT_EQ(bitmap.pixels[2] >> 24, 255u);
    EXPECT_EQ(bitmap.pixels[6] >> 24, 0u);
}

TEST(Bitmap32, TheDirectFlagKeepsAlphaAndAppliesNoKeyUnlessAsked)
{
    std::unique_ptr<IBitmap> image = KeyedImage(77);
    CBitmap32 direct;
    direct.ConstructFromImage(image.get(), false, false, true);
    EXPECT_EQ(direct.pixels[0], (kMagenta & 0xFFFFFF) | (77u << 24));
    EXPECT_EQ(direct.pixels[5], kBlue);
    CBitmap32 keyed;
    keyed.ConstructFromImage(image.get(), true, false, true);
    EXPECT_EQ(keyed.pixels[0] >> 24, 0u);
    CBitmap32 converted;
    converted.ConstructFromImage(image.get(), false, false, false);
    EXPECT_EQ(converted.pixels[0], kMagenta) << "the converted path sets alpha 255";
}

TEST(Bitmap32, ResizeRepeatsPixelsAndIgnoresItsOwnSize)
{
    CBitmap32 bitmap;
    bitmap.ConstructFilled(2, 2, 0);
    const uint32_t corners[4] = {Rgba(1, 0, 0), Rgba(2, 0, 0), Rgba(3, 0, 0), Rgba(4, 0, 0)};
    for (int i = 0; i < 4; ++i)
        bitmap.pixels[i] = corners[i];
    const uint32_t* before = bitmap.pixels;
    bitmap.Resize(2, 2);
    EXPECT_EQ(bitmap.pixels, before);
    bitmap.Resize(4, 4);
    ASSERT_EQ(bitmap.width, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.pixels[y * 4 + x], corners[(y / 2) * 2 + x / 2]) << x << "," << y;
}

TEST(Bitmap32, FilledSwapsRedAndBlueAndBoundsOfAnEmptyImageAreInverted)
{
    CBitmap32 filled;
    filled.ConstructFilled(0, 3, 0x0000FF);
    EXPECT_EQ(filled.width, 1);
    EXPECT_EQ(filled.pixels[0], Rgba(0, 0, 255));
    CBitmap32 empty;
    empty.ConstructFilled(10, 10, 0);
    for (int32_t i = 0; i < 100; ++i)
        empty.pixels[i] = 0;
    float* bounds = empty.GetOpaqueBounds();
    EXPECT_EQ(bounds[0], 9.0f);
    EXPECT_EQ(bounds[1], 9.0f);
    EXPECT_EQ(bounds[2], 0.0f);
    EXPECT_EQ(bounds[3], 0.0f);
    MemoryManager_Free(bounds);
    empty.pixels[3 * 10 + 2] = Rgba(1, 1, 1, 1);
    bounds = empty.GetOpaqueBounds();
    EXPECT_EQ(bounds[0], 2.0f);
    EXPECT_EQ(bounds[3], 3.0f);
    MemoryManager_Free(bounds);
}

TEST(Bitmap32, SubRectsOutsideTheSourceAreNotValidAndGreyLimitsAlpha)
{
    CBitmap32 source;
    source.ConstructFilled(4, 4, 0);
    source.pixels[1 * 4 + 2] = Rgba(9, 9, 9);
    CBitmap32 part;
    part.ConstructSubRect(source, 2, 1, 2, 3);
    ASSERT_TRUE(part.valid);
    EXPECT_EQ(part.pixels[0], Rgba(9, 9, 9));
    part.ConstructSubRect(source, 3, 0, 2, 1);
    EXPECT_FALSE(part.valid);
    CBitmap32 grey;
    grey.ConstructFilled(2, 1, 0);
    grey.pixels[0] = Rgba(30, 60, 90, 0);
    source.SetAlphaFromGrey(&grey);
    EXPECT_EQ(source.pixels[0] >> 24, 60u);
    EXPECT_EQ(source.pixels[1] >> 24, 0u);
    EXPECT_EQ(source.pixels[2] >> 24, 255u) << "outside the overlap";
}

TEST(Bitmap, LoaderHasOneFrameAndToBitmapRoundTrips)
{
    const uint32_t pixels[2] = {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(reinterpret_cast<const uint8_t*>(pixels), 2, 1));
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_FALSE(loader->HasOwnFrames());
    std::unique_ptr<IBitmap> frame(loader->GetFrame(0));
    EXPECT_EQ(frame->GetFormat(), BITMAP_FORMAT_32);
    CBitmap32 bitmap;
    bitmap.ConstructFromImage(frame.get(), false, false, true);
    std::unique_ptr<TBitmap> back(bitmap.ToBitmap());
    uint8_t* row;
    int32_t pitch;
    const uint8_t* first = back->Lock(0, &row, &pitch);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(Pixels(first, 2, 1), std::vector<uint32_t>(pixels, pixels + 2));
    TBitmap copy;
    copy.CopyFrom(frame.get());
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(copy.GetFormat(), BITMAP_FORMAT_32);
    CBitmap32 invalid;
    EXPECT_EQ(invalid.ToBitmap(), nullptr);
}

}  // namespace
