// Animated GIFs from surfaces, decoded again with giflib: the 3-3-2 frames,
// quantised frames, the area outside the surface, the blocks every frame
// carries and the builtins' handles.
#include <gif_lib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Misc/Misc_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Image/Graphics_GifWriter.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Surface/Graphics_SurfaceBuffer.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestValues.h"

namespace {

using namespace gfxtest;

struct GifDecoded {
    std::string header;
    GifFileType* gif = nullptr;
    ~GifDecoded()
    {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
    // The colour of frame f's pixel i, red in the low byte.
    uint32_t Colour(int f, int i) const
    {
        const SavedImage& frame = gif->SavedImages[f];
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const GifColorType& c = map->Colors[frame.RasterBits[i]];
        return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
    }
};

struct GifReader {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* gifReader = static_cast<GifReader*>(gif->UserData);
    const size_t n = std::min(size_t(length), gifReader->bytes->size() - gifReader->at);
    memcpy(out, gifReader->bytes->data() + gifReader->at, n);
    gifReader->at += n;
    return int(n);
}

class GifWriter : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Graphics_InstallBufferServices();
    }

    // A surface filled with one colour (red in the low byte).
    int32_t Filled(int32_t width, int32_t height, uint32_t colour)
    {
        const int32_t id = Surface_Create(width, height, -1);
        EXPECT_TRUE(Surface_SetTarget(0, id));
        GR_Draw_Clear(colour);
        Surface_ResetTarget();
        return id;
    }
    // A surface holding the pixels given.
    int32_t Painted(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        const int32_t id = Surface_Create(width, height, -1);
        const int32_t buffer = Buffer_Create(width * height * 4, BUFFER_FIXED, 1);
        memcpy(Buffer_Get(buffer)->data, pixels.data(), pixels.size() * 4);
        Buffer_Get(buffer)->SetSurface(id, 0);
        Buffer_Free(buffer);
        return id;
    }
    // Finishes the GIF and decodes the bytes of its buffer.
    void Finish(int32_t gif, GifDecoded* out)
    {
        const int32_t buffer = Gif_Finish(gif);
        ASSERT_GE(buffer, 0);
        IBuffer* b = Buffer_Get(buffer);
        bytes.assign(b->data, b->data + b->usedSize);
        Buffer_Free(buffer);
        out->header.assign(bytes.begin(), bytes.begin() + std::min<size_t>(6, bytes.size()));
        gifReader = {&bytes, 0};
        int error = 0;
        out->gif = DGifOpen(&gifReader, ReadGifBytes, &error);
        ASSERT_NE(out->gif, nullptr) << error;
        ASSERT_EQ(DGifSlurp(out->gif), GIF_OK) << out->gif->Error;
    }

    std::vector<uint8_t> bytes;
    GifReader gifReader = {nullptr, 0};
};

TEST_F(GifWriter, AnUnquantisedFrameUsesThe332Palette)
{
    const int32_t gif = Gif_Open(2, 2, 0);
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Gif_AddSurface(gif, Filled(2, 2, 0xFF0000FF), 10, 0, 0, false), 0);
    GifDecoded d;
    Finish(gif, &d);
    EXPECT_EQ(d.header, "GIF89a");
    ASSERT_EQ(d.gif->ImageCount, 1);
    EXPECT_EQ(d.gif->SWidth, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.gif->SavedImages[0].RasterBits[i], 224) << "pure red: 7 x 32";
    EXPECT_EQ(d.Colour(0, 0), 239u | 15u << 8 | 31u << 16);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(d.gif, 0, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 10);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
}

