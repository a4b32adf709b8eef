// Instances on layers: every instance of a room with layers stands on
// exactly one layer as an instance element. Small managed layers follow the
// depth of the instances they hold, and merge when they meet.
#include <cmath>
#include <vector>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

CInstance* ElementInstance(const CLayerElement* element)
{
    // An instance element that is not bound yet gives null as well, just like an element of
    // another kind.
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return nullptr;
    return static_cast<const CLayerInstanceElement*>(element)->instance;
}

bool InDeactivatedList(const CLayerElement* element)
{
    const CInstance* instance = ElementInstance(element);
    // This tests the in-list flag, which is separate from INSTANCE_FLAG_DEACTIVATED, used
    // elsewhere in the code below.
    return instance && (instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST);
}

bool IsActiveInstance(const CLayerElement* element)
{
    return ElementInstance(element) && !InDeactivatedList(element);
}

CLayerInstanceElement* FindInstanceElement(const CRoom* room, int32_t instanceId)
{
    if (!room->instanceMap)
        return nullptr;
    const InstanceElementMap::Entry* entry = room->instanceMap->Find(instanceId);
    return entry ? entry->value : nullptr;
}

// The layer's elements go to the target in three runs: active instances to
// the head, other elements after the target's active instances, elements of
// deactivated instances before the target's first one.
void MergeInto(CRoom* room, CLayer* layer, CLayer* target)
{
    CLayerElement* lastActive = nullptr;
    // Only the unbroken run of active instances at the head counts; the scan stops at the first
    // other element.
    for (CLayerElement* e = target->elementHead; e && IsActiveInstance(e); e = e->next)
        lastActive = e;
    CLayerElement* firstDeactivated = target->elementHead;
    while (firstDeactivated && !InDeactivatedList(firstDeactivated))
        firstDeactivated = firstDeactivated->next;
    // The three insertion points are fixed before the loop, so elements keep their order within
    // each run. With A for active, O for other and D for deactivated, a target of A1 O1 D1 that
    // takes in A2 A3 O2 D2 becomes A2 A3 A1 O2 O1 D2 D1. A null point links at the tail.
    CLayerElement* activeBefore = target->elementHead;
    CLayerElement* otherBefore = lastActive ? lastActive->next : target->elementHead;
    // Each pass unlinks the head, so the loop ends when the layer is empty.
    while (CLayerElement* element = layer->elementHead) {
        Layer_UnlinkElement(layer, element);
        element->layer = target;
        if (CInstance* instance = ElementInstance(element))
            instance->layerId = target->id;
        if (InDeactivatedList(element))
            Layer_LinkElementBefore(target, firstDeactivated, element);
        else if (IsActiveInstance(element))
            Layer_LinkElementBefore(target, activeBefore, element);
        else
            Layer_LinkElementBefore(target, otherBefore, element);
    }
    Layer_UnlinkLayer(room, layer);
    // Merged away, the layer ends a walk standing on it.
    layer->next = layer->previous = nullptr;
    // The id is read for the map before the layer goes back to the pool. Callers must not use the
    // layer after this function.
    room->layerMap->Remove(layer->id);
    LayerPool_Release(layer);
}

// A null "before" moves the layer to the end. It must not be the layer itself, which is already
// unlinked when the link is made.
void MoveLayer(CRoom* room, CLayer* layer, CLayer* before)
{
    Layer_UnlinkLayer(room, layer);
    Layer_LinkLayerBefore(room, before, layer);
}

// The ids of the room's elements in layer and list order.
std::vector<int32_t> ElementIds(const CRoom* room)
{
    // Ids are collected instead of pointers because an element can be freed to the pool while the
    // caller works through them; looking up an id shows whether it is still there.
    std::vector<int32_t> ids;
    for (const CLayer* layer = room->layerHead; layer; layer = layer->next) {
        for (const CLayerElement* element = layer->elementHead; element; element = element->next)
            ids.push_back(element->id);
    }
    return ids;
}

}  // namespace

