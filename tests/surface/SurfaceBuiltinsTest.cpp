// Surface and draw-state builtins through the builtin table, on an offscreen device.
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/DebugRemote/DebugViews.h"
#include "Files/Font/Text.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Room/DrawStage.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "host/d3d11/gl/Texture.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/MemoryShortage.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace gfxtest;

// Runs the surface and drawing builtins by name through Call, so the tests see the values and
// messages a script would. Cleared makes the filled surfaces that many tests start from, and
// errors holds the reported messages they compare.
class SurfaceBuiltins : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        // The lookup shows whether an earlier test in the process has already registered the
        // builtins, so they are registered once rather than for each test.
        if (!Function_Find("surface_create", &id))
            InitGraphicFunctions();
    }
    void TearDown() override
    {
        // A test that stopped at an ASSERT may have left surfaces on the target stack. They are
        // popped before the base class tears down, so nothing carries over into the next test.
        while (g_Surfaces.stackCount > 0)
            Surface_ResetTarget();
        GR_Draw_ResetCirclePrecision();
        GR_Text_Shutdown();
        DeviceTest::TearDown();
    }

    // Fills the surface by making it the target, clearing it and taking it off the stack again, so
    // the caller's target is back in place on return. The colour has red in its low byte: 0x0000FF
    // reads back as Rgba(255, 0, 0).
    int32_t Cleared(int32_t width, int32_t height, double colour)
    {
        const int32_t id = int32_t(Number(Call("surface_create", {Real(width), Real(height)})));
        Call("surface_set_target", {Real(id)});
        Call("draw_clear", {Real(colour)});
        Call("surface_reset_target");
        return id;
    }

    ErrorCapture errors;
};

// A refused size gives 0 here and not -1, and 0 is also an id a surface can have, so the message
// is what tells them apart. A 1 x 1 surface is the smallest accepted.
TEST_F(SurfaceBuiltins, CreateRefusesEmptySizes)
{
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}}) {
        errors.Clear();
        EXPECT_EQ(Number(Call("surface_create", {Real(w), Real(h)})), 0);
        EXPECT_EQ(errors.Last(),
                  "Can't create a surface with either a width or height with a value less than or equal to zero");
    }
    const double id = Number(Call("surface_create", {Real(1), Real(1)}));
    EXPECT_GE(id, 0);
    EXPECT_EQ(Number(Call("surface_exists", {Real(id)})), 1);
    EXPECT_EQ(Number(Call("surface_create_ext", {Real(1), Real(1), Real(0)})), -1);
    EXPECT_EQ(errors.Last(), "surface_create_ext() not supported");
}

// Fails the given storage of those asked for since the count was reset, counting from 1.
int g_StorageAsked = 0;
// Set together with a reset of g_StorageAsked to 0; a count left from an earlier surface would put
// the failure at the wrong request.
int g_StorageFailing = 0;

// Counts a request each time it is asked and fails exactly one. With g_StorageFailing at 2 the
// first request compares 1 with 2 and passes, the second compares 2 with 2 and fails.
bool FailTheChosenStorage()
{
    return ++g_StorageAsked == g_StorageFailing;
}

// A surface with a depth buffer asks for storage twice, for the colour and then for the depth.
// Each request is failed in turn, and both times the create must give -1 and report the failure.
TEST_F(SurfaceBuiltins, ASurfaceTheDeviceHasNoRoomForIsReportedAndNotMade)
{
    const bool headless = g_CommandLine.headless;
    // Headless, the device's error report goes to the error console.
    g_CommandLine.headless = true;
    TestConsole reports(g_pErrorConsole);
    const bool depth = g_SurfaceDepth;
    // Disabling with 0 turns depth buffers on. Without one there would be no second request, and
    // the pass with failing at 2 would make its surface.
    Call("surface_depth_disable", {Real(0)});
    host::d3d11::GLTexture_FailStorage = FailTheChosenStorage;
    double made[2];
    for (int failing : {1, 2}) {
        g_StorageAsked = 0;
        g_StorageFailing = failing;
        made[failing - 1] = Number(Call("surface_create", {Real(64), Real(32)}));
    }
    // The hook and the globals go back before the first check, since an ASSERT that fails leaves
    // the function at once and would let them reach later tests.
    host::d3d11::GLTexture_FailStorage = nullptr;
    g_CommandLine.headless = headless;
    g_SurfaceDepth = depth;

    EXPECT_EQ(made[0], -1) << "no room for the colour";
    EXPECT_EQ(made[1], -1) << "no room for the depth buffer";
    const std::string report = "Win32 function failed: HRESULT: 0x8007000e";
    const std::string text = reports.Text();
    ASSERT_EQ(text.find(report), 0u) << text;
    EXPECT_NE(text.find(report, report.size()), std::string::npos) << "each failure has its line";
    const double id = Number(Call("surface_create", {Real(64), Real(32)}));
    EXPECT_EQ(Number(Call("surface_exists", {Real(id)})), 1);
    EXPECT_EQ(Number(Call("surface_get_width", {Real(id)})), 64);
    Call("surface_free", {Real(id)});
}