TEST_F(GifWriter, EveryFrameLoopsAndTheSlotIsReused)
{
    const int32_t gif = Gif_Open(2, 2, 0);
    const int32_t surface = Filled(2, 2, 0xFF00FF00);
    Gif_AddSurface(gif, surface, 5, 0, 0, false);
    Gif_AddSurface(gif, surface, 5, 0, 0, false);
    GifDecoded d;
    Finish(gif, &d);
    ASSERT_EQ(d.gif->ImageCount, 2);
    for (int f = 0; f < 2; ++f) {
        const SavedImage& frame = d.gif->SavedImages[f];
        ASSERT_GE(frame.ExtensionBlockCount, 2) << f;
        EXPECT_EQ(frame.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE) << f;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(frame.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0") << f;
        EXPECT_EQ(frame.ExtensionBlocks[1].Bytes[0], 1) << f;
    }
    const int32_t again = Gif_Open(2, 2, 0);
    EXPECT_EQ(again, gif) << "a finished GIF's slot is free again";
    const int32_t buffer = Gif_Finish(again);
    EXPECT_GE(buffer, 0);
    Buffer_Free(buffer);
    EXPECT_EQ(Gif_Finish(again), -1) << "finished: the handle is gone";
}

TEST_F(GifWriter, TheHalfOutsideTheSurfaceIsBackground)
{
    const int32_t red = Filled(4, 4, 0xFF0000FF);
    const int32_t plain = Gif_Open(4, 4, 0xFF0000);  // blue background: index 3
    Gif_AddSurface(plain, red, 0, 2, 0, false);
    GifDecoded d;
    Finish(plain, &d);
    const GifByteType* raster = d.gif->SavedImages[0].RasterBits;
    EXPECT_EQ(raster[0], 224);
    EXPECT_EQ(raster[1], 224);
    EXPECT_EQ(raster[2], 3);
    EXPECT_EQ(raster[15], 3);

    const int32_t green = Filled(32, 32, 0xFF00FF00);
    const int32_t quantised = Gif_Open(32, 32, 0);
    Gif_AddSurface(quantised, green, 0, 16, 0, true);
    GifDecoded q;
    Finish(quantised, &q);
    EXPECT_EQ(q.Colour(0, 0), 0x00FF00u);
    EXPECT_EQ(q.Colour(0, 20), 0u) << "outside: the entry nearest black";
}

TEST_F(GifWriter, OneColourQuantisesToThatColour)
{
    const uint32_t colour = 10u | 200u << 8 | 77u << 16;
    const int32_t gif = Gif_Open(40, 30, 0);
    Gif_AddSurface(gif, Filled(40, 30, 0xFF000000 | colour), 0, 0, 0, true);
    GifDecoded d;
    Finish(gif, &d);
    for (int i = 0; i < 40 * 30; ++i)
        ASSERT_EQ(d.Colour(0, i), colour) << i;
}

TEST_F(GifWriter, AGradientQuantisesClosely)
{
    std::vector<uint32_t> pixels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x)
            pixels[y * 64 + x] = 0xFF000000 | ((x + y) * 2) | (255 - (x + y) * 2) << 8 | (x + y) << 16;
    }
    const int32_t gif = Gif_Open(64, 64, 0);
    Gif_AddSurface(gif, Painted(64, 64, pixels), 0, 0, 0, true);
    GifDecoded d;
    Finish(gif, &d);
    double error = 0.0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t got = d.Colour(0, int(i));
        for (int shift = 0; shift < 24; shift += 8)
            error += std::abs(int((got >> shift) & 0xFF) - int((pixels[i] >> shift) & 0xFF));
    }
    EXPECT_LT(error / double(pixels.size() * 3), 2.0) << "the 3-3-2 palette is off by 10.7";
}

TEST_F(GifWriter, BadHandlesSizesAndSurfacesAreRefused)
{
    EXPECT_EQ(Gif_Open(0, 10, 0), -1);
    EXPECT_EQ(Gif_Open(10, GIF_MAX_SIZE + 1, 0), -1);
    const int32_t gif = Gif_Open(2, 2, 0);
    EXPECT_EQ(Gif_AddSurface(gif, 99, 0, 0, 0, false), -1);
    EXPECT_EQ(Gif_AddSurface(gif + 7, Filled(2, 2, 0), 0, 0, 0, false), -1);
    EXPECT_EQ(Gif_Finish(gif + 7), -1);
    ErrorSuppressScope quiet;
    EXPECT_EQ(Gif_AddSurface(gif, Filled(2, 2, 0), 0, 0, 0, true), 0) << "too small, reported, still added";
    EXPECT_TRUE(g_ErrorPending);
    const int32_t buffer = Gif_Finish(gif);
    EXPECT_GE(buffer, 0);
    Buffer_Free(buffer);
}

TEST_F(GifWriter, TheBuiltinsSaveAFile)
{
    int32_t id = -1;
    if (!Function_Find("gif_open", &id))
        InitMiscFunctions();
    TempGameFolder area{"GraphicsTest"};
    {
        ErrorSuppressScope quiet;
        EXPECT_EQ(Number(Call("gif_open", {4.0})), -1);
    }
    const double gif = Number(Call("gif_open", {32.0, 32.0}));
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Number(Call("gif_add_surface", {gif, double(Filled(32, 32, 0xFFFFFFFF)), 4.0})), 0);
    EXPECT_EQ(Number(Call("gif_save", {gif, "out.gif"})), 0);
    const std::vector<uint8_t> saved = ReadBytes(area.save / "out.gif");
    ASSERT_GE(saved.size(), 6u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "GIF89a");
    EXPECT_EQ(Number(Call("gif_save_buffer", {gif})), -1) << "saved: the handle is gone";
}

// The file name is read before the image is finished into its buffer: a
// toString that deletes every buffer, the image's among them, and makes
// one of its own in the freed slot fails the save and leaves its own buffer.
TEST_F(GifWriter, ANameWhoseToStringReplacesTheImagesBufferFailsTheSave)
{
    int32_t id = -1;
    if (!Function_Find("gif_open", &id))
        InitMiscFunctions();
    TempGameFolder area{"GraphicsTest"};
    const double gif = Number(Call("gif_open", {32.0, 32.0}));
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Number(Call("gif_add_surface", {gif, double(Filled(32, 32, 0xFFFFFFFF)), 4.0})), 0);
    int32_t own = -1;
    const ConvertingStruct replacing("toString", [&own] {
        int32_t last = -1;
        int32_t capacity = 0;
        Buffer_Count(&last, &capacity);
        for (int32_t handle = 0; handle <= last; ++handle)
            Buffer_Free(handle);
        own = Buffer_Create(8, BUFFER_GROW, 1);
        return Val("out.gif");
    });
    EXPECT_EQ(Number(Call("gif_save", {gif, replacing})), -1);
    EXPECT_FALSE(std::filesystem::exists(area.save / "out.gif"));
    ASSERT_NE(Buffer_Get(own), nullptr);
    EXPECT_EQ(Buffer_Get(own)->usedSize, 0);
    Buffer_Free(own);
}

}  // namespace
