// A room: its size, speed and colour, eight legacy backgrounds and eight
// views, its creation code, its placed-instance and tile definitions, and its
// layers. The room table keeps one stored room per room of the game data.
#pragma once

#include <cstdint>

#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Files/Room/Room_DepthIndex.h"
#include "Platform/Hash.h"
#include "Platform/IdTable.h"

class CCode;
class IBuffer;
class CInstance;
class CPhysicsWorld;
struct CLayer;
struct CLayerElement;
struct CLayerInstanceElement;
struct GR_Area;

constexpr int32_t ROOM_BACKGROUNDS = 8;
constexpr int32_t ROOM_VIEWS = 8;
// Sizes of the ROOM record's fixed entries.
constexpr uint32_t ROOM_BACKGROUND_ENTRY_SIZE = 40;
constexpr uint32_t ROOM_VIEW_ENTRY_SIZE = 56;
constexpr uint32_t ROOM_INSTANCE_ENTRY_SIZE = 48;
constexpr uint32_t ROOM_TILE_ENTRY_SIZE = 48;

struct RoomBackground {
    bool visible;
    bool foreground;
    int32_t index;  // background, -1 none
    float x, y;
    bool htiled, vtiled;
    float hspeed, vspeed;
    float xscale, yscale;
    int32_t blend;
    float alpha;
};

struct RoomView {
    bool visible;
    float xview, yview, wview, hview;
    int32_t xport, yport, wport, hport;
    float angle;
    int32_t hborder, vborder;
    int32_t hspeed, vspeed;  // -1: unlimited
    int32_t object;  // object index, instance id above 99999, or -1
    int32_t surfaceId;
    int32_t camera;
};

// A placed instance as the ROOM record holds it (48 bytes); the code fields
// hold positions in the creation-code table once the room is loaded.
struct RoomInstanceDefinition {
    int32_t x, y;
    int32_t objectIndex;
    int32_t id;
    int32_t creationCode;
    float xscale, yscale;
    float imageSpeed;
    int32_t imageIndex;
    uint32_t colour;  // low 24 bits blend, top byte alpha x 255
    float angle;
    int32_t preCreateCode;
};
static_assert(sizeof(RoomInstanceDefinition) == ROOM_INSTANCE_ENTRY_SIZE);

// A legacy tile as the ROOM record holds it (48 bytes).
struct RoomTileDefinition {
    int32_t x, y;
    int32_t background;
    int32_t left, top, width, height;
    int32_t depth;
    int32_t id;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(RoomTileDefinition) == ROOM_TILE_ENTRY_SIZE);

// A legacy tile while its room runs: of a room without layers, or of a
// layer's tile list.
struct RoomTile {
    float x, y;
    int32_t image;  // a background among a room's tiles, a sprite in a layer's list
    int32_t left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    int32_t blend;
    float alpha;
    bool visible;
};

// Visible, with the blend and alpha of the definition's colour word.
RoomTile RoomTile_FromDefinition(const RoomTileDefinition& definition);
// Whether a tile's box, from (x, y) across its scaled size, meets the area.
bool RoomTile_BoxMeets(const GR_Area& rect, float x, float y, int32_t width, int32_t height, float xscale,
                       float yscale);

// Entries of a room's instance or tile list. They point into the game data,
// or into `owned` (one block of copied records) for a duplicated room. Read
// them with memcpy: the game data does not align them. `capacity` is the
// number of records `owned` and `entries` have room for (0 when not owned).
struct RoomEntryList {
    int32_t count;
    uint8_t** entries;
    uint8_t* owned;
    int32_t capacity;
};

using LayerMap = CHashMap<int32_t, CLayer*>;
// Elements by id, each slot tagged with the element's kind.
using ElementMap = CIdTable<CLayerElement>;
using InstanceElementMap = CHashMap<int32_t, CLayerInstanceElement*>;

