// The elements of a layer whatever their kind, and the instances on layers:
// listing, kinds, moving, adding, asking and destroying.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"

namespace {

// Values above this are instance ids, the others object indexes.
constexpr int32_t kLastObjectIndex = 99999;

// Walks the layer from its head and frees the instance elements; elements of other kinds stay
// where they are. The result is -1 in every case, also after a successful run.
void F_LayerDestroyInstances(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_destroy_instances() - takes one argument"))
        return;
    // Without a target room the call ends here silently, before the layer argument is converted.
    // Only an unknown layer gets the console notice.
    if (!Layer_GetTargetRoomObj())
        return;
    // The room after the argument: converting it may change the target room.
    CLayer* layer = LayerArgs_Layer(args, 0);
    CRoom* room = Layer_GetTargetRoomObj();
    if (!layer) {
        g_pDebugConsole->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Destroy events may change the layer: the walk keeps released records until it ends.
    LayerWalkScope walk;
    // The loop header has no step because the successor is asked for at the end of the body. Taken
    // before the free, it could be an element that a destroy event then removes, and elements
    // added by an event could be missed.
    for (CLayerElement* element = LayerWalk_First(layer); element;) {
        CLayerElement* current = element;
        if (current->kind == LAYER_ELEMENT_INSTANCE)
            Layer_FreeElement(room, layer, current, true);
        element = LayerWalk_Next(layer, current);
    }
}

// Takes the stored room's element of the instance off the layer it is on;
// a managed layer left empty goes unless it is the one taking the instance.
void LayerElements_RemoveStored(CRoom* room, const CLayer* target, int32_t instanceId)
{
    // A room without a map, an id the map does not hold and an element that is on no layer all end
    // the same way: there is nothing to take off, and no message is given.
    const InstanceElementMap::Entry* entry = room->instanceMap ? room->instanceMap->Find(instanceId) : nullptr;
    CLayerInstanceElement* element = entry ? entry->value : nullptr;
    if (!element || !element->layer)
        return;
    CLayer* layer = element->layer;
    const CLayer* found = Layer_FindByID(room, layer->id);
    // The layer the element points to must be the very object the room has under that id. If the
    // room has none or a different one, the element is left alone, because freeing it would work
    // on a layer the room does not know.
    if (found != layer) {
        g_pDebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                                found ? found->id : layer->id);
        return;
    }
    Layer_FreeElement(room, layer, element, false);
    // The count is read after the free, so it no longer includes the element. A managed layer that
    // held one element is at 0 and is destroyed, one that held two stays. The target is spared
    // because the caller is about to insert into it.
    if (layer != target && layer->managed && layer->elementCount == 0)
        Layer_Destroy(room, layer->id);
}

// Works in two ways. In the current room the live instance is moved between layers; in any other
// room only a stored element that names the instance by id is replaced. The result stays -1 in
// both.
void F_LayerAddInstance(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_add_instance() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t instanceId = Arg_GetInt32(args, 1);
    CLayer* layer = LayerArgs_FindLayer(ref);
    if (!layer) {
        Error_Print("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    CRoom* room = Layer_GetTargetRoomObj();
    if (room == Room_Current) {
        // Live instances are looked up only on this path. For a stored room the id is taken as
        // given, without asking whether an instance has it.
        CInstance* instance = Instance_FindById(instanceId);
        if (!instance) {
            Error_Print("layer_add_instance() - could not find specified instance");
            return;
        }
        // Taking it off a managed layer it alone stands on would destroy the target.
        if ((instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) && instance->layerId == layer->id)
            return;
        // The instance leaves its old layer before it joins the new one, so that it does not stand
        // on two layers at once.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstance(room, layer, instance);
        return;
    }
    // The old element goes before the new one is inserted. An instance already on the target layer
    // is handled the same way: its element is freed and a fresh one with a new id takes its place.
    LayerElements_RemoveStored(room, layer, instanceId);
    auto* element = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
    element->instanceId = instanceId;
    // Ids come from one running counter: at 500 this element gets 500 and the next one 501. The id
    // is set before the insertion, so the element is complete when it joins the layer.
    element->id = Layer_NextElementId++;
    Layer_InsertElement(room, layer, element, false);
}

// Tells whether an instance on the layer is of the object or descends from it. With object 5 a
// child of object 3, an instance of 5 matches both 5 and 3.
bool LayerElements_HoldsObject(const CLayer* layer, int32_t objectIndex)
{
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        if (element->kind != LAYER_ELEMENT_INSTANCE)
            continue;
        const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
        // The instance pointer can be null: the stored-room path of layer_add_instance fills in
        // only the instance id. Such elements are passed over.
        if (instance && (instance->objectIndex == objectIndex || Object_HasAncestor(instance->object, objectIndex)))
            return true;
    }
    return false;
}

// Sets its start value and checks the count itself, because the answer is a boolean and the
// LayerArgs_Begin helpers start from a real.
void F_LayerHasInstance(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetBool(result, false);
    if (argc != 2) {
        Error_Print("layer_has_instance() - wrong number of arguments");
        return;
    }
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t value = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    if (!layer) {
        g_pDebugConsole->Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    // The one argument serves for both kinds of question: 99999 is still taken as an object index,
    // 100000 as an instance id. Negative values go the object way too.
    if (value <= kLastObjectIndex) {
        Result_SetBool(result, LayerElements_HoldsObject(layer, value));
        return;
    }
    const CInstance* instance = Instance_FindById(value);
    if (!instance) {
        g_pDebugConsole->Output("layer_has_instance() - could not find specified instance\n");
        return;
    }
    // The layer id is compared only when the flag says that the instance is on a layer; without
    // the flag a matching id does not count.
    Result_SetBool(result, (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) && instance->layerId == layer->id);
}

// Returns the element ids in list order. An empty layer gives an empty array, while a wrong count,
// no target room or an unknown layer gives the number -1, so a script can tell them apart.
void F_LayerGetAllElements(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_all_elements() - takes one argument") || !Layer_GetTargetRoomObj())
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    if (!layer) {
        g_pDebugConsole->Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    // The count only saves the vector from growing step by step; the walk over the list decides
    // which ids are returned.
    ids.reserve(size_t(layer->elementCount));
    for (const CLayerElement* element = layer->elementHead; element; element = element->next)
        ids.push_back(element->id);
    LayerArgs_SetIdArray(result, ids);
}

// The element with that id; null after the room or element notice.
CLayerElement* LayerElements_Find(int32_t id, const char* roomMessage, const char* elementMessage)
{
    // The room is tested first so that a missing room gets its own message and is not reported as
    // a missing element. Callers convert the id before the call, so no script code runs between
    // this test and the lookup.
    if (!Layer_GetTargetRoomObj()) {
        g_pDebugConsole->Output("%s", roomMessage);
        return nullptr;
    }
    CLayerElement* element = LayerArgs_FindElement(id);
    if (!element)
        g_pDebugConsole->Output("%s", elementMessage);
    return element;
}

void F_LayerGetElementLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_element_layer() - takes a single parameter"))
        return;
    const CLayerElement* element = LayerElements_Find(Arg_GetInt32(args, 0),
                                                      "layer_get_element_layer() - room is invalid\n",
                                                      "layer_get_element_layer() - can't find specified element\n");
    if (!element)
        return;
    // A result of -1 can mean a wrong count, no room, no element or an element without a layer;
    // only the message tells which.
    if (element->layer)
        Result_SetReal(result, element->layer->id);
    else
        g_pDebugConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
}

void F_LayerGetElementType(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_element_type() - takes a single parameter"))
        return;
    const CLayerElement* element = LayerElements_Find(Arg_GetInt32(args, 0),
                                                      "layer_get_element_type() - room is invalid\n",
                                                      "layer_get_element_type() - can't find specified element\n");
    // The script receives the numeric value of the LAYER_ELEMENT_ constant, so those values are
    // visible to scripts and cannot be renumbered freely.
    if (element)
        Result_SetReal(result, element->kind);
}

// Moves the same record from one layer's list to the other's, so the element keeps its id. The
// caller makes sure that the target is a different layer.
void LayerElements_Move(CRoom* room, CLayerElement* element, CLayer* target)
{
    Layer_UnlinkElement(element->layer, element);
    CInstance* instance = element->kind == LAYER_ELEMENT_INSTANCE
        ? static_cast<CLayerInstanceElement*>(element)->instance
        : nullptr;
    // Elements of other kinds, and instance elements without a live instance, have nothing to
    // update here. For the rest the instance's own layer id must follow the move, since
    // layer_has_instance compares that id and not the lists.
    if (instance) {
        instance->layerId = target->id;
        instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    }
    Layer_InsertElement(room, target, element, false);
    // Sorting comes last, when the element is in the target's list and the instance already names
    // the target as its layer.
    if (instance)
        Layer_SortInstanceElement(room, instance);
}

void F_LayerElementMove(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_element_move() - takes two parameters"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    // Unlike the other layer arguments here, the target is read as an id only; a layer name is not
    // looked up.
    const int32_t targetId = Arg_GetInt32(args, 1);
    CRoom* room = Layer_GetTargetRoomObj();
    CLayerElement* element = LayerElements_Find(id, "layer_element_move() - room is invalid\n",
                                                "layer_element_move() - can't find specified element\n");
    if (!element)
        return;
    CLayer* target = Layer_FindByID(room, targetId);
    if (!target) {
        g_pDebugConsole->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    // An element already on the target is left untouched and so keeps its place in the list.
    if (element->layer != target)
        LayerElements_Move(room, element, target);
}

// The number in each row is the argument count that the function also checks for itself; the two
// must agree.
const BuiltinRow kLayerElementsRows[] = {
    {"layer_destroy_instances", F_LayerDestroyInstances, 1, 0}, {"layer_add_instance", F_LayerAddInstance, 2, 0},
    {"layer_has_instance", F_LayerHasInstance, 2, 0},           {"layer_get_all_elements", F_LayerGetAllElements, 1, 0},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1, 0},  {"layer_get_element_type", F_LayerGetElementType, 1, 0},
    {"layer_element_move", F_LayerElementMove, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerElementsRows = kLayerElementsRows;
