// Script vertex buffers drawn into the real game window on a virtual X
// display, read back from the X server: a submit textured with a surface's
// texture, and a list whose stray vertex must stay out of the next buffer.
// Skipped where Xvfb is missing.
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "tests/vertexbuffer/VertexTestSupport.h"
#include "tests/window/GameWindowXvfb.h"

namespace vertexsubmitxvfb {

using namespace gamewindow;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr float kQuad = 64.0f;  // pixels: the quads cover (0, 0) to (64, 64)
constexpr uint32_t kShownBlack = 0x000000;
constexpr uint32_t kShownWhite = 0xFFFFFF;
constexpr uint32_t kShownBlue = 0x0000FF;

class VertexSubmitXvfbTest : public GameWindowXvfbTest {
protected:
    // The game's window and device with the vertex and drawing builtins.
    bool Open()
    {
        if (!StartDisplay())
            return false;
        if (!OpenGame(kShowCursor, kWidth, kHeight))
            return false;
        vertextest::RegisterVertexFamily();
        int32_t id;
        if (!Function_Find("surface_get_texture", &id))
            InitGraphicFunctions();
        format = vertextest::MakeFormat(
            {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
        return true;
    }

    // A white quad over (0, 0) to (kQuad, kQuad), or as many vertices at its corner.
    int32_t Quad(int32_t atTheCorner = 0) const { return vertextest::TexturedQuad(format, kQuad, atTheCorner); }

    // The window's picture after frames that draw on black in window pixels;
    // false after ten seconds without one of the window's size on black.
    bool Shown(const std::function<void()>& drawScene)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        for (int32_t frame = 1; Clock::now() < end; ++frame) {
            Start_Frame();
            Graphics_SetViewport(0, 0, kWidth, kHeight);
            GR_SetOrthoView(0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f);
            GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
            drawScene();
            VertexBuilder_Flush();
            End_Frame(true);
            ProcessMessages();
            // A few frames alike, so that the server shows one of them.
            if (frame >= 3 && XWindowState_ReadPicture(Window_Handle(), &picture) && picture.width == kWidth &&
                picture.height == kHeight && picture.At(kWidth - 1, kHeight - 1) == kShownBlack)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Every pixel of the quad's box has the colour, and the pixels beside it are black.
    void ExpectQuadShows(uint32_t colour) const
    {
        for (int32_t y = 0; y < int32_t(kQuad); ++y) {
            for (int32_t x = 0; x < int32_t(kQuad); ++x)
                ASSERT_EQ(picture.At(x, y), colour) << "at " << x << ", " << y;
        }
        EXPECT_EQ(picture.At(int32_t(kQuad) + 1, 10), kShownBlack);
        EXPECT_EQ(picture.At(10, int32_t(kQuad) + 1), kShownBlack);
    }

    vertextest::VertexScope scope;
    ErrorCapture errors;
    XWindowPicture picture;
    int32_t format = -1;
};

// One window for both, a virtual display costing most of the test.
TEST_F(VertexSubmitXvfbTest, ATexturedSubmitAndOneAfterAStrayVertexShowInTheWindow)
{
    if (!Open())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    const int32_t whole = Quad();
    const int32_t blue = Surface_Create(2, 2, -1);
    ASSERT_TRUE(Surface_SetTarget(0, blue));
    GR_Draw_Clear(0xFFFF0000);
    Surface_ResetTarget();
    const Val texture = Call("surface_get_texture", {Real(blue)});
    {
        SCOPED_TRACE("textured with the surface");
        ASSERT_TRUE(Shown([&] { Call("vertex_submit", {Real(whole), Real(PRIM_TRIANGLELIST), texture}); }));
        ExpectQuadShows(kShownBlue);
    }
    {
        SCOPED_TRACE("after a stray vertex");
        const int32_t stray = Quad(7);
        ASSERT_TRUE(Shown([&] {
            Call("vertex_submit", {Real(stray), Real(PRIM_TRIANGLELIST), Real(-1)});
            Call("vertex_submit", {Real(whole), Real(PRIM_TRIANGLELIST), Real(-1)});
        }));
        ExpectQuadShows(kShownWhite);
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
    Call("surface_free", {Real(blue)});
    CloseGame();
}

}  // namespace vertexsubmitxvfb