// Element ids as their own hash: the layer code hands them out in order, so
// that the places of elements made together lie together.
struct RoomElementIdKey {
    static uint32_t Hash(int32_t id) { return uint32_t(id); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

// A counted int array that doubles from 1.
struct RoomIdList {
    int32_t* ids;
    int32_t count;
    int32_t capacity;
};

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Restores the defaults and removes every layer and element.
    void Clear();
    // Reads a ROOM record at an absolute offset of the game data; every
    // offset and count is checked and a corrupt record ends the load.
    bool LoadFromChunk(uint32_t recordOffset);
    // Makes this room from a stored one: settings, view cameras (cloned),
    // layers and the definitions (own copies for a duplicated room).
    void CopyFrom(const CRoom* source, bool clearFirst, bool instantiate);

    // Instances. The creators join the new instance to the room: a collector
    // root, the active list by depth, the id map, a layer, the collision tree.
    CInstance* CreateInstance(float x, float y, int32_t depth, int32_t objectIndex);
    // Null when the layer is null.
    CInstance* AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    // Joins an instance made elsewhere (instance_copy).
    void AddInstance(CInstance* instance);
    // Into the active list where a walk from its tail would stop: after the
    // last instance whose sorted depth is not above the instance's depth.
    void InsertByDepth(CInstance* instance);
    // Takes the instance out of its layer, the id map and its list; with
    // release the room drops it as a root and the collector frees it.
    void RemoveInstance(CInstance* instance, bool release);
    // Unlinks from whichever list holds it; the map and the layer stay.
    void UnlinkInstance(CInstance* instance);
    void ProcessActivation();
    // Runs the deferred destroys that are due and purges deleted instances.
    void DeleteMarkedInstances(bool nextFrame);
    void CleanUpPersistent();
    // Once a frame after the draw stage: the legacy backgrounds move by their speeds.
    void ScrollBackgrounds();
    // The running legacy tiles by descending depth, equal depths in their order.
    void SortTiles();
    void DeleteAllActive();
    void DeleteAllInactive();
    // A room being deleted runs the Clean Up event of its instances that
    // stay behind and lets go of the persistent ones being carried on.
    void ReleaseInstancesOnDelete();
    // Appends a placed-instance definition (room_instance_add); its new id.
    int32_t AddInstanceDefinition(int32_t x, int32_t y, int32_t objectIndex);
    // room_instance_clear: the stored instances stay, and the room still creates them.
    void ClearStoredInstances() { }

    // The legacy tile adder: the tile joins the running tiles with the next
    // tile id, which is returned; it becomes the room's last tile.
    int32_t AddTile(const RoomTile& tile);

    // The room's state in the saved game state: settings, backgrounds,
    // views, running legacy tiles, layers and instances; false, the section
    // then cut short, when an instance's value nests too deep to save.
    bool Serialise(IBuffer* buffer);
    // Reads it back. With registerInstances, the instances join the id map
    // and their layers; a room section that is not whole gives false.
    bool Deserialise(IBuffer* buffer, bool registerInstances);

    void AddSequenceElementId(int32_t elementId);
    void RemoveSequenceElementId(int32_t elementId);
    // The layers that carry an effect, each id once.
    void AddEffectLayer(int32_t layerId);
    void RemoveEffectLayer(int32_t layerId);
    void ClearEffectLayerIds() { effectLayerIds.count = 0; }

    // (Re)creates the layer, element and instance maps at their initial capacity.
    void InitMaps();
    void FreeMaps();

    int32_t lastTileIndex = 0;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    int32_t colour = 0xC0C0C0;
    bool showColour = true;
    RoomBackground backgrounds[ROOM_BACKGROUNDS];
    bool viewsEnabled = false;
    bool clearWindow = false;
    bool clearDisplay = false;
    RoomView views[ROOM_VIEWS];
    char* creationCodeText = nullptr;
    CCode* creationCode = nullptr;  // owned by the creation-code table
    bool physicsEnabled = false;
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0.0f;
    CPhysicsWorld* physicsWorld = nullptr;  // owned; null when physics is off
    const uint8_t* record = nullptr;  // the ROOM record, in the game data or `ownRecord`
    uint32_t recordSize = 0;
    uint8_t* ownRecord = nullptr;  // a record made in memory (added or duplicated rooms)
    int32_t tileCount = 0;  // legacy tiles
    cARRAY_STRUCTURE<RoomTile> runningTiles;  // the legacy tiles while the room runs
    RoomEntryList instances{};
    RoomEntryList tiles{};
    char* name = nullptr;
    bool duplicated = false;

    CLayer* layerHead = nullptr;  // smallest depth
    CLayer* layerTail = nullptr;  // largest depth
    int32_t layerCount = 0;
    LayerMap* layerMap = nullptr;
    // In the room itself: a lookup goes from the room straight to the slots.
    ElementMap elementMap;
    InstanceElementMap* instanceMap = nullptr;
    // While the room's end releases or clears its layers: no sequence element
    // starts, as a clean-up that leaves one behind would keep the end going.
    bool layersEnding = false;
    RoomIdList sequenceElementIds{};
    // Each id's place in sequenceElementIds.
    CHashMap<int32_t, int32_t, RoomElementIdKey> sequenceElementPlaces{8};
    // Counts the additions to and removals from sequenceElementIds.
    uint32_t sequenceElementChanges = 0;
    // While a walk of sequenceElementIds listens: for each removal, the
    // removed id's place and the list's count after it, which is the place
    // the last id came from when the two differ.
    RoomIdList* sequenceElementMoves = nullptr;
    RoomIdList effectLayerIds{};

    // The active list in ascending depth (the head is the front-most end),
    // the deactivated list in the order of deactivation, and the ids of the
    // instances the last instantiation created.
    CInstance* activeHead = nullptr;
    CInstance* activeTail = nullptr;
    int32_t activeCount = 0;
    DepthIndex activeIndex;
    CInstance* inactiveHead = nullptr;
    CInstance* inactiveTail = nullptr;
    int32_t inactiveCount = 0;
    RoomIdList newInstanceIds{};

private:
    void InstantiateDefinitions();
    void BuildRunningTiles();
    void CopyRunningTiles(const CRoom* source);
    void CopyInstances(const CRoom* source);
    void JoinInstance(CInstance* instance);
    void AppendInactive(CInstance* instance);
    void PurgeList(CInstance* head);
    void DropInstance(CInstance* instance);
    void SetDefaults();
    void FreeDefinitions();
    void LoadBackground(int32_t slot, const uint8_t* entry);
    void LoadView(int32_t slot, const uint8_t* entry);
    void LoadInstances(uint8_t* record);
    void LoadSequences(uint32_t listOffset);
    void CopyDefinitions(const CRoom* source);
    void SetPhysicsWorld(CPhysicsWorld* world);
};

// Builds a room's entry list from a list in the game data: a count and that
// many offsets of entries of entrySize bytes, all inside the file.
void RoomEntryList_Load(RoomEntryList* list, uint32_t listOffset, uint32_t entrySize, const char* what);
// The same entries as another list; with copyRecords, pointing at own copies of its records.
void RoomEntryList_Copy(RoomEntryList* list, const RoomEntryList& source, uint32_t entrySize, bool copyRecords);
void RoomEntryList_Free(RoomEntryList* list);
// Appends a copy of a record; the list first takes own copies of its records,
// with room to spare, when it has none or is full.
void RoomEntryList_Append(RoomEntryList* list, const void* record, uint32_t entrySize);

// Passes over one room record of the saved game state; false when it is not whole.
bool Room_SkipSerialised(IBuffer* buffer);

// The running room, null before the first room starts.
extern CRoom* Room_Current;
