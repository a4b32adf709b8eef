// The room the layer builtins act on, the list of its layers, a layer's name
// and depth, and the forced draw depth.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"

namespace {

// Keeps the chosen room number in Layer_TargetRoom, where it stays through later calls until
// another set or a reset writes it. The number is stored as given; no room is looked up here.
void F_LayerSetTargetRoom(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Without an argument the earlier target stays in place, and no message is printed.
    if (argc > 0)
        Layer_TargetRoom = Arg_GetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Layer_TargetRoom);
}

void F_LayerResetTargetRoom(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Until a new target is set, layer_get_target_room answers -1 after this.
    Layer_TargetRoom = -1;
}

// Walks the target room's linked list of layers and gives their ids as an array, in the order of
// that list.
void F_LayerGetAll(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    if (!LayerArgs_Begin(result, argc, 0, "layer_get_all() - doesn't take any arguments"))
        return;
    const CRoom* room = Layer_GetTargetRoomObj();
    if (!room)
        return;
    std::vector<int32_t> ids;
    // Managed layers are left out, so the array can be shorter than the room's list.
    for (const CLayer* layer = room->layerHead; layer; layer = layer->next) {
        if (!layer->managed)
            ids.push_back(layer->id);
    }
    LayerArgs_SetIdArray(result, ids);
}

void F_LayerGetName(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_name() - takes a layer name or ID"))
        return;
    // An unknown layer leaves the result as LayerArgs_Begin set it; a found layer without a name
    // gives an empty string instead of passing on null.
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetString(result, layer->name ? layer->name : "");
}

// The bound instances of the layer take its depth, as assigning depth does.
void LayerTarget_RedepthInstances(const CLayer* layer)
{
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        // The kind has to be tested before the cast below, because the list mixes element kinds
        // and static_cast checks nothing at run time.
        if (element->kind != LAYER_ELEMENT_INSTANCE)
            continue;
        CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
        if (!instance)
            continue;
        instance->depth = float(layer->depth);
        // Writing the depth field is only half the change: the instance is also put on
        // g_DepthChangeList with its pending flag.
        InstanceList_AddOnce(&g_DepthChangeList, instance, INSTANCE_PENDING_DEPTH);
    }
}

void F_LayerDepth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_depth() - wrong number of parameters"))
        return;
    if (!Layer_GetTargetRoomObj())
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t depth = Arg_GetInt32(args, 1);
    // Fetched again after the arguments are read, so the pointer used below is not one held across
    // reading them.
    CRoom* room = Layer_GetTargetRoomObj();
    CLayer* layer = LayerArgs_FindLayer(ref);
    if (!layer) {
        g_pDebugConsole->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    // An equal depth changes nothing, not even the instances: if the layer is at 100 and an
    // instance on it was moved to 50, asking for 100 leaves that instance at 50.
    if (depth == layer->depth)
        return;
    // Has to run before the instances are updated, since LayerTarget_RedepthInstances copies the
    // depth out of the layer.
    Layer_SetDepth(room, layer, depth, false);
    LayerTarget_RedepthInstances(layer);
}

void F_LayerForceDrawDepth(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // A wrong count leaves both the switch and the stored depth as they were.
    if (argc != 2) {
        Error_Print("layer_force_draw_depth() - takes two parameters");
        return;
    }
    // Switch and depth are written together, so a call that turns forcing off still replaces the
    // depth that layer_get_forced_depth reports.
    Layer_ForceDrawDepth = Arg_GetBool(args, 0);
    // Read as a whole number and clamped once here, so TileDraw_Depth can return the stored value
    // as it is.
    Layer_ForcedDepth = GR_ClampDepth(float(Arg_GetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Layer_ForceDrawDepth ? 1.0 : 0.0);
}

void F_LayerGetForcedDepth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Layer_ForcedDepth);
}

const BuiltinRow kLayerTargetRows[] = {
    {"layer_set_target_room", F_LayerSetTargetRoom, 1, 0},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0, 0},
    {"layer_get_all", F_LayerGetAll, 0, 0},
    {"layer_get_name", F_LayerGetName, 1, 0},
    {"layer_depth", F_LayerDepth, 2, 0},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, 0},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0, 0},
};

}  // namespace

// The span refers to the array and takes its length from it, so adding a row needs no count
// changed.
const std::span<const BuiltinRow> g_LayerTargetRows = kLayerTargetRows;
