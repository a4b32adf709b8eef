// A tilemap's tile set and place, and writing its cells by cell or by pixel.
#include <algorithm>

#include "Files/Background/Background.h"
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Layer/Tilemap.h"

namespace {

// Stores the tile set index as given. F_TilemapSet looks it up again at each write, so a change
// here alters which tiles later writes accept, while the cells already written stay as they are.
// An unknown id is passed over without a message.
void F_TilemapTileset(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_tileset() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t tileSet = Arg_GetInt32(args, 1);
    if (CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id))
        tilemap->tileSet = tileSet;
}

// Moves the tilemap along one axis and keeps the other coordinate, so a diagonal move takes a call
// here and one to F_TilemapY.
void F_TilemapX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_x() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1);
    if (CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id))
        tilemap->x = x;
}

void F_TilemapY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_y() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float y = Arg_GetFloat(args, 1);
    if (CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id))
        tilemap->y = y;
}

void F_TilemapSet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // False is stored first so that every early return below reports failure; true replaces it
    // only after the cell is written.
    Result_SetBool(result, false);
    if (argc != 4) {
        Error_Print("tilemap_set() - wrong number of arguments\n");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    const uint32_t tile = LayerArgs_Tile(args, 1);
    const int32_t x = Arg_GetInt32(args, 2);
    const int32_t y = Arg_GetInt32(args, 3);
    CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    if (!tilemap) {
        g_pDebugConsole->Output("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    // A tilemap without cells has no tileData, so this has to come before the write.
    if (!tilemap->tileData) {
        g_pDebugConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    // A cell outside the map is refused without a message, whereas F_TilemapSetAtPixel moves it to
    // the nearest edge.
    if (!Tilemap_Contains(tilemap, x, y))
        return;
    // Without a tile set the word is written unchecked.
    const CBackground* tileSet = Background_Get(tilemap->tileSet);
    // The mask applies to the index being checked, not to the word being stored: Tilemap_SetCell
    // receives the whole tile, including bits that the mask hides.
    if (tileSet && !TileSet_HasTile(tileSet, Tilemap_MaskedIndex(tilemap, tile))) {
        g_pDebugConsole->Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    Tilemap_SetCell(tilemap, x, y, tile);
    Result_SetBool(result, true);
}

void F_TilemapSetAtPixel(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetBool(result, false);
    if (argc != 4) {
        Error_Print("tilemap_set_at_pixel() - wrong number of arguments");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    const uint32_t tile = LayerArgs_Tile(args, 1);
    const float pixelX = Arg_GetFloat(args, 2);
    const float pixelY = Arg_GetFloat(args, 3);
    // LayerArgs_PixelTilemap fills this in. The code below uses it without a null test, so a
    // tilemap may be returned only together with its tile set. That makes a tile set a requirement
    // here, while F_TilemapSet can write without one.
    const CBackground* tileSet = nullptr;
    CLayerTilemapElement* tilemap = LayerArgs_PixelTilemap(
        id,
        {"tilemap_set_at_pixel() - couldn't find specified tilemap\n",
         "tilemap_set_at_pixel() - tilemap element corrupted\n",
         "tilemap_set_at_pixel() - could not find tileset for this map\n"},
        &tileSet);
    if (!tilemap)
        return;
    int32_t x, y;
    // x and y have no value until this succeeds. On failure the call ends with false and no
    // message.
    if (!Tilemap_CellAtPixel(tilemap, tileSet, pixelX, pixelY, &x, &y))
        return;
    if (!TileSet_HasTile(tileSet, Tilemap_MaskedIndex(tilemap, tile))) {
        g_pDebugConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    // Cells beyond the map land on its border: with a width of 10, column 12 becomes 9 and column
    // -1 becomes 0. std::clamp needs its lower bound not to exceed the upper, so width and height
    // must be at least 1 here.
    Tilemap_SetCell(tilemap, std::clamp(x, 0, tilemap->width - 1), std::clamp(y, 0, tilemap->height - 1), tile);
    Result_SetBool(result, true);
}

// The counts match the ones checked inside the functions; change both together.
const BuiltinRow kLayerTilemapSetRows[] = {
    {"tilemap_tileset", F_TilemapTileset, 2, 0},
    {"tilemap_x", F_TilemapX, 2, 0},
    {"tilemap_y", F_TilemapY, 2, 0},
    {"tilemap_set", F_TilemapSet, 4, 0},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerTilemapSetRows = kLayerTilemapSetRows;
