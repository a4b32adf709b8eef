// A tilemap's tile set, tile size, size in cells and place; resizing and
// clearing it; reading its cells by cell or by pixel.
#include <algorithm>

#include "Files/Background/Background.h"
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Layer/Tilemap.h"

namespace {

// Gives the stored tile set index without checking that such a tile set exists.
void F_TilemapGetTileset(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_tileset() - wrong number of arguments"))
        return;
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->tileSet);
}

// The tile set of a found tilemap; null after the error print of the message.
const CBackground* TilemapGet_TileSet(const CLayerTilemapElement* tilemap, const char* missing)
{
    // Looked up on every call because the tilemap holds only an index, and that index may name no
    // tile set.
    const CBackground* tileSet = Background_Get(tilemap->tileSet);
    // The text goes in through "%s", so a percent sign in a message would be printed and not read
    // as a format.
    if (!tileSet)
        Error_Print("%s", missing);
    return tileSet;
}

// The tile size belongs to the tile set, not to the tilemap, so this takes two lookups: the
// tilemap by its argument, then its tile set. If either fails the result stays as LayerArgs_Begin
// set it.
void F_TilemapGetTileWidth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_tile_width() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0);
    if (!tilemap)
        return;
    if (const CBackground* tileSet = TilemapGet_TileSet(
            tilemap, "tilemap_get_tile_width() - could not find tileset for this map"))
        Result_SetReal(result, tileSet->tiles.tileWidth);
}

void F_TilemapGetTileHeight(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_tile_height() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0);
    if (!tilemap)
        return;
    if (const CBackground* tileSet = TilemapGet_TileSet(
            tilemap, "tilemap_get_tile_height() - could not find tileset for this map"))
        Result_SetReal(result, tileSet->tiles.tileHeight);
}

// Counted in cells, not pixels: a map of 20 cells with tiles 16 wide answers 20, though it spans
// 320. Multiply by tilemap_get_tile_width for the span.
void F_TilemapGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_width() - wrong number of arguments"))
        return;
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->width);
}

void F_TilemapGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_height() - wrong number of arguments"))
        return;
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->height);
}

// Resizes in one direction by passing the tilemap's present height along with the new width.
void F_TilemapSetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_set_width() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t width = LayerArgs_Cells(args, 1);
    // The present height is read from the found tilemap, so the lookup has to come before the
    // resize. When nothing is found, nothing is changed.
    if (CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id))
        Tilemap_Resize(tilemap, width, tilemap->height);
}

// The counterpart of tilemap_set_width: the present width is kept and only the number of rows
// changes.
void F_TilemapSetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_set_height() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t height = LayerArgs_Cells(args, 1);
    if (CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id))
        Tilemap_Resize(tilemap, tilemap->width, height);
}

// Gives the x stored in the tilemap; no offset of the layer is added here.
void F_TilemapGetX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_x() - wrong number of arguments"))
        return;
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->x);
}

void F_TilemapGetY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_y() - wrong number of arguments"))
        return;
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->y);
}

// Takes cell positions, not pixels, and does not pull them into range. A position outside leaves
// the result as LayerArgs_Begin set it.
void F_TilemapGet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 3, "tilemap_get() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    const CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    if (!tilemap) {
        g_pDebugConsole->Output("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    // The cells are read through this pointer below, so a tilemap without them has to stop here.
    if (!tilemap->tileData) {
        Error_Print("tilemap_get() - tilemap element corrupted");
        return;
    }
    // The bounds test guards the cell read: in a map 10 cells wide, x may be 0 to 9, and 10 reads
    // nothing. As in the tile builtins, the signed cast makes a word with the top bit set
    // negative.
    if (Tilemap_Contains(tilemap, x, y))
        Result_SetReal(result, int32_t(Tilemap_GetCell(tilemap, x, y)));
}

