// The per-frame movement of a room's layers and legacy backgrounds, and the
// animation of the layers' background and sprite elements.
#pragma once

#include <cstdint>

class CRoom;

// The step stage's layer animation (version-2 games): each layer's offset
// moves by its speed and its elements' images advance and wrap.
void Room_UpdateLayers(CRoom* room);
// The frames a sprite wraps its animation by; 0 for an index not in the
// table. A skeleton sprite's come from its first animation (1 without data).
float Sprite_GetFrameCountForAnimation(int32_t sprite);
