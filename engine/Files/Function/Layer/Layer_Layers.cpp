// Finding, creating and destroying layers.
#include <cstdio>

#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Platform/MemoryManager.h"

namespace {

// The search covers only the target room and goes by name. When no layer bears the name, nothing
// is written after LayerArgs_Begin, so the caller gets whatever that call left in the result.
void F_LayerGetId(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_id() - wrong number of arguments"))
        return;
    if (const CLayer* layer = Layer_FindByName(Layer_GetTargetRoomObj(), Arg_GetString(args, 0)))
        Result_SetReal(result, layer->id);
}

// The answer is an array even for a single match, because several layers may share a depth. The
// ids stand in the order of the room's layer list.
void F_LayerGetIdAtDepth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    std::vector<int32_t> ids;
    const CRoom* room = Layer_GetTargetRoomObj();
    // A wrong argument count is reported only when there is a target room. Without one the
    // function skips both blocks and answers with the array holding -1.
    if (room && argc != 1)
        Error_Print("layer_get_id_at_depth() - takes a single argument");
    if (room && argc == 1) {
        const int32_t depth = Arg_GetInt32(args, 0);
        // Managed layers are passed over even when their depth matches, so a script never gets
        // their ids from here.
        for (const CLayer* layer = room->layerHead; layer; layer = layer->next) {
            if (!layer->managed && layer->depth == depth)
                ids.push_back(layer->id);
        }
    }
    // The array is never empty, so a script may read its first entry without a length test. Layers
    // 3 and 7 at the depth asked for give [3, 7]; no match gives [-1].
    if (ids.empty())
        ids.push_back(-1);
    LayerArgs_SetIdArray(result, ids);
}

void F_LayerGetDepth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_depth() - wrong number of arguments"))
        return;
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetReal(result, layer->depth);
    else
        g_pDebugConsole->Output("layer_get_depth() - layer not found in current room\n");
}

// Only a depth: the name comes from the id, in lowercase hexadecimal.
char* LayerLayers_DefaultName(int32_t id)
{
    // Sixteen bytes are an exact fit: six for "_layer", one for the underscore, up to eight
    // hexadecimal digits and the terminator. Id 26 becomes "_layer_1a". A longer prefix needs a
    // larger buffer, or snprintf cuts the digits off.
    char text[16];
    snprintf(text, sizeof(text), "%s_%x", "_layer", uint32_t(id));
    // The text lives on the stack, so the layer needs a copy that outlasts this call. The caller
    // marks that copy as owned by the layer.
    return String_Duplicate(text);
}

void F_LayerCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set before the count is checked, so that a call without arguments returns -1.
    Result_SetReal(result, -1.0);
    if (argc < 1) {
        Error_Print("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = Arg_GetInt32(args, 0);
    const char* name = argc > 1 ? Arg_GetString(args, 1) : nullptr;
    CRoom* room = Layer_GetTargetRoomObj();
    CLayer* layer = Layer_Create(room, depth, name);
    // The id is taken now because the record may go back to the pool below, after which it must
    // not be read.
    const int32_t id = layer->id;
    // Only a name made here is flagged as owned in this function; a name given by the script goes
    // to Layer_Create instead.
    if (!name) {
        layer->name = LayerLayers_DefaultName(id);
        layer->nameOwned = true;
    }
    // Linked nowhere, the record could never be found again.
    if (!room)
        LayerPool_Release(layer);
    Result_SetReal(result, id);
}

void F_LayerDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_destroy() - wrong number of arguments"))
        return;
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Layer_Destroy(Layer_GetTargetRoomObj(), layer->id);
    else
        g_pDebugConsole->Output("layer_destroy() - layer not found in current room\n");
}

const BuiltinRow kLayerLayersRows[] = {
    {"layer_get_id", F_LayerGetId, 1, 0},       {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 0},
    {"layer_get_depth", F_LayerGetDepth, 1, 0}, {"layer_create", F_LayerCreate, 2, 0},
    {"layer_destroy", F_LayerDestroy, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerLayersRows = kLayerLayersRows;
