// The legacy tiles of a running room: made from the room's tile definitions
// at its start, or copied from the room it is made from, and sorted by depth
// for the depth-ordered drawing of rooms without layers.
#include <algorithm>
#include <cstring>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Room/Room.h"

RoomTile RoomTile_FromDefinition(const RoomTileDefinition& d)
{
    RoomTile tile{};
    tile.x = float(d.x);
    tile.y = float(d.y);
    tile.image = d.background;
    tile.left = d.left;
    tile.top = d.top;
    tile.width = d.width;
    tile.height = d.height;
    tile.depth = float(d.depth);
    tile.id = d.id;
    tile.xscale = d.xscale;
    tile.yscale = d.yscale;
    tile.blend = int32_t(d.colour & 0xFFFFFF);
    tile.alpha = float(d.colour >> 24) / 255.0f;
    tile.visible = true;
    return tile;
}

bool RoomTile_BoxMeets(const GR_Area& rect, float x, float y, int32_t width, int32_t height, float xscale, float yscale)
{
    const float x2 = x + float(width) * xscale;
    const float y2 = y + float(height) * yscale;
    return std::max(x, x2) >= rect.left && std::min(x, x2) <= rect.right && std::max(y, y2) >= rect.top &&
        std::min(y, y2) <= rect.bottom;
}

void CRoom::BuildRunningTiles()
{
    if (!runningTiles.SetLength(tiles.count))
        return;
    for (int32_t i = 0; i < tiles.count; ++i) {
        RoomTileDefinition definition;
        memcpy(&definition, tiles.entries[i], sizeof(definition));
        runningTiles.data[i] = RoomTile_FromDefinition(definition);
    }
}

void CRoom::CopyRunningTiles(const CRoom* source)
{
    if (!runningTiles.SetLength(source->runningTiles.length) || runningTiles.length == 0)
        return;
    memcpy(runningTiles.data, source->runningTiles.data, sizeof(RoomTile) * uint64_t(runningTiles.length));
}

void CRoom::SortTiles()
{
    std::stable_sort(runningTiles.data, runningTiles.data + runningTiles.length,
                     [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
}
