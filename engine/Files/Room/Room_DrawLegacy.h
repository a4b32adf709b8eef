// A room without layers (games before the second format version), drawn by depth.
#pragma once

class CRoom;
struct GR_Area;

// The legacy backgrounds, the instances, tiles and particle systems from
// the deepest, then the foregrounds.
void DrawLegacyRoom(CRoom* room, const GR_Area& rect);
