// The debug overlay: coloured timing bars that the frame opens around its
// stages, the instantaneous frame rate behind fps_real, a small hidden menu,
// and the bitmap-font drawing that other debug displays share.
#pragma once

#include <cstdint>

struct D3DTexture;

// The overlay flags word (g_CommandLine.debugOverlayFlags).
constexpr int32_t OVERLAY_MENU = 0x1;
constexpr int32_t OVERLAY_BARS = 0x2;
constexpr int32_t OVERLAY_MENU_EXPANDED = 0x8;
constexpr int32_t OVERLAY_AUDIO = 0x10;
constexpr int32_t OVERLAY_SYNC_GROUP = 0x20;

constexpr int32_t OVERLAY_MAX_BARS = 1024;
// The window's full width stands for 1/15 s.
constexpr float OVERLAY_WIDTH_MICROSECONDS = 66666.664f;

// Bar colours, as vertex colours (alpha on top, red in the low byte).
constexpr uint32_t BAR_TOTAL = 0xFF000080;
constexpr uint32_t BAR_GARBAGE_COLLECTOR = 0xFFFF0000;
constexpr uint32_t BAR_IO = 0xFF00FF00;
constexpr uint32_t BAR_UPDATE = 0xFF0000FF;
constexpr uint32_t BAR_DRAW = 0xFF00FFFF;
constexpr uint32_t BAR_SCROLL = 0xFF008080;
constexpr uint32_t BAR_TIMING_WAIT = 0xFF804040;
constexpr uint32_t BAR_TEXT = 0x00FFFF00;

struct OverlayBar {
    uint64_t start;
    uint64_t end;
    uint32_t colour;
    const char* name;
};

struct DebugOverlayState {
    OverlayBar bars[OVERLAY_MAX_BARS];
    int32_t count = 0;
    int32_t open[OVERLAY_MAX_BARS];
    int32_t depth = 0;
    uint64_t frameStart = 0;
    bool inFrame = false;
    float scale = OVERLAY_WIDTH_MICROSECONDS;
    float frameRate = 0.0f;
    int32_t taps = 0;
    D3DTexture* font = nullptr;
    int64_t (*clock)() = nullptr;
};
extern DebugOverlayState g_DebugOverlay;

// What the overlay asks of the world above it; until it is installed there
// is no room and no audio panel.
struct DebugOverlayServices {
    // The room's size in overlay pixels (view 0's port when it is shown); false without a room.
    bool (*roomSize)(int32_t* width, int32_t* height);
    // True when the object data carried the sprite marker bit.
    bool (*objectMarker)();
    void (*drawAudioPanel)();
    void (*drawSyncGroupPanel)();
};
extern DebugOverlayServices g_DebugOverlayServices;

void DebugOverlay_Init();
void DebugOverlay_Shutdown();
// Frees the font texture with the device that made it.
void DebugOverlay_ReleaseFont();
void DebugOverlay_StartFrame();
void DebugOverlay_BeginMarker(uint32_t colour, const char* name);
void DebugOverlay_EndMarker();
void DebugOverlay_Draw();
// The rate of the last frame's work, for fps_real.
float DebugOverlay_FrameRate();

// Drawing helpers in back-buffer pixels, between BeginDraw and EndDraw.
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour);
int32_t DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                              int32_t maxChars);
int32_t DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outlineColour, uint32_t colour, const char* format,
                                      ...) __attribute__((format(printf, 5, 6)));
int32_t DebugOverlay_TextWidth(const char* text, int32_t maxChars);

// The menu and its tap patterns (DebugOverlay_Menu.cpp).
void DebugOverlay_HandlePress(float mx, float my, int32_t windowWidth, int32_t windowHeight);
void DebugOverlay_DrawMenu(int32_t windowWidth);

// A bar from here to the end of the scope.
struct OverlayMarker {
    OverlayMarker(uint32_t colour, const char* name) { DebugOverlay_BeginMarker(colour, name); }
    ~OverlayMarker() { DebugOverlay_EndMarker(); }
    OverlayMarker(const OverlayMarker&) = delete;
    OverlayMarker& operator=(const OverlayMarker&) = delete;
};
