// The views drawn this frame as the window shows them, and the mapping of
// window pixels to room coordinates through them: letterboxing, port
// scales and cameras.
#pragma once

#include <cstdint>

constexpr int32_t WINDOW_VIEW_ENTRIES = 32;

struct WindowView {
    int32_t inUse;
    float viewX, viewY, viewWidth, viewHeight;
    float portX, portY, portWidth, portHeight;  // application-surface pixels
    float angle;  // degrees
    int32_t surface;  // -1: none
    int32_t camera;
};

struct WindowViewTable {
    WindowView entries[WINDOW_VIEW_ENTRIES];
    int32_t count;
};
extern WindowViewTable g_WindowViews;

struct AppSurfaceRect {
    int32_t left, top, right, bottom;
};

void WindowView_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                    float viewY, float viewWidth, float viewHeight, float angle, int32_t surface, int32_t camera);
void WindowView_Clear(int32_t index);
// Also switches the application surface on again.
void WindowView_ResetAll();

// The window size as the window and draw code last set it.
void Window_SetStoredSize(int32_t width, int32_t height);
int32_t Window_GetStoredWidth();
int32_t Window_GetStoredHeight();

// Where the application surface appears in the window.
AppSurfaceRect Window_GetAppSurfaceRect();

// Window pixels to room coordinates through entry index; false, with the
// outputs untouched, for an index past the table, an entry not in use or an empty port.
bool Window_ToViewPosition(int32_t index, int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY);
// Room coordinates to window pixels through an entry in use; the rounded
// room position for any other entry.
void Window_FromViewPosition(int32_t index, float roomX, float roomY, int32_t* windowX, int32_t* windowY);
void Window_ToRoomPosition(int32_t windowX, int32_t windowY, int32_t* roomX, int32_t* roomY);
// The highest-numbered view showing that window pixel, or -1.
int32_t Window_FindViewAt(int32_t windowX, int32_t windowY);

// A mouse device's position in the room (mouse_x, mouse_y); 0 past device 9.
int32_t Window_GetMouseRoomX(int32_t device);
int32_t Window_GetMouseRoomY(int32_t device);
// Device 0 through one entry; 0 when the entry cannot convert it.
int32_t Window_ViewMouseX(int32_t index);
int32_t Window_ViewMouseY(int32_t index);
