/*
 * Times a frame's stages as nested bars, derives the frame rate from them and draws the panels
 * that the flags select. Starting a frame empties the bar list and opens the "Total" bar at index
 * 0; later markers are appended, and a stack of indices tells which one an end closes. Drawing
 * closes the marker still open, takes the rate from bar 0, passes a mouse press to the menu and
 * then draws. Stage markers must therefore be closed before the draw, or "Total" stays open. A
 * marker or a draw outside a frame starts one itself, and every draw ends the frame.
 */
#include "Files/DebugOverlay/DebugOverlay.h"

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Support_Various.h"

DebugOverlayState g_DebugOverlay;
DebugOverlayServices g_DebugOverlayServices;

namespace {

constexpr int32_t kLeftButton = 1;

// The clock hook, when set, replaces the system timer, so bars and frame start always share one
// source.
uint64_t Now()
{
    return uint64_t(g_DebugOverlay.clock ? g_DebugOverlay.clock() : Timing_Microseconds());
}

// Maps a time to a window x, with the frame's start at 0. On a 1280-pixel window a moment 16667 µs
// in lands at about x = 320, a quarter of the way across.
float BarX(uint64_t time, int32_t windowWidth)
{
    const DebugOverlayState& o = g_DebugOverlay;
    return float(int64_t(time - o.frameStart)) / o.scale * float(windowWidth);
}

void DrawBars(int32_t windowWidth)
{
    const DebugOverlayState& o = g_DebugOverlay;
    if (o.count > 0) {
        // Six vertices a bar: two triangles that share the diagonal from top left to bottom right.
        // Without bars nothing is allocated.
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_COLOUR, 6 * o.count));
        for (int32_t i = 0; i < o.count; ++i, v += 6) {
            const OverlayBar& bar = o.bars[i];
            const float x0 = BarX(bar.start, windowWidth);
            const float x1 = BarX(bar.end, windowWidth);
            v[0] = {x0, 10.0f, 0.5f, bar.colour};
            v[1] = {x1, 10.0f, 0.5f, bar.colour};
            v[2] = {x1, 20.0f, 0.5f, bar.colour};
            v[3] = {x1, 20.0f, 0.5f, bar.colour};
            v[4] = {x0, 20.0f, 0.5f, bar.colour};
            v[5] = {x0, 10.0f, 0.5f, bar.colour};
        }
    }
    // Five vertical ticks of two vertices each, a quarter of the width apart, so with the default
    // scale the gaps stand for 1/60 s. The division is whole: on a 1366-pixel window the last tick
    // lies at 1364.
    auto* ticks = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_LINELIST, nullptr, VFORMAT_COLOUR, 10));
    for (int32_t k = 0; k <= 4; ++k) {
        const float x = float(k * (windowWidth / 4));
        ticks[2 * k] = {x, 8.0f, 0.4f, 0xFFFFFFFF};
        ticks[2 * k + 1] = {x, 20.0f, 0.4f, 0xFFFFFFFF};
    }
}

// The mouse in overlay pixels: the room's (or view 0's port) over the back buffer.
void MouseInOverlay(float* mx, float* my)
{
    // Without a room service these starting values make the mapping one to one. With a 640-pixel
    // room over a 1280-pixel back buffer, a mouse at 400 becomes 200.
    int32_t roomWidth = g_D3D.backBufferWidth;
    int32_t roomHeight = g_D3D.backBufferHeight;
    if (g_DebugOverlayServices.roomSize)
        g_DebugOverlayServices.roomSize(&roomWidth, &roomHeight);
    // A back buffer without a size counts as one pixel, which keeps the divisions below finite.
    const float wb = float(g_D3D.backBufferWidth > 0 ? g_D3D.backBufferWidth : 1);
    const float hb = float(g_D3D.backBufferHeight > 0 ? g_D3D.backBufferHeight : 1);
    *mx = float(roomWidth) * float(g_IOFrame.mouseX) / wb;
    *my = float(roomHeight) * float(g_IOFrame.mouseY) / hb;
}

bool AnythingShown(int32_t flags)
{
    return (flags & (OVERLAY_MENU | OVERLAY_BARS | OVERLAY_AUDIO | OVERLAY_SYNC_GROUP)) != 0;
}

}  // namespace

