// Drawing a tile or a whole tilemap element from script code, over the draw
// stage's visible area.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Layer/Tilemap.h"
#include "Files/Layer/Tilemap_Draw.h"
#include "Files/Object/Instance.h"

namespace {

// The forced depth, else the caller's: its instance's depth or the draw depth, clamped.
float TileDraw_Depth(const VXObjectBase* self)
{
    // The forced depth was clamped when layer_force_draw_depth stored it, so it skips the clamp
    // below.
    if (Layer_ForceDrawDepth)
        return Layer_ForcedDepth;
    // When the caller is not an instance, the draw depth passes through int32_t and loses any
    // fraction: 12.7 would count as 12.
    const float depth = Instance_FromObject(self) ? float(VXObjectBase_GetDepth(self)) : float(int32_t(g_DrawDepth));
    return GR_ClampDepth(depth);
}

// Tile set and tile index are both checked before drawing; a failure of either prints to the debug
// console and draws nothing.
void F_DrawTile(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 5, "draw_tile() - wrong number of arguments"))
        return;
    const CBackground* tileSet = Background_Get(Arg_GetInt32(args, 0));
    if (!tileSet) {
        g_pDebugConsole->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t tile = LayerArgs_Tile(args, 1);
    // Only the index is compared with the tile set. The whole word, flags included, is what goes
    // to DrawTile.
    if (!TileSet_HasTile(tileSet, Tile_GetIndex(tile))) {
        g_pDebugConsole->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = Arg_GetInt32(args, 2);
    const float x = Arg_GetFloat(args, 3);
    const float y = Arg_GetFloat(args, 4);
    DrawTile(&g_VisibleArea, tileSet, tile, frame, x, y, TileDraw_Depth(self));
}

void F_DrawTilemap(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 3, "draw_tilemap() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    // Looked up after the arguments are read, so no tilemap pointer is held while they are
    // converted.
    CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    if (!tilemap) {
        g_pDebugConsole->Output("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    // An element without cells has nothing to draw from, so it is stopped here before
    // DrawTilemapElement.
    if (!tilemap->tileData) {
        Error_Print("draw_tilemap() - tilemap element corrupted");
        return;
    }
    // The position comes from the arguments; the x and y stored in the tilemap are not passed, so
    // a script can draw it elsewhere without moving it.
    DrawTilemapElement(g_VisibleArea, nullptr, tilemap, x, y, TileDraw_Depth(self));
}

const BuiltinRow kLayerTileDrawRows[] = {
    {"draw_tilemap", F_DrawTilemap, 3, 0},
    {"draw_tile", F_DrawTile, 5, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerTileDrawRows = kLayerTileDrawRows;
