// Surfaces and the target stack on an offscreen device.
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Files/DebugRemote/DebugViews.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace gfxtest;

// The two messages differ only in their first letter and mark two limits: this one the number of
// stack entries, the next the number of render-target levels.
const char* const kStackFull =
    "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";
const char* const kTargetStackFull =
    "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";

class Surfaces : public DeviceTest {
protected:
    void TearDown() override
    {
        // Surface_ResetTarget is repeated until the stack is empty, so a test that ends with
        // targets still set, as the nesting tests do, leaves none to the next.
        while (g_Surfaces.stackCount > 0)
            Surface_ResetTarget();
        DeviceTest::TearDown();
    }
    ErrorCapture errors;
};

// A third argument of -1 asks for a new id, and a freed id is not given out again: with 1 freed
// the next is 3. A missing id as the third argument fails instead of making that surface.
TEST_F(Surfaces, IdsComeFromACounterThatSkipsNothingFreed)
{
    EXPECT_EQ(Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(Surface_Create(8, 8, -1), 1);
    EXPECT_EQ(Surface_Create(8, 8, -1), 2);
    Surface_Free(1, false);
    EXPECT_FALSE(Surface_Exists(1));
    EXPECT_EQ(Surface_Create(8, 8, -1), 3);
    EXPECT_EQ(Surface_GetWidth(1), -1);
    EXPECT_EQ(Surface_GetWidth(3), 8);
    EXPECT_EQ(Surface_Create(8, 8, 7), -1) << "re-making a surface that does not exist";
    EXPECT_EQ(Surface_Create(0, 8, -1), -1);
    EXPECT_FALSE(Surface_Exists(4)) << "a failed create leaves no record";
}

// Setting the surface that is already the target adds a stack entry but no render-target level, so
// the stack's own size is what stops it.
TEST_F(Surfaces, NestingTheSameSurfaceStopsAtSeventeenEntries)
{
    const int32_t id = Surface_Create(8, 8, -1);
    for (int i = 0; i < SURFACE_STACK_SIZE; ++i)
        ASSERT_TRUE(Surface_SetTarget(0, id)) << i;
    EXPECT_EQ(g_TargetLevel, 1) << "only the first set pushed a render-target level";
    EXPECT_FALSE(Surface_SetTarget(0, id));
    EXPECT_EQ(errors.Last(), kStackFull);
    EXPECT_EQ(g_Surfaces.stackCount, SURFACE_STACK_SIZE);
}

// Each different surface takes a level as well as an entry, and there are eight levels. The ninth
// set fails after its entry was pushed, so the count is 9 while the target is still the eighth
// surface. A caller has to reset once for the failed set too.
TEST_F(Surfaces, NestingDistinctSurfacesStopsAtTheNinthRenderTargetLevel)
{
    int32_t ids[9];
    for (int32_t& id : ids)
        id = Surface_Create(4, 4, -1);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Surface_SetTarget(0, ids[i])) << i;
    EXPECT_FALSE(Surface_SetTarget(0, ids[8]));
    EXPECT_EQ(errors.Last(), kTargetStackFull);
    EXPECT_EQ(g_Surfaces.stackCount, 9) << "the entry stays pushed";
    EXPECT_EQ(Surface_GetTarget(), ids[7]);
    EXPECT_TRUE(Surface_ResetTarget()) << "the extra entry pops without a level";
    EXPECT_EQ(g_TargetLevel, 8);
}

// The second set of the same surface adds an entry but no level, so the first reset still leaves
// the surface as target and the second brings back the earlier viewport and view. A third has
// nothing to pop and is refused.
TEST_F(Surfaces, SettingTheSameSurfaceTwiceAndResettingTwiceRestoresEverything)
{
    const int32_t id = Surface_Create(8, 4, -1);
    const auto viewport = g_Display.viewport;
    const GR_ViewRect view = g_ViewRect;
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(g_Display.viewport.Width, 8.0f);
    EXPECT_EQ(g_ViewRect.height, 4.0f);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_EQ(g_TargetLevel, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), id);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(g_TargetLevel, 0);
    EXPECT_EQ(g_Display.viewport.Width, viewport.Width);
    EXPECT_EQ(g_ViewRect.width, view.width);
    EXPECT_EQ(g_ViewRect.height, view.height);
    EXPECT_FALSE(Surface_ResetTarget());
    EXPECT_EQ(errors.Last(), "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

// Freeing the surface that is the current target takes it off the stack, from 2 entries to 1, and
// makes the outer one the target again without a message.
TEST_F(Surfaces, FreeingTheCurrentTargetPopsOnce)
{
    const int32_t outer = Surface_Create(8, 8, -1);
    const int32_t inner = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, outer));
    ASSERT_TRUE(Surface_SetTarget(0, inner));
    Surface_Free(inner, false);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(g_Surfaces.stackCount, 1);
    EXPECT_EQ(Surface_GetTarget(), outer);
    EXPECT_FALSE(Surface_Exists(inner));
}