void Layer_AssignInstance(CRoom* room, CInstance* instance)
{
    if (!Layers_Enabled() || !room || !instance || (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    // An id that names no layer of this room is treated like -1: the layer is then chosen by
    // depth.
    CLayer* target = instance->layerId != -1 ? Layer_FindByID(room, instance->layerId) : nullptr;
    if (!target) {
        const int32_t depth = Real_ToInt32(instance->depth);
        // Layers are listed by rising depth, so the search stops once past the wanted one. The
        // order test uses the place depth since a deferred move changes a layer's depth before its
        // position.
        for (CLayer* layer = room->layerHead; layer && Layer_PlaceDepth(layer) <= depth; layer = layer->next) {
            // Only managed layers are matched by depth. An unmanaged layer at the same depth is
            // passed by, and a managed one is made if none is found.
            if (layer->depth == depth && layer->managed) {
                target = layer;
                break;
            }
        }
        if (!target)
            target = Layer_CreateManaged(room, depth);
    }
    Layer_AddInstance(room, target, instance);
}

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayerInstanceElement* element = FindInstanceElement(room, instance->id);
    // An element that already has its instance means a second add, which is logged and refused.
    // One without an instance is waiting for it and is reused, keeping its id and place.
    if (element && element->instance) {
        g_pOutputConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    const bool reused = element != nullptr;
    if (!element) {
        element = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
        element->id = Layer_NextElementId++;
        element->instanceId = instance->id;
    }
    element->instance = instance;
    instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->layerId = layer->id;
    // The layer's whole-number depth overwrites the instance's own, so a fraction is lost here.
    instance->depth = float(layer->depth);
    element->ready = true;
    if (!reused) {
        Layer_InsertElement(room, layer, element, instance->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST);
    } else if ((instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) && element->layer) {
        // A reused element stays where it is unless its instance is deactivated, in which case it
        // goes to the tail of the layer it already stands on.
        Layer_UnlinkElement(element->layer, element);
        Layer_LinkElementBefore(element->layer, nullptr, element);
    }
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !(instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    if (CLayer* layer = Layer_FindByID(room, instance->layerId)) {
        Layer_RemoveInstanceFrom(room, layer, instance);
        return;
    }
    // The layer is gone, so there is no element to free from it, and just the instance's own marks
    // are cleared.
    instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->layerId = -1;
}

void Layer_RemoveInstanceFrom(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !(instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayerInstanceElement* element = FindInstanceElement(room, instance->id);
    if (!element || !element->layer)
        return;
    if (element->layer != layer) {
        // On a mismatch nothing is changed: the instance keeps its flag and its layer id.
        g_pOutputConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                                 layer->id);
        return;
    }
    Layer_FreeElement(room, layer, element, false);
    instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    instance->layerId = -1;
    // A managed layer goes with its last element, so a caller must not use the layer pointer after
    // this call.
    if (layer->managed && layer->elementCount == 0)
        Layer_Destroy(room, layer->id);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !(instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    if (!layer)
        return;
    const int32_t depth = Real_ToInt32(instance->depth);
    // The comparison is between whole numbers, so a change that converts to the same integer moves
    // nothing.
    if (depth == layer->depth)
        return;
    // When the instance is alone on a managed layer and moves by less than 20, the layer itself
    // moves along. From layer depth 100, a new depth of 110 shifts the layer, while 130 takes the
    // instance off and assigns it anew.
    if (std::fabs(instance->depth - float(layer->depth)) < 20.0f && layer->managed && layer->elementCount == 1) {
        if (ElementInstance(layer->elementHead) == instance)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    const float kept = instance->depth;
    Layer_RemoveInstanceFrom(room, layer, instance);
    // The wanted depth is put back after the removal, and the cleared layer id makes
    // Layer_AssignInstance search by that depth.
    instance->depth = kept;
    instance->layerId = -1;
    Layer_AssignInstance(room, instance);
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (!room || !layer || depth == layer->depth)
        return;
    // Relinking during a walk could make it skip or repeat layers, so only the depth number
    // changes now and the move waits. The deferral is recorded first, while the layer still has
    // its old depth. A call with merge set goes ahead at once.
    if (!merge && Layer_InWalk()) {
        Layer_DeferMove(room, layer);
        layer->depth = depth;
        return;
    }
    const bool deeper = depth > layer->depth;
    layer->depth = depth;
    const bool canMerge = merge && layer->managed;
    if (!deeper) {
        // Searches towards the head for the first shallower layer. With depths 10, 20, 30,
        // changing 30 to 15 passes 20, stops at 10 and links before 20. Among layers of equal
        // depth the moved one comes first.
        for (CLayer* walk = layer->previous; walk; walk = walk->previous) {
            if (canMerge && walk->depth == depth && walk->managed) {
                // Merging releases the layer to the pool, so the function must return without
                // touching it.
                MergeInto(room, layer, walk);
                return;
            }
            if (walk->depth < depth) {
                // If the next layer is the moved one, it already stands in the right place, and
                // linking it before itself would break the list.
                if (walk->next != layer)
                    MoveLayer(room, layer, walk->next);
                return;
            }
        }
        // Already the head, the layer stays where it is.
        if (room->layerHead != layer)
            MoveLayer(room, layer, room->layerHead);
        return;
    }
    // The mirror search towards the tail stops at the first deeper layer: with 10, 20, 30,
    // changing 10 to 25 passes 20 and links before 30. Here the moved layer comes after those of
    // equal depth.
    for (CLayer* walk = layer->next; walk; walk = walk->next) {
        if (canMerge && walk->depth == depth && walk->managed) {
            MergeInto(room, layer, walk);
            return;
        }
        if (walk->depth > depth) {
            if (walk->previous != layer)
                MoveLayer(room, layer, walk);
            return;
        }
    }
    // No deeper layer follows, so the layer becomes the tail.
    MoveLayer(room, layer, nullptr);
}

void Layer_SortInstanceElement(CRoom* room, CInstance* instance)
{
    if (!Layers_Enabled() || !room || !instance || !(instance->instanceFlags & INSTANCE_FLAG_ON_LAYER))
        return;
    if (!Layer_FindByID(room, instance->layerId))
        return;
    CLayerInstanceElement* element = FindInstanceElement(room, instance->id);
    if (!element || !element->layer)
        return;
    CLayer* layer = element->layer;
    Layer_UnlinkElement(layer, element);
    // The head is read after the unlink, so it cannot be the element itself. Deactivated instances
    // go to the tail, others to the head.
    Layer_LinkElementBefore(layer, (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) ? nullptr : layer->elementHead,
                            element);
}

int32_t Layer_GetInstanceLayerId(const CRoom* room, int32_t instanceId)
{
    if (!room)
        return -1;
    const CLayerInstanceElement* element = FindInstanceElement(room, instanceId);
    // The answer comes from the element's layer, not from the instance's own id, and is -1 when
    // there is no element or it has no layer.
    return element && element->layer ? element->layer->id : -1;
}

bool LayerElement_BindInstance(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    CInstance* instance = element->instanceId >= 0 ? Instance_FindById(element->instanceId) : nullptr;
    if (!instance)
        return false;
    if (instance->instanceFlags & INSTANCE_FLAG_ON_LAYER) {
        // An instance stands on one layer only, so an element it already has elsewhere is taken
        // out and the instance map is pointed at the new one.
        CLayerInstanceElement* old = FindInstanceElement(room, instance->id);
        if (old && old != element && old->layer) {
            Layer_UnlinkElement(old->layer, old);
            // Replaced, the element ends a walk standing on it.
            old->next = old->previous = nullptr;
            room->elementMap.Remove(old->id);
            ElementPool_Release(old);
            room->instanceMap->Insert(instance->id, element);
        }
    }
    element->instance = instance;
    instance->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    instance->layerId = layer->id;
    return true;
}

void LayerElement_ReleaseInstance(CLayerInstanceElement* element)
{
    if (element->instanceId >= 0) {
        // The instance is looked up by id instead of through the element's pointer, so one that no
        // longer exists is simply passed over.
        if (CInstance* instance = Instance_FindById(element->instanceId)) {
            instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
            instance->layerId = -1;
        }
    }
    element->instance = nullptr;
}

void Room_InitLayerRuntime(CRoom* room)
{
    if (!Layers_Enabled() || !room)
        return;
    // Create events may free elements and layers or make new ones: each
    // element there was starts once, unless it went before its turn.
    for (const int32_t id : ElementIds(room)) {
        if (CLayerElement* element = Layer_FindElement(room, id, nullptr))
            LayerElement_Init(room, element->layer, element);
    }
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        // A persistent room's layers keep their scripts, but the instance they
        // run in went with the room's end.
        if (Layer_HasBeginScript(layer) || Layer_HasEndScript(layer))
            Layer_EnsureScriptInstance();
    }
    // This comes after the elements have started: instances bound by them carry the on-layer flag
    // and are skipped, and just the rest get a layer.
    for (CInstance* instance = room->activeHead; instance; instance = instance->nextInstance)
        Layer_AssignInstance(room, instance);
    for (CInstance* instance = room->inactiveHead; instance; instance = instance->nextInstance)
        Layer_AssignInstance(room, instance);
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        // Going from tail to head, an element moved to the end is not met again, and the previous
        // link is saved because relinking changes it. D1 A D2 becomes A D2 D1, so deactivated
        // instances end up behind the others in reverse order.
        for (CLayerElement* element = layer->elementTail; element;) {
            CLayerElement* previous = element->previous;
            const CInstance* instance = ElementInstance(element);
            if (instance && (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED)) {
                Layer_UnlinkElement(layer, element);
                Layer_LinkElementBefore(layer, nullptr, element);
            }
            element = previous;
        }
    }
}

void Room_ReleaseLayerRuntime(CRoom* room)
{
    if (!room)
        return;
    // Clean-ups may free elements and layers: each element there was is
    // released once, unless it went before its turn.
    const bool ending = room->layersEnding;
    room->layersEnding = true;
    for (const int32_t id : ElementIds(room)) {
        if (CLayerElement* element = Layer_FindElement(room, id, nullptr))
            LayerElement_Release(room, element);
    }
    room->layersEnding = ending;
    // The next room makes it again when one of its layers has a script; until
    // then the walks may take their single-instance shortcut.
    Layer_ReleaseScriptInstance();
}

void Layer_OnRoomStart() { }
