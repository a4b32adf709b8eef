// Layers and their elements. A room keeps its layers in a list sorted by
// depth (smallest first) and finds layers and elements by id through its
// maps; records come from pools that only grow.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Room/Room.h"

class CInstance;
class Layer_GCProxy;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILES = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
};
constexpr int32_t LAYER_ELEMENT_KINDS = 8;

// Value types of an effect parameter.
constexpr int32_t LAYER_EFFECT_PARAM_FLOAT = 1;
constexpr int32_t LAYER_EFFECT_PARAM_STRING = 4;

struct LayerEffectParam {
    char* name;
    int32_t type;  // 1 and 2: 32-bit values, 3: bytes, 4: owned strings
    int32_t count;
    void* values;
};

// The effect read from the room data, from which the effect object is made.
struct LayerEffectInfo {
    char* typeName;
    int32_t paramCount;
    LayerEffectParam* params;
    bool singleLayer;  // false for an effect layer
};

struct CLayerElement;

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f;
    float hspeed = 0.0f, vspeed = 0.0f;
    bool visible = true;
    bool beingDestroyed = false;
    bool managed = false;
    bool nameOwned = false;  // otherwise the name lies in the game data or is null
    char* name = nullptr;
    // A hash of the name without regard to ASCII case, and the name it was made from.
    uint32_t nameKey = 0;
    const char* nameKeyOf = nullptr;
    RValue beginScript{};
    RValue endScript{};
    bool effectActive = true;
    bool effectEnabled = true;
    RValue effect{};
    LayerEffectInfo* effectInfo = nullptr;
    int32_t shader = -1;
    Layer_GCProxy* gcProxy = nullptr;  // made when a struct or method is stored
    CLayerElement* elementHead = nullptr;
    CLayerElement* elementTail = nullptr;
    int32_t elementCount = 0;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
    bool movePending = false;  // its depth changed during a walk; it moves when the walks end
    int32_t placeDepth = 0;  // while a move is pending, the depth its place in the list is in order with
};

struct CLayerElement {
    int32_t kind;
    int32_t id = -1;
    bool ready = false;  // the run-time data exists
    bool released = false;  // out of its layer, back to its pool when the walks end
    const char* name = nullptr;  // in the game data, or ownedName
    char* ownedName = nullptr;
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct LayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t spriteIndex = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;  // 1: image speed per step, else per second
};

struct CLayerBackgroundElement : CLayerElement {
    CLayerBackgroundElement() { kind = LAYER_ELEMENT_BACKGROUND; }
    LayerBackground* background = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
    CLayerInstanceElement() { kind = LAYER_ELEMENT_INSTANCE; }
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
};

constexpr int32_t TILE_BLOCK_TILES = 32;

struct TileBlock {
    RoomTile tiles[TILE_BLOCK_TILES];
    int32_t used = 0;
    TileBlock* next = nullptr;
    TileBlock* previous = nullptr;
};

struct CLayerOldTilesElement : CLayerElement {
    CLayerOldTilesElement() { kind = LAYER_ELEMENT_OLD_TILES; }
    RoomTileDefinition* tileList = nullptr;  // owned copies of the tile records
    int32_t tileListCount = 0;
    int32_t tileCount = 0;
    TileBlock* blockHead = nullptr;
    TileBlock* blockTail = nullptr;
    int32_t blockCount = 0;
};

struct CLayerSpriteElement : CLayerElement {
    CLayerSpriteElement() { kind = LAYER_ELEMENT_SPRITE; }
    int32_t spriteIndex = -1;
    float framePosition = 0.0f;
    float headDirection = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    int32_t blend = -1;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
};

