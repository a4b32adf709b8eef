// The layers of a room: made, found, linked in depth order; the elements in
// a layer: active instances first, then other elements, then deactivated instances.
#include <vector>

#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Room/Room_Table.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// An instance id that names no instance to destroy.
constexpr int32_t kNoDestroy = -14;

void EnsureMaps(CRoom* room)
{
    if (!room->layerMap)
        room->InitMaps();
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (*a != *b && AsciiLower(*a) != AsciiLower(*b))
            return false;
    }
    return *a == *b;
}

uint32_t NameKey(const char* name)
{
    uint32_t key = 2166136261u;
    for (; *name; ++name)
        key = (key ^ uint8_t(AsciiLower(*name))) * 16777619u;
    return key;
}

// Names never change in place, so the key stays good while the name pointer does.
uint32_t LayerNameKey(CLayer* layer)
{
    if (layer->nameKeyOf != layer->name) {
        layer->nameKey = NameKey(layer->name);
        layer->nameKeyOf = layer->name;
    }
    return layer->nameKey;
}

// The instance leaves the layer; with destroy it is destroyed after the element is gone.
void TakeInstanceOff(CRoom* room, CLayerInstanceElement* element, CInstance* instance)
{
    if (room->instanceMap)
        room->instanceMap->Remove(element->instanceId);
    if (instance) {
        instance->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
        instance->layerId = -1;
    }
}

// The element's run-time data goes; false when game code that ran freed the
// element itself (its layer goes only with it). The walk keeps such records
// until it is known.
bool ReleaseRunTime(CRoom* room, CLayerElement* element)
{
    LayerWalkScope walk;
    LayerElement_Release(room, element);
    return !element->released;
}

bool IsActiveInstanceElement(const CLayerElement* element)
{
    if (element->kind != LAYER_ELEMENT_INSTANCE)
        return false;
    const CInstance* instance = static_cast<const CLayerInstanceElement*>(element)->instance;
    return instance && !(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
}

// What becomes of the instance of an instance element that is freed.
enum LayerRoom_InstanceEnd { LAYER_END_KEEP, LAYER_END_WITH_EVENT, LAYER_END_QUIETLY };

void LayerRoom_Free(CRoom* room, CLayer* layer, CLayerElement* element, LayerRoom_InstanceEnd end)
{
    if (!room || !layer || !element || element->released)
        return;
    room->elementMap.Remove(element->id);
    auto* instanceElement = element->kind == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(element)
                                                                    : nullptr;
    CInstance* instance = instanceElement ? instanceElement->instance : nullptr;
    // Out of the element map, the element can be moved by nothing else.
    if (element->ready && !ReleaseRunTime(room, element))
        return;
    int32_t destroyId = kNoDestroy;
    if (instanceElement) {
        TakeInstanceOff(room, instanceElement, instance);
        if (end != LAYER_END_KEEP)
            destroyId = instanceElement->instanceId;
    }
    Layer_UnlinkElement(layer, element);
    ElementPool_Release(element);
    // Last: the destroy event may change the layer, the element is gone by then.
    if (destroyId != kNoDestroy)
        Instance_Destroy(nullptr, nullptr, destroyId, end == LAYER_END_WITH_EVENT, false);
}

CLayer* LayerRoom_NewLayer(int32_t depth, bool managed)
{
    CLayer* layer = LayerPool_Take();
    layer->id = (Layer_LastId > Layer_DataLastId ? Layer_LastId : Layer_DataLastId) + 1;
    Layer_LastId = layer->id;
    layer->depth = depth;
    layer->managed = managed;
    return layer;
}

}  // namespace

bool Layer_NameEquals(const char* a, const char* b)
{
    return EqualsIgnoringAsciiCase(a, b);
}

bool Layers_Enabled()
{
    return g_GameVersion2;
}

void Layer_LinkByDepth(CRoom* room, CLayer* layer)
{
    EnsureMaps(room);
    CLayer* before = room->layerHead;
    while (before && layer->depth >= Layer_PlaceDepth(before))
        before = before->next;
    Layer_LinkLayerBefore(room, before, layer);
    room->layerMap->Insert(layer->id, layer);
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    CLayer* layer = LayerRoom_NewLayer(depth, false);
    if (name) {
        layer->name = String_Duplicate(name);
        layer->nameOwned = true;
    }
    if (room)
        Layer_LinkByDepth(room, layer);
    return layer;
}

CLayer* Layer_CreateManaged(CRoom* room, int32_t depth)
{
    CLayer* layer = LayerRoom_NewLayer(depth, true);
    if (room)
        Layer_LinkByDepth(room, layer);
    return layer;
}

CLayer* Layer_FindByID(const CRoom* room, int32_t id)
{
    if (!room || !room->layerMap)
        return nullptr;
    const LayerMap::Entry* entry = room->layerMap->Find(id);
    return entry ? entry->value : nullptr;
}