// A resize the device has no room for leaves the surface as it was: its
// size and what was drawn into it. Once there is room it resizes.
TEST_F(SurfaceBuiltins, AResizeTheDeviceHasNoRoomForKeepsTheSurface)
{
    const bool headless = g_CommandLine.headless;
    g_CommandLine.headless = true;
    TestConsole reports(g_pErrorConsole);
    const int32_t id = Cleared(16, 8, 0x0000FF);
    host::d3d11::GLTexture_FailStorage = [] { return true; };
    const Val refused = Call("surface_resize", {Real(id), Real(32), Real(32)});
    host::d3d11::GLTexture_FailStorage = nullptr;
    g_CommandLine.headless = headless;

    EXPECT_NE(Number(refused), 1);
    EXPECT_EQ(reports.Text().find("Win32 function failed: HRESULT: 0x8007000e"), 0u) << reports.Text();
    ASSERT_EQ(Number(Call("surface_exists", {Real(id)})), 1);
    EXPECT_EQ(Number(Call("surface_get_width", {Real(id)})), 16);
    EXPECT_EQ(Number(Call("surface_get_height", {Real(id)})), 8);
    // Pixel (15, 7) is the last of the 16 x 8 surface, so a surface made anew or cut short would
    // show here.
    EXPECT_EQ(Number(Call("surface_getpixel", {Real(id), Real(15), Real(7)})), 0x0000FF) << "its contents stay";
    EXPECT_EQ(Number(Call("surface_resize", {Real(id), Real(32), Real(32)})), 1);
    EXPECT_EQ(Number(Call("surface_get_width", {Real(id)})), 32);
    Call("surface_free", {Real(id)});
}

// A read-back the memory has no room for fails as one of a missing surface
// does, at whichever block it runs out: the one the pixels go to, or the
// device's copy before it. Once there is room the same calls work.
TEST_F(SurfaceBuiltins, AReadBackWithoutMemoryFailsAndWorksOnceThereIsRoom)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's allocator does not run out at the data limit";
#endif
    TempGameFolder area{"GraphicsTest"};
    const bool headless = g_CommandLine.headless;
    g_CommandLine.headless = true;
    TestConsole reports(g_pErrorConsole);
    const int32_t id = Cleared(2048, 2048, 0x0000FF);
    // The image takes 2048 * 2048 * 4 bytes, which is 16 MiB. With 8 MiB of room the first such
    // block already fails; with 24 MiB one fits and a second does not.
    for (const uint64_t room : {8ull << 20, 24ull << 20}) {
        SCOPED_TRACE(room);
        memtest::MemoryShortage shortage(room);
        ASSERT_TRUE(shortage.Lowered());
        Call("surface_save", {Real(id), Str("big.png")});
        IBitmap* image = Surface_GetPixels(id, 0, 0, 2048, 2048);
        // The memory comes back before the checks, which may need to allocate for their own
        // messages.
        shortage.GiveBack();
        EXPECT_FALSE(fs::exists(area.save / "big.png"));
        EXPECT_EQ(image, nullptr);
        delete image;
    }
    g_CommandLine.headless = headless;
    Call("surface_save", {Real(id), Str("big.png")});
    EXPECT_TRUE(fs::exists(area.save / "big.png"));
    std::unique_ptr<IBitmap> image(Surface_GetPixels(id, 0, 0, 2048, 2048));
    ASSERT_NE(image, nullptr);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    const uint8_t* bits = image->Lock(2047, &row, &pitch);
    ASSERT_NE(bits, nullptr);
    uint32_t last = 0;
    // Byte 2047 * 4 = 8188 is where the last pixel of a 2048 pixel row begins. memcpy reads it
    // without assuming that the row is aligned for uint32_t.
    memcpy(&last, row + 2047 * 4, 4);
    EXPECT_EQ(last, Rgba(255, 0, 0));
    image->Unlock(row);
    Call("surface_free", {Real(id)});
}

