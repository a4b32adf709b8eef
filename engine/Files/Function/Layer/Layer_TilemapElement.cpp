// Tilemap elements on layers: made, destroyed, tested and found by the layer's name.
#include <algorithm>

#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Layer/Tilemap.h"

namespace {

// Finds the tilemap that shares its layer's name and gives its id. When none is found, the result
// stays as LayerArgs_Begin set it.
void F_LayerTilemapGetId(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_tilemap_get_id() - wrong number of arguments"))
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    if (!layer) {
        g_pDebugConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // Without a layer name there is nothing to compare with, so the search is not started.
    if (!layer->name)
        return;
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        // Unnamed elements are skipped before the comparison, so Layer_NameEquals is given two
        // real names.
        if (!element->name || !Layer_NameEquals(element->name, layer->name))
            continue;
        if (element->kind == LAYER_ELEMENT_TILEMAP)
            Result_SetReal(result, element->id);
        // The first element with the name ends the search, whatever its kind: on a layer "Ground"
        // holding a sprite "Ground" and then a tilemap "Ground", the tilemap's id is not given.
        return;
    }
}

void F_LayerTilemapExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The result starts at 0, so an unknown layer and an id missing from the layer both answer 0
    // without setting it again.
    if (!LayerArgs_BeginWith(result, 0.0, argc, 2, "layer_tilemap_exists() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t id = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    if (!layer) {
        g_pDebugConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    // Searches this layer alone, so a tilemap on another layer of the room answers 0. The search
    // stops at the first matching id, and its kind decides the answer.
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        if (element->id == id) {
            Result_SetReal(result, element->kind == LAYER_ELEMENT_TILEMAP ? 1.0 : 0.0);
            return;
        }
    }
}

// Checks what can fail first and takes the pool record last, then fills it, adds it to the layer
// and gives back its id.
void F_LayerTilemapCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 6, "layer_tilemap_create() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    // Sizes below 1 become 1, as resizing makes them; too many cells is refused.
    const int32_t width = std::max(LayerArgs_Cells(args, 4), 1);
    // A request for 0 by 5 cells makes a tilemap of 1 by 5, and -3 also becomes 1, so the cell
    // array has at least one cell.
    const int32_t height = std::max(LayerArgs_Cells(args, 5), 1);
    // The index is only stored here. Builtins that need the tile set itself look it up when they
    // are called.
    const int32_t tileSet = Arg_GetInt32(args, 3);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    CLayer* layer = LayerArgs_FindLayer(ref);
    if (!layer) {
        Error_Print("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // Made after the layer is known and before the pool is asked: a missing layer leaves no cells
    // to free, and a refusal here leaves no unused record behind.
    uint32_t* cells = Tilemap_NewCells(width, height);
    if (!cells)
        return;
    auto* tilemap = static_cast<CLayerTilemapElement*>(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
    tilemap->tileSet = tileSet;
    tilemap->x = x;
    tilemap->y = y;
    tilemap->width = width;
    tilemap->height = height;
    tilemap->tileData = cells;
    // Goes with the pointer above: the cells were made by this call for this element, which now
    // holds them.
    tilemap->tileDataOwned = true;
    CRoom* room = Layer_GetTargetRoomObj();
    // Added only once size and cells are set, so the layer does not receive a tilemap without its
    // data.
    const int32_t id = Layer_AddElement(room, layer, tilemap, room == Room_Current);
    Result_SetReal(result, id);
}

void F_LayerTilemapDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "layer_tilemap_destroy() - wrong number of arguments"))
        Layer_DeleteElement(Layer_GetTargetRoomObj(), Arg_GetInt32(args, 0), true, false);
}

// The six arguments of layer_tilemap_create are layer, x, y, tile set, width and height, in that
// order.
const BuiltinRow kLayerTilemapElementRows[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1, 0},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2, 0},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6, 0},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerTilemapElementRows = kLayerTilemapElementRows;
