// The per-frame movement of a room's layers and legacy backgrounds.
#pragma once

class CRoom;

// The step stage's layer animation (version-2 games): each layer's offset moves by its speed.
void Room_UpdateLayers(CRoom* room);