TEST_F(Surfaces, MissingSurfacesAndBusyResizesAreReported)
{
    EXPECT_FALSE(Surface_SetTarget(0, 12));
    EXPECT_EQ(errors.Last(), "Trying to set a surface target that does not exist.");
    EXPECT_FALSE(Surface_SetTarget(4, 12));
    EXPECT_FALSE(Surface_DrawPart(12, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1));
    EXPECT_EQ(errors.Last(), "Trying to use non-existing surface.");
    const int32_t id = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    EXPECT_TRUE(Surface_IsTarget(id));
    // A surface on the stack keeps its size; once it is reset, a resize works.
    EXPECT_FALSE(Surface_Resize(id, 16, 16));
    EXPECT_EQ(errors.Last(),
              "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
              "surface stack.");
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_TRUE(Surface_Resize(id, 16, 2));
    EXPECT_EQ(Surface_GetWidth(id), 16);
    EXPECT_EQ(Surface_GetHeight(id), 2);
}

// Once a surface is the application surface its width is answered from the stored size, so it
// reads 20 after the resize and even after a forced free. Surface_FreeAll is what clears the role.
TEST_F(Surfaces, TheApplicationSurfaceAnswersFromItsStoredSize)
{
    const int32_t id = Surface_Create(8, 8, -1);
    g_Surfaces.applicationSurface = id;
    ASSERT_TRUE(Surface_Resize(id, 20, 10));
    EXPECT_EQ(Surface_GetWidth(id), 20);
    Surface_Free(id, false);
    EXPECT_TRUE(Surface_Exists(id)) << "only with force";
    Surface_Free(id, true);
    EXPECT_EQ(Surface_GetWidth(id), 20);
    Surface_FreeAll();
    EXPECT_EQ(g_Surfaces.applicationSurface, SURFACE_NO_APPLICATION);
}

TEST_F(Surfaces, PixelsReadOutsideTheSurfaceAreZero)
{
    const int32_t id = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    GR_Draw_Clear(0xFF00FF00);
    ASSERT_TRUE(Surface_ResetTarget());
    // The grab starts at (-5, -5), so its pixel (5, 5) is the surface's (0, 0) and (9, 9) is (4,
    // 4). Pixel (9, 4) falls on surface row -1, the last row outside.
    IBitmap* bitmap = Surface_GetPixels(id, -5, -5, 10, 10);
    ASSERT_NE(bitmap, nullptr);
    uint8_t* row;
    int32_t pitch;
    // The pixels are copied before the bitmap they are read from is deleted.
    const std::vector<uint32_t> pixels = Pixels(bitmap->Lock(0, &row, &pitch), 10, 10);
    delete bitmap;
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[4 * 10 + 9], 0u);
    EXPECT_EQ(pixels[5 * 10 + 5], Rgba(0, 255, 0));
    EXPECT_EQ(pixels[9 * 10 + 9], Rgba(0, 255, 0));
    EXPECT_NE(log.Text().find("Trying to grab data from outside surface bounds: x = -5, y = -5, w = 10, h = 10\n"),
              std::string::npos);
}

