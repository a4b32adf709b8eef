// The room's draw stage: the application surface, the views with their
// cameras, the draw events around the layer walks, the copy of the
// application surface to the window, the GUI pass and the cursor.
#pragma once

#include <cstdint>

class CRoom;
struct GR_Area;

void DrawRoom();
// Draws the room once for one view; rect is the visible area.
void DrawTheRoom(const GR_Area& rect);
// View following, the window-view table and the port scales, once a frame.
void Room_UpdateViews();
// Sizes the window for the room: its visible views' ports, or the room itself.
void Room_UpdateWindowSize(CRoom* room);
// Draws the surface into a window rectangle, letterboxed with keepAspect;
// filter is accepted and ignored.
void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect, bool filter,
                             bool resetStates);