// The cell under the point of arguments 1 and 2; false when the tilemap
// cannot be used or the point lies outside it.
bool TilemapGet_CellAtPixel(RValue* args, const TilemapPixelMessages& messages, const CLayerTilemapElement** tilemapOut,
                            int32_t* x, int32_t* y)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const float pixelX = Arg_GetFloat(args, 1);
    const float pixelY = Arg_GetFloat(args, 2);
    const CBackground* tileSet = nullptr;
    // Finds the tilemap and its tile set together, choosing among the caller's messages when
    // something is missing. The tile set is needed because its tile size turns pixels into cells.
    const CLayerTilemapElement* tilemap = LayerArgs_PixelTilemap(id, messages, &tileSet);
    *tilemapOut = tilemap;
    // The null test comes first, so the conversion is not run without a tilemap. Callers may use x
    // and y only when this returns true; tilemapOut is written in either case.
    return tilemap && Tilemap_CellAtPixel(tilemap, tileSet, pixelX, pixelY, x, y);
}

void F_TilemapGetAtPixel(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 3, "tilemap_get_at_pixel() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = nullptr;
    // Left without a value, which holds up because they are read only after TilemapGet_CellAtPixel
    // returns true.
    int32_t x, y;
    if (!TilemapGet_CellAtPixel(args,
                                {"tilemap_get_at_pixel() - couldn't find specified tilemap\n",
                                 "tilemap_get_at_pixel() - tilemap element corrupted",
                                 "tilemap_get_at_pixel() - could not find tileset for this map"},
                                &tilemap, &x, &y))
        return;
    // Keeps the cell inside the map before it is read: in a map 10 cells wide, 10 would become 9.
    // std::clamp needs its upper bound not to be below the lower, so this counts on a width of at
    // least 1.
    x = std::clamp(x, 0, tilemap->width - 1);
    y = std::clamp(y, 0, tilemap->height - 1);
    Result_SetReal(result, int32_t(Tilemap_GetCell(tilemap, x, y)));
}

// Gives the column as TilemapGet_CellAtPixel found it, without the clamp that tilemap_get_at_pixel
// applies before reading a cell.
void F_TilemapGetCellXAtPixel(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 3, "tilemap_get_cell_x_at_pixel() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = nullptr;
    int32_t x, y;
    if (TilemapGet_CellAtPixel(args,
                               {"tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n",
                                "tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
                                "tilemap_get_cell_x_at_pixel() - could not find tileset for this map"},
                               &tilemap, &x, &y))
        Result_SetReal(result, x);
}

// Needs both x and y converted although only the row is returned, since a point outside in either
// direction gives no answer.
void F_TilemapGetCellYAtPixel(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 3, "tilemap_get_cell_y_at_pixel() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = nullptr;
    int32_t x, y;
    if (TilemapGet_CellAtPixel(args,
                               {"tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n",
                                "tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
                                "tilemap_get_cell_y_at_pixel() - could not find tileset for this map"},
                               &tilemap, &x, &y))
        Result_SetReal(result, y);
}

// Hands one tile word to Tilemap_Clear for the whole map; the word may carry flags as well as an
// index.
void F_TilemapClear(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_clear() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const uint32_t tile = LayerArgs_Tile(args, 1);
    CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    // An unknown tilemap and one that is on no layer are both passed over without a message here,
    // while missing cells below print an error.
    if (!tilemap || !tilemap->layer)
        return;
    if (!tilemap->tileData) {
        Error_Print("tilemap_clear() - tilemap element corrupted");
        return;
    }
    Tilemap_Clear(tilemap, tile);
}

// The third value has to agree with the count each function passes to LayerArgs_Begin: 1 to read a
// property, 2 to resize or clear, and 3 for the lookups by cell or pixel.
const BuiltinRow kLayerTilemapGetRows[] = {
    {"tilemap_get_tileset", F_TilemapGetTileset, 1, 0},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1, 0},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1, 0},
    {"tilemap_get_width", F_TilemapGetWidth, 1, 0},
    {"tilemap_get_height", F_TilemapGetHeight, 1, 0},
    {"tilemap_set_width", F_TilemapSetWidth, 2, 0},
    {"tilemap_set_height", F_TilemapSetHeight, 2, 0},
    {"tilemap_get_x", F_TilemapGetX, 1, 0},
    {"tilemap_get_y", F_TilemapGetY, 1, 0},
    {"tilemap_get", F_TilemapGet, 3, 0},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, 0},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, 0},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, 0},
    {"tilemap_clear", F_TilemapClear, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerTilemapGetRows = kLayerTilemapGetRows;
