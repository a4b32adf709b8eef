// The tile mask of every tilemap and of one, and a tilemap's animation frame.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"

namespace {

// The mask changes only when LayerArgs_Begin accepts the call, so a wrong argument count leaves
// the old mask in force.
void F_TilemapSetGlobalMask(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "tilemap_set_global_mask() - wrong number of arguments"))
        Tilemap_GlobalMask = Arg_GetUInt32(args, 0);
}

// The unsigned mask is returned as a real. A double holds any 32-bit value exactly, so 0xFFFFFFFF
// reads back as 4294967295.
void F_TilemapGetGlobalMask(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Tilemap_GlobalMask);
}

void F_TilemapSetMask(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "tilemap_set_mask() - wrong number of arguments"))
        return;
    // Both arguments are converted before the lookup, so the tilemap pointer is not held across a
    // conversion, which can run script code.
    const int32_t id = Arg_GetInt32(args, 0);
    const uint32_t mask = Arg_GetUInt32(args, 1);
    CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    if (tilemap)
        tilemap->tileMask = mask;
    else
        g_pDebugConsole->Output("tilemap_set_mask() - couldn't find specified tilemap\n");
}

void F_TilemapGetMask(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_mask() - wrong number of arguments"))
        return;
    // A failed lookup adds no message here, unlike in F_TilemapGetFrame, and result stays as
    // LayerArgs_Begin left it.
    if (const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0))
        Result_SetReal(result, tilemap->tileMask);
}

void F_TilemapGetFrame(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "tilemap_get_frame() - wrong number of arguments"))
        return;
    const CLayerTilemapElement* tilemap = LayerArgs_Tilemap(args, 0);
    if (tilemap)
        Result_SetReal(result, tilemap->animationFrame);
    else
        g_pDebugConsole->Output("tilemap_get_frame() - couldn't find specified tilemap\n");
}

// The third column repeats the count that the function passes to LayerArgs_Begin, so change the
// two together. The global getter takes none and checks nothing.
const BuiltinRow kLayerTilemapMaskRows[] = {
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, 0},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2, 0},
    {"tilemap_get_mask", F_TilemapGetMask, 1, 0},
    {"tilemap_get_frame", F_TilemapGetFrame, 1, 0},
};

}  // namespace

// The span takes its length from the array, so a new row needs no separate count.
const std::span<const BuiltinRow> g_LayerTilemapMaskRows = kLayerTilemapMaskRows;
