// The draw stage's fixture: writer-made games whose events are C++ handlers
// (the instance tests' link table), run on an offscreen device (Mesa's
// llvmpipe through EGL) whose application surface and back buffer are read
// back pixel by pixel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/InstancesTestSupport.h"

namespace drawtest {

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// A filled rectangle of whole pixels, corners included, in the colour (red in the low byte).
void FillRect(float x1, float y1, float x2, float y2, uint32_t colour);

struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> data;
    uint32_t At(int32_t x, int32_t y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

// Where the expected picture has each colour: a background and filled rectangles drawn in order.
struct Expected {
    uint32_t background;
    struct Box {
        int32_t left, top, right, bottom;  // inclusive
        uint32_t colour;
    };
    std::vector<Box> boxes;
    uint32_t At(int32_t x, int32_t y) const;
};

// Every pixel that differs from the expected picture, as "x,y: got != want" lines (empty: equal).
std::string Differences(const Pixels& pixels, const Expected& expected);

// A square sprite whose frames are each one colour (RGBA, red in the low byte).
struct SolidSprite {
    std::vector<uint32_t> frames;
    int32_t size = 4;
    int32_t xorigin = 0, yorigin = 0;
    float speed = 0.0f;  // frames a second
    // Frames of size x size pixels (rows from the top), after the one-colour frames.
    std::vector<std::vector<uint32_t>> images = {};
    std::optional<std::array<int32_t, 10>> nineSlice = std::nullopt;  // as the SPRT record holds it
};

// A background whose texture page holds these pixels (RGBA, red in the low
// byte, rows from the top), and its BGND record, whose entry the fixture
// fills in. The entry is trimmed when the original size is larger than the
// pixels or an offset is set.
struct ImageBackground {
    int32_t width = 1, height = 1;
    std::vector<uint32_t> pixels;
    int16_t xOffset = 0, yOffset = 0;
    int16_t originalWidth = 0, originalHeight = 0;  // 0: the pixels' size
    lxdata::BackgroundDesc record;
};

class DrawStageTest : public InstancesTest {
protected:
    void TearDown() override;

    // Opens an offscreen device with a window of that size (flags: GR_FLAG_*);
    // false, with the test skipped, when there is none.
    bool OpenDevice(int32_t windowWidth, int32_t windowHeight, uint32_t flags = 0);
    // Loads the game with this header and starts its first room, after
    // ending the game an earlier start of the test began.
    void StartGame(lxdata::GameHeaderDesc header, std::vector<std::optional<lxdata::ObjectDesc>> objects,
                   std::vector<std::optional<lxdata::RoomDesc>> rooms, const std::vector<SolidSprite>& sprites = {},
                   const std::vector<ImageBackground>& backgrounds = {});

    Pixels ApplicationSurface();
    Pixels BackBuffer();

    bool deviceOpen = false;
    // The fonts of the next Start; their entries are the sprite frames'
    // ("frame0", "frame1", ... in sprite and frame order).
    std::vector<std::optional<lxdata::FontDesc>> startFonts;
};

// A header for a game whose window (and so its application surface) has that size.
lxdata::GameHeaderDesc HeaderOfSize(int32_t width, int32_t height, int32_t majorVersion = 2);
// A visible view showing (x, y, w, h) of the room in the port (px, py, pw, ph).
inline lxdata::RoomViewDesc View(int32_t x, int32_t y, int32_t w, int32_t h, int32_t px, int32_t py, int32_t pw,
                                 int32_t ph)
{
    lxdata::RoomViewDesc view;
    view.visible = true;
    view.xview = x, view.yview = y, view.wview = w, view.hview = h;
    view.xport = px, view.yport = py, view.wport = pw, view.hport = ph;
    return view;
}
// An instance layer holding those instance ids.
lxdata::LayerDesc InstanceLayer(int32_t id, int32_t depth, std::vector<int32_t> instances, bool visible = true);

}  // namespace drawtest