struct CLayerTilemapElement : CLayerElement {
    CLayerTilemapElement() { kind = LAYER_ELEMENT_TILEMAP; }
    int32_t tileSet = -1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    float animationFrame = 0.0f;
    // width x height words, row by row; in the game data unless owned. Read
    // them with memcpy: the game data does not align them.
    uint32_t* tileData = nullptr;
    bool tileDataOwned = false;
    uint32_t tileMask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElement {
    CLayerParticleElement() { kind = LAYER_ELEMENT_PARTICLE; }
    int32_t systemId = -1;
};

struct CLayerTileElement : CLayerElement {
    CLayerTileElement() { kind = LAYER_ELEMENT_TILE; }
    bool visible = false;
    int32_t spriteIndex = -1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    float xscale = 1.0f, yscale = 1.0f;
    float extra = 0.0f;  // saved and restored, not drawn
    int32_t blend = -1;
    float alpha = 1.0f;
    int32_t left = 0, top = 0;
};

struct CLayerSequenceElement : CLayerElement {
    CLayerSequenceElement() { kind = LAYER_ELEMENT_SEQUENCE; }
    int32_t sequenceIndex = -1;
    // The serial of the sequence placed (0: the slot's, as the game data names it).
    uint64_t sequenceSerial = 0;
    int32_t instanceId = -1;
    float speedScale = 1.0f;
    int32_t extra = 0;  // from the room data
    float xscale = 1.0f, yscale = 1.0f;
    float angle = 0.0f;
    int32_t blend = -1;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
    float headPosition = 0.0f;
    int32_t changed = 0;  // 0x100 angle, 0x4000 position, 0x8000 scale
    bool destroying = false;  // its destroy event has run or runs
};

// Ids: layers made at run time get max(last id, largest data id) + 1;
// elements count up from 0 for the whole run.
extern int32_t Layer_LastId;
extern int32_t Layer_DataLastId;
extern int32_t Layer_NextElementId;
// The room the layer builtins act on: -1 is the current room.
extern int32_t Layer_TargetRoom;
extern bool Layer_PoolsReady;
extern uint32_t Tilemap_GlobalMask;
// Set for games of the second format version: instances stand on layers.
bool Layers_Enabled();

// Walks over layers and elements that run game code. While one runs, the
// records released are unlinked at once but kept (their links to the next
// records with them) until the outermost walk ends, so that a walk never
// steps onto a reused record.
void Layer_BeginWalk();
void Layer_EndWalk();
bool Layer_InWalk();
// Keeps a released record until the walks end.
void Layer_DeferRelease(CLayer* layer);
void Layer_DeferRelease(CLayerElement* element);
// A layer whose depth changes while a walk runs takes its place in the list
// once the walks end (its depth is the new one at once), so that a walk under
// way visits every layer once, in the order it began with.
void Layer_DeferMove(CRoom* room, CLayer* layer);
// The depth the layer's place in its room's list is ordered by: its depth,
// or the one it had while a move waits.
inline int32_t Layer_PlaceDepth(const CLayer* layer)
{
    return layer->movePending ? layer->placeDepth : layer->depth;
}
class LayerWalkScope {
public:
    LayerWalkScope() { Layer_BeginWalk(); }
    ~LayerWalkScope() { Layer_EndWalk(); }
    LayerWalkScope(const LayerWalkScope&) = delete;
    LayerWalkScope& operator=(const LayerWalkScope&) = delete;
};
// The element a walk of the layer goes on to after this one: released
// records are passed over; null at the end of the list, when the layer is
// being destroyed and when the element now stands on another layer.
CLayerElement* LayerWalk_Next(const CLayer* layer, const CLayerElement* element);
// The first element of the layer for a walk (released ones passed over).
CLayerElement* LayerWalk_First(const CLayer* layer);

// Pools.
void Layer_InitPools();
// Returns every pooled record to the memory manager (program exit).
void Layer_FreePools();
CLayer* LayerPool_Take();
// Frees the layer's name (when owned), effect description and script values; back to the pool.
void LayerPool_Release(CLayer* layer);
CLayerElement* ElementPool_Take(int32_t kind);
// Resets the element to its kind's defaults and returns it to its pool.
void ElementPool_Release(CLayerElement* element);
// A name in the game data is borrowed; any other is copied, so that the
// element keeps it when the layer or element it came from goes.
void LayerElement_SetName(CLayerElement* element, const char* name);
CLayerParticleElement* Layer_NewParticleElement();
CLayerSequenceElement* Layer_NewSequenceElement();
TileBlock* TileBlockPool_Take();
void TileBlockPool_Release(TileBlock* block);

// Layers and elements of a room.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateManaged(CRoom* room, int32_t depth);
CLayer* Layer_FindByID(const CRoom* room, int32_t id);
// ASCII case is ignored; the first in depth order wins.
CLayer* Layer_FindByName(const CRoom* room, const char* name);
// Names of layers and elements compare without regard to ASCII case.
bool Layer_NameEquals(const char* a, const char* b);
// The room's layer list and each layer's element list. What is unlinked
// keeps its links while a walk may stand on it, so that the walk goes on.
void Layer_UnlinkLayer(CRoom* room, CLayer* layer);
// Links the layer before `before`, or at the tail when it is null.
void Layer_LinkLayerBefore(CRoom* room, CLayer* before, CLayer* layer);
// Takes the element out of its layer's list only (maps and record stay).
void Layer_UnlinkElement(CLayer* layer, CLayerElement* element);
// Links the element before `before`, or at the tail when it is null.
void Layer_LinkElementBefore(CLayer* layer, CLayerElement* before, CLayerElement* element);
// The element must carry its id already.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool makeRuntime);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool makeRuntime, bool managedOnly);
void Layer_DeleteElement(CRoom* room, int32_t elementId, bool removeEmptyManagedLayer, bool destroyInstance);
void Layer_FreeElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_Destroy(CRoom* room, int32_t layerId);
// Removes every layer and element (instances stay) and frees the maps' storage.
void Room_ClearLayers(CRoom* room);
// Links a layer after the layers of smaller or equal depth and enters it in the layer map.
void Layer_LinkByDepth(CRoom* room, CLayer* layer);
// The target room when it names one that exists, else the current room.
CRoom* Layer_TargetRoomOrCurrent();

inline CRoom* Layer_GetTargetRoomObj()
{
    return Layer_TargetRoom == -1 ? Room_Current : Layer_TargetRoomOrCurrent();
}

// A kind no element has: any kind will do.
constexpr int32_t LAYER_ELEMENT_ANY_KIND = -1;

// The element with the id, of that kind unless LAYER_ELEMENT_ANY_KIND. The
// index slot keeps the kind beside the element, so the element itself is
// not read, and a lookup writes nothing.
inline CLayerElement* Layer_FindElementOfKind(const CRoom* room, int32_t elementId, int32_t kind)
{
    const ElementMap::Slot* slot = room ? room->elementMap.Find(elementId) : nullptr;
    if (!slot)
        return nullptr;
    return kind == LAYER_ELEMENT_ANY_KIND || slot->tag == kind ? slot->value : nullptr;
}

inline CLayerElement* Layer_FindElement(CRoom* room, int32_t elementId, CLayer** outLayer)
{
    CLayerElement* element = Layer_FindElementOfKind(room, elementId, LAYER_ELEMENT_ANY_KIND);
    if (element && outLayer)
        *outLayer = element->layer;
    return element;
}

// The element of that id in the target room when it is of that kind; null
// otherwise and when no room is running.
inline CLayerElement* Layer_FindTargetElement(int32_t elementId, int32_t kind)
{
    return Layer_FindElementOfKind(Layer_GetTargetRoomObj(), elementId, kind);
}

void Layer_SetDataLastId(int32_t id);

// Script and effect values.
void Layer_SetBeginScript(CLayer* layer, const RValue* value);
void Layer_SetEndScript(CLayer* layer, const RValue* value);
void Layer_SetEffect(CLayer* layer, const RValue* value);
bool Layer_HasBeginScript(const CLayer* layer);
bool Layer_HasEndScript(const CLayer* layer);
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info);
void LayerEffectInfo_Free(LayerEffectInfo* info);