// The builtin refuses a surface that is on the stack and leaves both it and the target alone,
// where Surface_Free called directly pops the current target and frees it. Freeing -1 is ignored
// without a message.
TEST_F(SurfaceBuiltins, ASurfaceOnTheStackCannotBeFreed)
{
    Call("surface_free", {Real(-1)});
    EXPECT_TRUE(errors.Messages().empty());
    const int32_t id = int32_t(Number(Call("surface_create", {Real(4), Real(4)})));
    EXPECT_EQ(Number(Call("surface_set_target", {Real(id)})), 1);
    Call("surface_free", {Real(id)});
    EXPECT_EQ(errors.Last(),
              "Surface in use via surface_set_target(). It can not be freed until it has been removed "
              "from the surface stack.");
    EXPECT_EQ(Number(Call("surface_exists", {Real(id)})), 1);
    EXPECT_EQ(Number(Call("surface_get_target")), id);
    EXPECT_EQ(Number(Call("surface_reset_target")), 1);
    Call("surface_free", {Real(id)});
    EXPECT_EQ(Number(Call("surface_exists", {Real(id)})), 0);
    EXPECT_EQ(Number(Call("surface_get_width", {Real(id)})), -1);
}

// Slots run from 0 to 3, so 4 and -1 lie just outside at either end. Reading one gives -1, setting
// slot 4 gives 0, and no error is reported.
TEST_F(SurfaceBuiltins, TargetSlotsOutsideTheFourAreRefusedQuietly)
{
    const int32_t id = int32_t(Number(Call("surface_create", {Real(4), Real(4)})));
    EXPECT_EQ(Number(Call("surface_get_target_ext", {Real(4)})), -1);
    EXPECT_EQ(Number(Call("surface_get_target_ext", {Real(-1)})), -1);
    EXPECT_EQ(Number(Call("surface_set_target_ext", {Real(4), Real(id)})), 0);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(SurfaceBuiltins, PixelReadsWithAndWithoutAlpha)
{
    const int32_t id = int32_t(Number(Call("surface_create", {Real(2), Real(2)})));
    Call("surface_set_target", {Real(id)});
    Call("draw_clear_alpha", {Real(255), Real(0.5)});
    Call("surface_reset_target");
    EXPECT_EQ(Number(Call("surface_getpixel", {Real(id), Real(1), Real(1)})), 255);
    // Alpha 0.5 is stored as 127, since 0.5 * 255 = 127.5 loses its fraction. Multiplying by
    // 16777216, which is 2 to the 24th, puts it in the top byte above the colour 255.
    EXPECT_EQ(Number(Call("surface_getpixel_ext", {Real(id), Real(1), Real(1)})), 255 + 127.0 * 16777216);
    EXPECT_EQ(Number(Call("surface_getpixel", {Real(id + 1), Real(0), Real(0)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to use non-existing surface.");
}

TEST_F(SurfaceBuiltins, CopyLeavesStateAndTargetsAsTheyWere)
{
    const int32_t dest = Cleared(16, 16, 0x000000);
    const int32_t source = Cleared(4, 4, 0x00FF00);
    // Blending is switched on so that a copy that changes this state and does not put it back
    // differs from the snapshot below.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    const RenderStateSet before = g_RenderStateManager.current;
    Call("surface_copy", {Real(dest), Real(10), Real(10), Real(source)});
    EXPECT_EQ(memcmp(&before, &g_RenderStateManager.current, sizeof before), 0);
    EXPECT_EQ(Number(Call("surface_get_target")), -1);
    const std::vector<uint32_t> pixels = SurfacePixels(dest);
    // A 4 x 4 source at (10, 10) covers columns and rows 10 to 13, so (13, 13) is its last pixel,
    // while (14, 14) and (10, 9) lie just outside and stay black.
    EXPECT_EQ(pixels[10 * 16 + 10], Rgba(0, 255, 0));
    EXPECT_EQ(pixels[13 * 16 + 13], Rgba(0, 255, 0));
    EXPECT_EQ(pixels[14 * 16 + 14], Rgba(0, 0, 0));
    EXPECT_EQ(pixels[9 * 16 + 10], Rgba(0, 0, 0));
    Call("surface_copy", {Real(dest), Real(0), Real(0), Real(99)});
    EXPECT_EQ(errors.Last(), "Trying to use non-existing surface.");
}

// A 4 x 4 surface whose pixel (x, y) has red 10 x, green 10 y and blue 7.
int32_t Numbered()
{
    const int32_t id = int32_t(Number(Call("surface_create", {Real(4), Real(4)})));
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            pixels.push_back(Rgba(uint8_t(10 * x), uint8_t(10 * y), 7));
    }
    GR_D3D_WritePixels(reinterpret_cast<const uint8_t*>(pixels.data()), GR_Texture_Get(Surface_GetTexture(id)), 0, 0, 4,
                       4);
    return id;
}

// The 2 x 2 block at (0, 0) goes to (2, 1), so (2, 1) takes the value of (0, 0) and (3, 2) that of
// (1, 1), which is Rgba(10, 10, 7). The second round does the same while the surface is also the
// render target, and the result must not differ.
TEST_F(SurfaceBuiltins, ASurfaceCopiedOntoItselfWhileItIsTheTargetCopies)
{
    for (const bool target : {false, true}) {
        const int32_t id = Numbered();
        if (target)
            Call("surface_set_target", {Real(id)});
        Call("surface_copy_part", {Real(id), Real(2), Real(1), Real(id), Real(0), Real(0), Real(2), Real(2)});
        if (target)
            Call("surface_reset_target");
        const std::vector<uint32_t> pixels = SurfacePixels(id);
        EXPECT_EQ(pixels[1 * 4 + 2], Rgba(0, 0, 7)) << target;
        EXPECT_EQ(pixels[2 * 4 + 3], Rgba(10, 10, 7)) << target;
        EXPECT_EQ(pixels[0 * 4 + 3], Rgba(30, 0, 7)) << "outside the copy: " << target;
        EXPECT_EQ(pixels[3 * 4 + 3], Rgba(30, 30, 7)) << "outside the copy: " << target;
        EXPECT_EQ(Number(Call("surface_get_target")), -1);
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

TEST_F(SurfaceBuiltins, ACopyTakesWhatTheSourceHasAtAnySize)
{
    const int32_t source = Numbered();
    const int32_t dest = Cleared(8, 8, 0x000000);
    // The largest int32. Adding a source position of 3 to such a width passes the int32 range, so
    // the copy has to clip without that sum wrapping.
    const double most = 2147483647.0;
    // Only (3, 3) of the source is inside; it lands at (5, 6).
    Call("surface_copy_part", {Real(dest), Real(5), Real(6), Real(source), Real(3), Real(3), Real(most), Real(most)});
    // From (-most, -most): the source's (0..3, 0..3) would land far to the left; nothing of it is inside.
    Call("surface_copy_part",
         {Real(dest), Real(most), Real(most), Real(source), Real(-most), Real(-most), Real(most), Real(most)});
    Call("surface_copy", {Real(dest), Real(-most), Real(0), Real(source)});
    std::vector<uint32_t> expected(64, Rgba(0, 0, 0));
    expected[6 * 8 + 5] = Rgba(30, 30, 7);
    EXPECT_EQ(SurfacePixels(dest), expected);
    // At x = -2 the first two source columns fall off the left edge and column 2 lands at 0. At y
    // = 6 only source rows 0 and 1 fit into the eight rows, so (1, 7) takes source (3, 1), and (2,
    // 7) is past the source's last column.
    Call("surface_copy", {Real(dest), Real(-2), Real(6), Real(source)});
    const std::vector<uint32_t> shifted = SurfacePixels(dest);
    EXPECT_EQ(shifted[6 * 8 + 0], Rgba(20, 0, 7));
    EXPECT_EQ(shifted[7 * 8 + 1], Rgba(30, 10, 7));
    EXPECT_EQ(shifted[7 * 8 + 2], Rgba(0, 0, 0));
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

TEST_F(SurfaceBuiltins, SaveWritesTheClearedColourOpaque)
{
    TempGameFolder area{"GraphicsTest"};
    const int32_t id = Cleared(3, 2, 0x0A0B0C);
    Call("surface_save", {Real(id), Str("whole.png")});
    Call("surface_save_part", {Real(id), Str("part.png"), Real(1), Real(0), Real(2), Real(1)});
    for (auto [name, w, h] : {std::tuple{"whole.png", 3, 2}, std::tuple{"part.png", 2, 1}}) {
        const std::vector<uint8_t> file = ReadBytes(area.save / name);
        int32_t width = 0;
        int32_t height = 0;
        const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        ASSERT_NE(decoded, nullptr) << name;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        // Copied into a vector first, because the decoded pixels belong to the decoder and are not
        // to be used after PNG_FreeDecoder.
        const std::vector<uint32_t> pixels = Pixels(decoded, width, height);
        PNG_FreeDecoder();
        EXPECT_EQ(pixels, std::vector<uint32_t>(size_t(w * h), Rgba(0x0C, 0x0B, 0x0A))) << name;
    }
}

// A rectangle larger than any surface is cut to the surface, with a console
// line, before memory is reserved for it; within that size the file is the
// rectangle's, the part off the surface clear.
TEST_F(SurfaceBuiltins, SavePartCutsARectangleLargerThanAnySurfaceToIt)
{
    TempGameFolder area{"GraphicsTest"};
    const uint32_t blue = Rgba(0x0C, 0x0B, 0x0A);
    const int32_t small = Cleared(4, 4, 0x0A0B0C);
    const int32_t eight = Cleared(8, 8, 0x0A0B0C);
    // A message is expected only when a side exceeds 16384. The first case cuts -5 to 99995 down
    // to 0 to 3 on both axes, giving 4 x 4; the second keeps columns 1 to 3 of row 2, giving 3 x
    // 1. A rectangle starting at column 4 of the small surface has nothing on it. The 16384 x 1
    // case is exactly at the limit, so its file keeps the full width.
    const struct {
        int32_t surface;
        double x, y, w, h;
        int32_t width, height;  // 0: no file
        const char* line;
    } cases[] = {
        {small, -5, -5, 100000, 100000, 4, 4,
         "surface_save_part: a rectangle of 100000 x 100000 is larger than 16384 pixels a side: the 4 x 4 of it on "
         "the surface is saved\n"},
        {small, 1, 2, 16385, 1, 3, 1,
         "surface_save_part: a rectangle of 16385 x 1 is larger than 16384 pixels a side: the 3 x 1 of it on the "
         "surface is saved\n"},
        {small, 4, 0, 100000, 100000, 0, 0,
         "surface_save_part: a rectangle of 100000 x 100000 is larger than 16384 pixels a side and lies outside the "
         "surface: nothing is saved\n"},
        {small, 2147483647.0, 0, 2147483647.0, 4, 0, 0,
         "surface_save_part: a rectangle of 2147483647 x 4 is larger than 16384 pixels a side and lies outside the "
         "surface: nothing is saved\n"},
        {small, -2147483648.0, 0, 2147483647.0, 4, 0, 0,
         "surface_save_part: a rectangle of 2147483647 x 4 is larger than 16384 pixels a side and lies outside the "
         "surface: nothing is saved\n"},
        {small, 0, 0, 16384, 1, 16384, 1, ""},
        {eight, 0, 0, 4, 4, 4, 4, ""},
        {eight, 0, 0, 10, 10, 10, 10, ""},
    };
    Call("surface_save", {Real(small), Str("part.png")});  // the save area's own line comes first
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
        // The previous case's file has to go, or a save that writes nothing would be judged by the
        // old one.
        fs::remove(area.save / "part.png");
        log.Clear();
        Call("surface_save_part", {Real(c.surface), Str("part.png"), Real(c.x), Real(c.y), Real(c.w), Real(c.h)});
        EXPECT_EQ(log.Text(), c.line);
        if (c.width == 0) {
            EXPECT_FALSE(fs::exists(area.save / "part.png"));
            continue;
        }
        const std::vector<uint8_t> file = ReadBytes(area.save / "part.png");
        int32_t width = 0;
        int32_t height = 0;
        const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        const std::vector<uint32_t> pixels = Pixels(decoded, width, height);
        PNG_FreeDecoder();
        const int32_t side = Surface_GetWidth(c.surface);
        // At most twelve columns of a row are compared. That takes in the edge at 4 or 8 and the
        // whole of the 10 x 10 case without walking all 16384 columns of the widest.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < std::min(width, 12); ++x)
                ASSERT_EQ(pixels[size_t(y) * size_t(width) + size_t(x)], x < side && y < side ? blue : 0u)
                    << x << "," << y;
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// Sides from 1 to 8192 are accepted. A refused size gives undefined rather than a number, and a
// missing id is reported with its own message.
TEST_F(SurfaceBuiltins, ResizeBoundsAndTheApplicationSurface)
{
    const int32_t id = int32_t(Number(Call("surface_create", {Real(4), Real(4)})));
    EXPECT_EQ(Number(Call("surface_resize", {Real(id), Real(8192), Real(1)})), 1) << "the bound is inclusive";
    EXPECT_EQ(Number(Call("surface_get_width", {Real(id)})), 8192);
    for (auto [w, h] : {std::pair{8193, 10}, std::pair{0, 10}}) {
        errors.Clear();
        EXPECT_EQ(Call("surface_resize", {Real(id), Real(w), Real(h)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(errors.Last(), "Invalid surface dimensions");
    }
    Call("surface_resize", {Real(id + 50), Real(8), Real(8)});
    EXPECT_EQ(errors.Last(), "Surface does not exist");
    // For the application surface the builtin records the wanted size in g_DrawStage and answers
    // 1; the surface itself stays 16 wide.
    g_Surfaces.applicationSurface = Surface_Create(16, 16, -1);
    EXPECT_EQ(Number(Call("surface_resize", {Real(g_Surfaces.applicationSurface), Real(20), Real(10)})), 1);
    EXPECT_TRUE(g_DrawStage.resizePending);
    EXPECT_EQ(g_DrawStage.resizeWidth, 20);
    EXPECT_EQ(Surface_Get(g_Surfaces.applicationSurface)->width, 16) << "nothing is made now";
    // Drops the recorded resize, which would otherwise still be pending for a later test.
    g_DrawStage = DrawStageState{};
}

TEST_F(SurfaceBuiltins, ScreenReadsAndSavesClipToTheWindow)
{
    TempGameFolder area{"GraphicsTest"};
    Call("draw_clear", {Real(0x00FF00)});
    // The whole screen is one colour, so this shows that fractional positions are accepted, not
    // which way they round.
    EXPECT_EQ(Number(Call("draw_getpixel", {Real(3.4), Real(2.6)})), 0x00FF00);
    EXPECT_EQ(Number(Call("draw_getpixel_ext", {Real(3), Real(3)})), 0xFF00FF00u);
    // From -5 to 15 on each axis, cut at 0, leaves 15 x 15.
    Call("screen_save_part", {Str("part.png"), Real(-5), Real(-5), Real(20), Real(20)});
    const std::vector<uint8_t> file = ReadBytes(area.save / "part.png");
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(width, 15);
    EXPECT_EQ(height, 15);
    EXPECT_EQ(Pixels(decoded, width, height)[0], Rgba(0, 255, 0));
    PNG_FreeDecoder();
    Call("screen_save_part", {Str("none.png"), Real(g_Display.displayWidth), Real(0), Real(4), Real(4)});
    EXPECT_FALSE(fs::exists(area.save / "none.png"));
    // Corners at the ends of the int32 range clip without overflowing.
    const double ends[][4] = {{-2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0},
                              {2147483647.0, 0, 2147483647.0, 4},
                              {-2147483648.0, 0, -2147483648.0, 4}};
    // In the first row the far corner is -2147483648 + 2147483647 = -1, just short of the window.
    // In the second the sum passes the int32 range, and in the third the width itself is negative.
    // No file may appear for them.
    for (const auto& e : ends) {
        Call("screen_save_part", {Str("none.png"), Real(e[0]), Real(e[1]), Real(e[2]), Real(e[3])});
        EXPECT_FALSE(fs::exists(area.save / "none.png")) << e[0] << " " << e[2];
    }
}

TEST_F(SurfaceBuiltins, TextStateAndMeasuresOfAnyValue)
{
    // Alignments are 0, 1 or 2; 3 and -1 are stored as 0 rather than clamped to the nearer end.
    for (auto [set, stored] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{2, 2}, std::pair{1, 1}}) {
        Call("draw_set_halign", {Real(set)});
        EXPECT_EQ(Number(Call("draw_get_halign")), stored) << set;
        Call("draw_set_valign", {Real(set)});
        EXPECT_EQ(Number(Call("draw_get_valign")), stored) << set;
    }
    Call("draw_set_halign", {Real(0)});
    Call("draw_set_valign", {Real(0)});
    Call("draw_set_font", {Real(57)});
    EXPECT_EQ(Number(Call("draw_get_font")), -1) << "an index without a font selects the default font";
    const double width = Number(Call("string_width", {Str("12")}));
    EXPECT_GT(width, 0);
    EXPECT_EQ(Number(Call("string_width", {Real(12)})), width) << "a number measures as its text";
    EXPECT_EQ(Number(Call("string_width_ext", {Str("12"), Real(-1), Real(-1)})), width);
}

TEST_F(SurfaceBuiltins, DrawStateReadsBackAsScriptsSeeIt)
{
    // The precision is brought to a multiple of four between 4 and 64. So 30 goes down to 28, 2 is
    // raised to 4 and 1000 is cut to 64.
    const std::pair<double, double> precisions[] = {{2, 4}, {30, 28}, {64, 64}, {1000, 64}};
    for (auto [set, read] : precisions) {
        Call("draw_set_circle_precision", {Real(set)});
        EXPECT_EQ(Number(Call("draw_get_circle_precision")), read) << set;
    }
    Call("draw_set_alpha", {Real(1.5)});
    EXPECT_EQ(Number(Call("draw_get_alpha")), 1);
    Call("draw_set_alpha", {Real(-1)});
    EXPECT_EQ(Number(Call("draw_get_alpha")), 0);
    Call("draw_set_alpha", {Real(0.5)});
    EXPECT_EQ(Number(Call("draw_get_alpha")), 127.0 / 255.0);
    Call("draw_set_colour", {Real(0x123456)});
    // 0x7F is the 127 stored by the alpha of 0.5 just above, so this check depends on that call
    // coming first.
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u) << "the alpha byte stays";
    EXPECT_EQ(Number(Call("draw_get_colour")), 0x123456);
    EXPECT_EQ(Number(Call("draw_enable_skeleton_blendmodes", {Bool(false)})), -1);
    EXPECT_EQ(Number(Call("draw_get_enable_skeleton_blendmodes")), 0);
    Call("draw_enable_skeleton_blendmodes", {Bool(true)});
}

// The debugger's image command sends a surface's pixels as they read back.
TEST_F(SurfaceBuiltins, TheDebuggerImageOfASurfaceIsItsPixels)
{
    const int32_t id = Cleared(4, 3, 0x3366CC);
    const Surface* surface = Surface_Get(id);
    ASSERT_NE(surface, nullptr);
    // One entry is asked for: the count of 1, then the surface id and a zero word.
    uint32_t words[] = {1, uint32_t(id), 0};
    Buffer_Standard request;
    request.InitFromMemory(reinterpret_cast<uint8_t*>(words), int32_t(sizeof words), BUFFER_FIXED, 1, false);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_WriteImages(&reply, &request);
    int32_t fields[6];
    // Six int32 fields take 24 bytes and 4 x 3 pixels of four bytes take 48, so the reply ends at
    // 72. The fields are the count, the texture page, the id, the width, the height and the byte
    // length of the pixels.
    ASSERT_EQ(reply.cursor, int32_t(sizeof fields) + 48);
    memcpy(fields, reply.data, sizeof fields);
    EXPECT_EQ(fields[0], 1);
    EXPECT_EQ(fields[1], surface->page);
    EXPECT_EQ(fields[2], id);
    EXPECT_EQ(fields[3], 4);
    EXPECT_EQ(fields[4], 3);
    EXPECT_EQ(fields[5], 48);
    uint8_t* pixels = GR_D3D_ReadPixels(GR_Texture_Get(surface->page), 0, 0, 4, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(memcmp(reply.data + sizeof fields, pixels, 48), 0);
    EXPECT_EQ(pixels[0], 0xCC) << "red in the low byte of the colour";
    // The read-back buffer is the caller's to release, and it goes back to the memory manager
    // rather than to delete.
    MemoryManager_Free(pixels);
}

}  // namespace
