// The built data.win drawn by the runner's draw stage on an offscreen device:
// before any code runs, the window is the backdrop with every button at rest
// on top of it, pixel for pixel as the writer drew them.
#include <fstream>
#include <iterator>
#include <sstream>

#include "Files/Room/Room_Draw.h"
#include "game/data/Art.h"
#include "game/data/Layout.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;
using namespace zandrel;

std::vector<uint8_t> BuiltFile()
{
    std::ifstream in(LX_GAME_DATA_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window as the layout composes it: the placed sprites' first frames in
// the layer's order, each covering what was drawn before.
Pixels Composed()
{
    const fontraster::Page face = fontraster::Rasterize(LX_GAME_FONT, 9.0f, 32, 126, 256, 256, false);
    const std::vector<std::optional<SpriteArt>> art = Art_Sprites(face);
    Image window = Image_Make(kRoomWidth, kRoomHeight, kClear);
    for (const Placement& p : kPlacements) {
        const Image& frame = art[size_t(p.sprite)]->frames[0];
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (Image_At(frame, x, y).a != 0)
                    Image_Fill(window, p.x + x, p.y + y, 1, 1, Image_At(frame, x, y));
    }
    Pixels pixels{kRoomWidth, kRoomHeight, {}};
    for (int y = 0; y < kRoomHeight; ++y)
        for (int x = 0; x < kRoomWidth; ++x) {
            const Colour c = Image_At(window, x, y);
            pixels.data.push_back(Rgba(c.r, c.g, c.b, c.a));
        }
    return pixels;
}

std::string PixelDifferences(const Pixels& got, const Pixels& want)
{
    std::ostringstream out;
    int shown = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.At(x, y) != want.At(x, y) && shown++ < 8)
                out << x << "," << y << ": " << std::hex << got.At(x, y) << " != " << want.At(x, y) << std::dec << "\n";
    return out.str();
}

class GameWindow : public DrawStageTest { };

TEST_F(GameWindow, FirstFrameShowsTheBackdropWithEveryButtonAtRest)
{
    if (!OpenDevice(kRoomWidth, kRoomHeight))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // No compiled game: the code entries run nothing, so every instance keeps frame 0.
    image = std::make_unique<LoadedImage>(BuiltFile());
    ASSERT_TRUE(LoadImage(*image));
    Object_CreateEventLists();
    Run_StartRoom(0, true);

    DrawRoom();

    const Pixels window = ApplicationSurface();
    ASSERT_EQ(window.width, kRoomWidth);
    ASSERT_EQ(window.height, kRoomHeight);
    EXPECT_EQ(PixelDifferences(window, Composed()), "");
}

}  // namespace