// From the room data and from a stored room.
void Layer_LoadRoomLayers(CRoom* room, uint32_t listOffset);
void Room_CopyLayers(CRoom* room, const CRoom* stored);

// Run-time data of elements.
void LayerElement_Init(CRoom* room, CLayer* layer, CLayerElement* element);
void LayerElement_Release(CRoom* room, CLayerElement* element);
void LayerTiles_BuildBlocks(CRoom* room, CLayer* layer, CLayerOldTilesElement* element);

// Instances on layers (only while layers are enabled for assigning and sorting).
// Puts an instance that is on no layer onto the layer of its layer id, else
// the first managed layer at its depth, else a new managed layer.
void Layer_AssignInstance(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFrom(CRoom* room, CLayer* layer, CInstance* instance);
// Follows a change of the instance's depth: a lone managed layer moves with
// it, else the instance changes layer.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
// With merge, a managed layer meeting a managed layer of equal depth joins it.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// Active instances' elements go to the head of their layer, deactivated ones to the tail.
void Layer_SortInstanceElement(CRoom* room, CInstance* instance);
int32_t Layer_GetInstanceLayerId(const CRoom* room, int32_t instanceId);
// The run-time data of an instance element: its instance, found by id.
bool LayerElement_BindInstance(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
void LayerElement_ReleaseInstance(CLayerInstanceElement* element);
// Room start and end: every element's run-time data, every instance on a layer.
void Room_InitLayerRuntime(CRoom* room);
void Room_ReleaseLayerRuntime(CRoom* room);
void Layer_OnRoomStart();
