// The overlay's menu: opened and expanded by tapping hidden patterns on a
// 10 x 10 grid over the window, shut by its "CLOSE" text.
#include <cstdlib>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/Options.h"

namespace {

// A grid cell and how far off a tap may land on each axis: {9, 0, 1} accepts columns 8 and 9 in
// rows 0 and 1.
struct TapTarget {
    uint8_t x;
    uint8_t y;
    uint8_t tolerance;  // in cells
};

// Corners in a fixed order, ended in the middle: never met by chance.
constexpr TapTarget kOpenPattern[7] = {{0, 0, 1}, {9, 0, 1}, {0, 0, 1}, {9, 0, 1}, {0, 9, 1}, {9, 9, 1}, {5, 5, 2}};
// The bottom corners twice, then the top corners twice.
constexpr TapTarget kExpandPattern[8] = {{0, 9, 1}, {9, 9, 1}, {0, 9, 1}, {9, 9, 1},
                                         {0, 0, 1}, {9, 0, 1}, {0, 0, 1}, {9, 0, 1}};
constexpr uint32_t kWhite = 0xFFFFFFFF;

// True when this press completes the pattern.
template <size_t N>
bool Tap(const TapTarget (&pattern)[N], float mx, float my, int32_t windowWidth, int32_t windowHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0)
        return false;
    // Scales to grid units: x = 1200 on a 1280-pixel window gives 9.375, so column 9.
    const float fx = mx / float(windowWidth) * 10.0f;
    const float fy = my / float(windowHeight) * 10.0f;
    // A press outside the window leaves the progress as it was, unlike a wrong cell inside it.
    if (fx < 0.0f || fy < 0.0f || fx >= 10.0f || fy >= 10.0f)
        return false;
    const int32_t gx = int32_t(fx), gy = int32_t(fy);
    // One count serves both patterns: HandlePress tests the opening pattern while the menu is
    // hidden and the expanding one while it is open but not expanded.
    int32_t& taps = g_DebugOverlay.taps;
    const TapTarget& target = pattern[size_t(taps) % N];
    if (std::abs(gx - target.x) > target.tolerance || std::abs(gy - target.y) > target.tolerance) {
        // A wrong tap is not tried as a first tap, so the pattern must begin again with the next
        // press.
        taps = 0;
        return false;
    }
    if (++taps < int32_t(N))
        return false;
    taps = 0;
    return true;
}

bool Inside(float v, float low, float high)
{
    return low <= v && v <= high;
}

}  // namespace

void DebugOverlay_HandlePress(float mx, float my, int32_t windowWidth, int32_t windowHeight)
{
    int32_t& flags = g_CommandLine.debugOverlayFlags;
    if (!(flags & OVERLAY_MENU)) {
        if (Tap(kOpenPattern, mx, my, windowWidth, windowHeight))
            flags |= OVERLAY_MENU;
        return;
    }
    // The box around the "CLOSE" text that DrawMenu prints: x between 1200 and 1264 on a
    // 1280-pixel window. Tested ahead of the pattern, so closing never counts as a tap. Both flags
    // are cleared, so a reopened menu starts unexpanded.
    if (float(windowWidth - 80) < mx && mx < float(windowWidth - 16) && Inside(my, 81.0f, 95.0f)) {
        flags &= ~(OVERLAY_MENU | OVERLAY_MENU_EXPANDED);
        return;
    }
    if (!(flags & OVERLAY_MENU_EXPANDED)) {
        if (Tap(kExpandPattern, mx, my, windowWidth, windowHeight))
            flags |= OVERLAY_MENU_EXPANDED;
        return;
    }
    // The boxes of the two switches, laid over the lines DrawMenu prints at y = 10 and y = 30.
    // Move text and box together.
    if (!Inside(mx, 11.0f, 73.0f))
        return;
    if (Inside(my, 11.0f, 25.0f))
        flags ^= OVERLAY_BARS;
    else if (Inside(my, 31.0f, 45.0f))
        flags ^= OVERLAY_AUDIO;
}

// Draws what HandlePress tests, so positions must agree between the two. The asterisk after the
// version shows that the objectMarker service is installed and returned true.
void DebugOverlay_DrawMenu(int32_t windowWidth)
{
    const int32_t flags = g_CommandLine.debugOverlayFlags;
    const bool marked = g_DebugOverlayServices.objectMarker && g_DebugOverlayServices.objectMarker();
    DebugOverlay_DrawRect(0.0f, 0.0f, float(windowWidth), 100.0f, 0xC0000000);
    DebugOverlay_DrawTextCentred(40.0f, windowWidth, kWhite, "Vexa Games Runner v%d.%d(%d)[%s]%c", 2022, 8, 1, "r53",
                                 marked ? '*' : ' ');
    // Without a loaded game header the game's line is left out.
    if (g_GameHeader.chunk) {
        DebugOverlay_DrawTextCentred(54.0f, windowWidth, kWhite, "Game : %s v%d.%d",
                                     g_GameHeader.gameName ? g_GameHeader.gameName : "", g_Options.versionMajor,
                                     g_Options.versionMinor);
    }
    DebugOverlay_Print(float(windowWidth - 80), 80.0f, kWhite, "CLOSE");
    // The switches appear just when HandlePress would accept presses on them.
    if (!(flags & OVERLAY_MENU_EXPANDED))
        return;
    DebugOverlay_Print(10.0f, 10.0f, kWhite, "%s", flags & OVERLAY_BARS ? "FPS : ON" : "FPS : OFF");
    DebugOverlay_Print(10.0f, 30.0f, kWhite, "%s", flags & OVERLAY_AUDIO ? "AUDIO : ON" : "AUDIO : OFF");
}