CLayer* Layer_FindByName(const CRoom* room, const char* name)
{
    if (!room || !name)
        return nullptr;
    const uint32_t key = NameKey(name);
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        if (layer->name && LayerNameKey(layer) == key && EqualsIgnoringAsciiCase(layer->name, name))
            return layer;
    }
    return nullptr;
}

void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append)
{
    if (!room || !layer || !element)
        return;
    EnsureMaps(room);
    if (append) {
        Layer_LinkElementBefore(layer, nullptr, element);
    } else if (element->kind == LAYER_ELEMENT_INSTANCE || !layer->elementHead ||
               !IsActiveInstanceElement(layer->elementHead)) {
        Layer_LinkElementBefore(layer, layer->elementHead, element);
    } else {
        CLayerElement* last = layer->elementHead;
        while (last->next && IsActiveInstanceElement(last->next))
            last = last->next;
        Layer_LinkElementBefore(layer, last->next, element);
    }
    element->layer = layer;
    room->elementMap.Insert(element->id, element->kind, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
        room->instanceMap->Insert(instanceElement->instanceId, instanceElement);
    }
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool makeRuntime)
{
    if (!room || !layer || !element)
        return -1;
    // Kept: a sequence's create event may free the element it starts.
    const int32_t id = Layer_NextElementId++;
    element->id = id;
    Layer_InsertElement(room, layer, element, false);
    if (makeRuntime)
        LayerElement_Init(room, layer, element);
    return id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool makeRuntime, bool managedOnly)
{
    if (!room || !element)
        return -1;
    CLayer* layer = room->layerHead;
    while (layer && !(layer->depth == depth && (!managedOnly || layer->managed)))
        layer = layer->next;
    if (!layer) {
        if (!managedOnly)
            return -1;
        layer = Layer_CreateManaged(room, depth);
    }
    return Layer_AddElement(room, layer, element, makeRuntime);
}

void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance)
{
    LayerRoom_Free(room, layer, element, destroyInstance ? LAYER_END_WITH_EVENT : LAYER_END_KEEP);
}

void Layer_DeleteElement(CRoom* room, int32_t elementId, bool removeEmptyManagedLayer, bool destroyInstance)
{
    CLayerElement* element = Layer_FindElement(room, elementId, nullptr);
    if (!element || !element->layer)
        return;
    const int32_t layerId = element->layer->id;
    Layer_FreeElement(room, element->layer, element, destroyInstance);
    // Found again: the freeing may have run game code that destroyed the layer.
    const CLayer* layer = Layer_FindByID(room, layerId);
    if (removeEmptyManagedLayer && layer && layer->managed && layer->elementCount == 0)
        Layer_Destroy(room, layerId);
}

void Layer_Destroy(CRoom* room, int32_t layerId)
{
    CLayer* layer = Layer_FindByID(room, layerId);
    if (!layer || layer->beingDestroyed)
        return;
    layer->beingDestroyed = true;
    // Each element the layer holds now goes once, with its instance's
    // events; a respawner's event must not keep the clear from ending.
    std::vector<int32_t> held;
    held.reserve(size_t(layer->elementCount));
    for (const CLayerElement* element = layer->elementHead; element; element = element->next)
        held.push_back(element->id);
    for (const int32_t id : held) {
        CLayerElement* element = Layer_FindElement(room, id, nullptr);
        if (element && element->layer == layer)
            Layer_FreeElement(room, layer, element, true);
    }
    // Out of the room, the layer takes nothing more: what came to it goes
    // with only the clean-up events, which can bring nothing back.
    Layer_UnlinkLayer(room, layer);
    room->layerMap->Remove(layerId);
    while (CLayerElement* element = layer->elementHead)
        LayerRoom_Free(room, layer, element, LAYER_END_QUIETLY);
    LayerPool_Release(layer);
}

void Room_ClearLayers(CRoom* room)
{
    if (!room)
        return;
    const bool ending = room->layersEnding;
    room->layersEnding = true;
    while (CLayer* layer = room->layerHead) {
        // Cleared here whatever its elements' clean-ups ask.
        layer->beingDestroyed = true;
        while (layer->elementHead)
            Layer_FreeElement(room, layer, layer->elementHead, false);
        Layer_UnlinkLayer(room, layer);
        LayerPool_Release(layer);
    }
    room->FreeMaps();
    room->layersEnding = ending;
}

CRoom* Layer_TargetRoomOrCurrent()
{
    CRoom* room = Layer_TargetRoom == -1 ? nullptr : Room_Get(Layer_TargetRoom);
    return room ? room : Room_Current;
}

void Layer_SetDataLastId(int32_t id)
{
    Layer_DataLastId = id;
}