TEST_F(Surfaces, SavingWritesAPNGOfTheDrawnPixels)
{
    TempGameFolder area{"GraphicsTest"};
    const int32_t id = Surface_Create(6, 4, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    GR_Draw_ClearAlpha(0x123456, 0.5f);
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(1, 1, 2, 2, false);
    ASSERT_TRUE(Surface_ResetTarget());
    ASSERT_TRUE(Surface_Save(id, "surface.png"));
    const std::vector<uint8_t> file = ReadBytes(area.save / "surface.png");
    int32_t w;
    int32_t h;
    const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &w, &h);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    const std::vector<uint32_t> pixels = Pixels(decoded, w, h);
    PNG_FreeDecoder();
    EXPECT_EQ(pixels, SurfacePixels(id));
    // 0x123456 has red in its low byte, hence 0x56 first, and alpha 0.5 is stored as 127. The save
    // keeps that alpha.
    EXPECT_EQ(pixels[0], Rgba(0x56, 0x34, 0x12, 127));
    EXPECT_EQ(pixels[6 + 1], Rgba(255, 0, 0));
}

TEST_F(Surfaces, AFailedSaveLeavesNoFile)
{
    TempGameFolder area{"GraphicsTest"};
    const int32_t id = Surface_Create(4, 4, -1);
    // A directory with the file's name makes the write fail. It is also the single entry counted
    // at the end, so a partial or temporary file left behind would raise the count to 2.
    fs::create_directories(area.save / "taken.png");
    EXPECT_FALSE(Surface_Save(id, "taken.png"));
    EXPECT_FALSE(Surface_Save(id + 1, "absent.png"));
    EXPECT_FALSE(fs::exists(area.save / "absent.png"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(area.save))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// 2,000 entries of one 256 x 256 surface asked for by the debugger: the
// reply holds the images whose pixels fit within its cap, and its count says
// how many.
TEST_F(Surfaces, ADebuggerImagesReplyHoldsWhatFitsItsCapAndCountsIt)
{
    constexpr int32_t kSide = 256;
    constexpr uint32_t kEntries = 2000;
    const int32_t id = Surface_Create(kSide, kSide, -1);
    std::vector<uint32_t> words = {kEntries};
    for (uint32_t i = 0; i < kEntries; ++i)
        words.insert(words.end(), {uint32_t(id), 0u});
    Buffer_Standard request;
    request.InitFromMemory(reinterpret_cast<uint8_t*>(words.data()), int32_t(4 * words.size()), BUFFER_FIXED, 1, false);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_ReadCommand(nullptr, &reply, &request, 18);
    // 256 * 256 * 4 = 262144 bytes an image. Dividing the cap by it counts pixels alone, without
    // the 20 bytes of fields before each image, and drops the fraction.
    constexpr int64_t kPixels = int64_t(kSide) * kSide * 4;
    constexpr auto kHeld = uint32_t(kImageReplyBytes / kPixels);
    uint32_t count = 0;
    memcpy(&count, reply.data, 4);
    ASSERT_EQ(count, kHeld);
    // Four bytes of count, then for each entry five int32 fields and the pixels.
    EXPECT_EQ(int64_t(reply.cursor), 4 + kHeld * (20 + kPixels)) << "as many entries as it counts";
    // The step of kHeld - 1 visits just the first and the last entry held.
    for (uint32_t entry = 0; entry < kHeld; entry += kHeld - 1) {
        int32_t fields[5];
        memcpy(fields, reply.data + 4 + entry * (20 + kPixels), sizeof fields);
        EXPECT_EQ(fields[1], id);
        EXPECT_EQ(fields[2], kSide);
        EXPECT_EQ(fields[4], kPixels);
    }
}

TEST_F(Surfaces, DrawingASurfaceUsesItsPage)
{
    const int32_t source = Surface_Create(4, 4, -1);
    ASSERT_TRUE(Surface_SetTarget(0, source));
    GR_Draw_Clear(0xFF0000FF);
    ASSERT_TRUE(Surface_ResetTarget());
    const int32_t target = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    // Clears to transparent black so that what the draw did not reach reads as 0.
    GR_Draw_ClearAlpha(0, 0.0f);
    // Stretches 4 x 4 to 8 x 4: pixel (7, 3) is the last one covered and (0, 4) is in the first
    // row below.
    Surface_DrawStretched(source, 0, 0, 8, 4, 0xFFFFFF, 1.0f);
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(target);
    EXPECT_EQ(pixels[3 * 8 + 7], Rgba(255, 0, 0));
    EXPECT_EQ(pixels[4 * 8], 0u);
}

}  // namespace