void DebugOverlay_Init()
{
    DebugOverlayState& o = g_DebugOverlay;
    o.scale = OVERLAY_WIDTH_MICROSECONDS;
    o.count = 0;
    o.depth = 0;
    o.inFrame = false;
    // A font already held is kept, so a repeated Init fetches no second one. ReleaseFont nulls the
    // pointer, which lets a later Init load it again.
    if (!o.font)
        o.font = GR_GetBuiltinImageTexture(15);
}

void DebugOverlay_Shutdown() { }

void DebugOverlay_ReleaseFont()
{
    GR_D3D_FreeTexture(g_DebugOverlay.font);
    g_DebugOverlay.font = nullptr;
}

void DebugOverlay_StartFrame()
{
    DebugOverlayState& o = g_DebugOverlay;
    // Must be set before BeginMarker below, which would otherwise call back into here without end.
    // The count must be zero by then too, so that "Total" becomes bar 0, where Draw looks for it.
    o.inFrame = true;
    o.depth = 0;
    o.count = 0;
    o.frameStart = Now();
    g_FrameCounters = {};
    DebugOverlay_BeginMarker(BAR_TOTAL, "Total");
}

void DebugOverlay_BeginMarker(uint32_t colour, const char* name)
{
    DebugOverlayState& o = g_DebugOverlay;
    if (!o.inFrame)
        DebugOverlay_StartFrame();
    if (o.count >= OVERLAY_MAX_BARS)
        return;
    const int32_t index = o.count++;
    // The end stays 0 until EndMarker fills it in; Draw relies on this to tell an unfinished
    // "Total".
    o.bars[index] = {Now(), 0, colour, name};
    o.open[o.depth++] = index;
}

void DebugOverlay_EndMarker()
{
    DebugOverlayState& o = g_DebugOverlay;
    // An end without an open marker is ignored.
    if (o.depth < 1)
        return;
    o.bars[o.open[--o.depth]].end = Now();
}

float DebugOverlay_FrameRate()
{
    return g_DebugOverlay.frameRate;
}

void DebugOverlay_Draw()
{
    DebugOverlayState& o = g_DebugOverlay;
    if (!o.inFrame)
        DebugOverlay_StartFrame();
    if (o.depth >= 1)
        DebugOverlay_EndMarker();
    // The text below shows this older rate, while DebugOverlay_FrameRate gives the new one once it
    // is stored.
    const float previous = o.frameRate;
    // A "Total" of no length keeps the last rate rather than an infinite one.
    const OverlayBar& total = o.bars[0];
    // A "Total" of 4000 µs gives 250 frames a second. It closed above, so the overlay's own
    // drawing is not counted.
    const float rate = total.end > total.start ? 1000000.0f / float(total.end - total.start) : previous;
    const int32_t windowWidth = g_Display.screenWidth;
    const int32_t windowHeight = g_Display.screenHeight;
    // Handled even when nothing is shown, since the tap pattern that opens the menu starts from a
    // blank screen. The flags are read afterwards, so a press takes effect in this same draw.
    if (IO_MouseButtonPressed(kLeftButton, 0)) {
        float mx = 0.0f, my = 0.0f;
        MouseInOverlay(&mx, &my);
        DebugOverlay_HandlePress(mx, my, windowWidth, windowHeight);
    }
    o.frameRate = rate;
    const int32_t flags = g_CommandLine.debugOverlayFlags;
    // The expanded flag alone shows nothing; it merely adds to an open menu.
    if (!AnythingShown(flags)) {
        o.inFrame = false;
        return;
    }
    DebugOverlay_BeginDraw();
    if (flags & OVERLAY_BARS) {
        // Paused for the debugger, the bars would only show the wait.
        if (!g_Frame.paused)
            DrawBars(windowWidth);
        DebugOverlay_DrawTextOutlined(0.0f, 0.0f, 0xFF000000, 0xFFFFFFFF, "%dfps\t\t(%d)(%d)", int32_t(previous),
                                      g_FrameCounters.stageSetups, g_FrameCounters.draws);
    }
    if (flags & OVERLAY_MENU)
        DebugOverlay_DrawMenu(windowWidth);
    if ((flags & OVERLAY_AUDIO) && g_DebugOverlayServices.drawAudioPanel)
        g_DebugOverlayServices.drawAudioPanel();
    if ((flags & OVERLAY_SYNC_GROUP) && g_DebugOverlayServices.drawSyncGroupPanel)
        g_DebugOverlayServices.drawSyncGroupPanel();
    DebugOverlay_EndDraw();
    o.inFrame = false;
}
