// A room in the saved game state, and the legacy tile adder that puts its
// running tiles back.
#include <vector>

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Saved.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Load.h"
#include "Files/Room/Room_Table.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The fewest bytes a tile, a layer and an instance record take.
constexpr int64_t kTileBytes = 14 * 4;
constexpr int64_t kLayerBytes = 17 * 4 + 1;
constexpr int64_t kInstanceBytes = 46 * 4;

void RoomSave_F32(IBuffer* buffer, float value)
{
    BufferItems_Put(buffer, BUFFER_F32, value);
}

// The order of these writes is the format: RoomLoad_Background reads the same thirteen values one
// for one, so a field added or moved here has to be added or moved there too.
void RoomSave_Background(IBuffer* b, const RoomBackground& g)
{
    BufferItems_PutS32(b, g.visible);
    BufferItems_PutS32(b, g.foreground);
    BufferItems_PutS32(b, g.index);
    RoomSave_F32(b, g.x);
    RoomSave_F32(b, g.y);
    BufferItems_PutS32(b, g.htiled);
    BufferItems_PutS32(b, g.vtiled);
    for (float value : {g.hspeed, g.vspeed, g.xscale, g.yscale})
        RoomSave_F32(b, value);
    BufferItems_PutS32(b, g.blend);
    RoomSave_F32(b, g.alpha);
}

void RoomSave_View(IBuffer* b, const RoomView& v)
{
    BufferItems_PutS32(b, v.visible);
    // The view rectangle is held in floats but stored as whole numbers, so a fraction in xview or
    // wview does not survive a save; RoomLoad_View turns the integers back into floats.
    for (float value : {v.xview, v.yview, v.wview, v.hview})
        BufferItems_PutS32(b, Real_ToInt32(value));
    for (int32_t value : {v.xport, v.yport, v.wport, v.hport})
        BufferItems_PutS32(b, value);
    RoomSave_F32(b, v.angle);
    for (int32_t value : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.camera})
        BufferItems_PutS32(b, value);
}

// Fourteen items of four bytes each make the 56 bytes of kTileBytes; a field added here changes
// that constant as well as RoomLoad_Tile.
void RoomSave_Tile(IBuffer* b, const RoomTile& t)
{
    RoomSave_F32(b, t.x);
    RoomSave_F32(b, t.y);
    for (int32_t value : {t.image, t.left, t.top, t.width, t.height})
        BufferItems_PutS32(b, value);
    RoomSave_F32(b, t.depth);
    BufferItems_PutS32(b, t.id);
    RoomSave_F32(b, t.xscale);
    RoomSave_F32(b, t.yscale);
    BufferItems_PutS32(b, t.blend);
    RoomSave_F32(b, t.alpha);
    BufferItems_PutS32(b, t.visible);
}

void RoomLoad_Background(BufferItemReader& in, RoomBackground* g)
{
    g->visible = in.Flag();
    g->foreground = in.Flag();
    g->index = in.S32();
    g->x = in.F32();
    g->y = in.F32();
    g->htiled = in.Flag();
    g->vtiled = in.Flag();
    g->hspeed = in.F32();
    g->vspeed = in.F32();
    g->xscale = in.F32();
    g->yscale = in.F32();
    g->blend = in.S32();
    g->alpha = in.F32();
}

void RoomLoad_View(BufferItemReader& in, RoomView* v)
{
    v->visible = in.Flag();
    for (float* value : {&v->xview, &v->yview, &v->wview, &v->hview})
        *value = float(in.S32());
    for (int32_t* value : {&v->xport, &v->yport, &v->wport, &v->hport})
        *value = in.S32();
    v->angle = in.F32();
    for (int32_t* value : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surfaceId, &v->camera})
        *value = in.S32();
}

RoomTile RoomLoad_Tile(BufferItemReader& in)
{
    RoomTile t{};
    t.x = in.F32();
    t.y = in.F32();
    for (int32_t* value : {&t.image, &t.left, &t.top, &t.width, &t.height})
        *value = in.S32();
    t.depth = in.F32();
    t.id = in.S32();
    t.xscale = in.F32();
    t.yscale = in.F32();
    t.blend = in.S32();
    t.alpha = in.F32();
    t.visible = in.Flag();
    return t;
}

// A text read back: empty is none.
char* RoomLoad_Text(BufferItemReader& in)
{
    // The returned text is the caller's to free. Deserialise hands it to the room, which frees the
    // old one first.
    char* text = in.String();
    if (text && *text)
        return text;
    MemoryManager_Free(text);
    return nullptr;
}

bool RoomSave_Instances(IBuffer* b, CInstance* head, int32_t count)
{
    // The count goes ahead of the records and the loader reads exactly that many, so it must equal
    // the length of the list walked below. A failing instance ends the walk with the earlier
    // records already in the buffer.
    BufferItems_PutS32(b, count);
    for (CInstance* instance = head; instance; instance = instance->nextInstance) {
        if (!instance->Serialise(b))
            return false;
    }
    return true;
}

// A new instance from the stream, a collector root; null when the record is not whole.
CInstance* RoomLoad_Instance(IBuffer* buffer, bool addToObjectLists)
{
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Rooted before the read, while no room list refers to the instance yet. The failure path
    // below takes it out of its links and the root set again, and does not delete it.
    GC_AddRoot(instance);
    if (!instance->Deserialise(buffer, addToObjectLists)) {
        CInstance_Unlink(instance);
        GC_RemoveRoot(instance);
        return nullptr;
    }
    // The saved flags tell of the collision tree and deactivated list of the game that was saved.
    // This new object is in neither, so the bits are cleared before the room places it.
    instance->instanceFlags &= ~(INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_IN_DEACTIVATED_LIST);
    instance->MarkBoundingBoxDirty();
    return instance;
}

}  // namespace

// Appends a copy of the tile under a fresh id; the id in the argument is ignored. With three
// running tiles and a counter at 10, the new tile lands at index 3 with id 11, and lastTileIndex
// becomes 3. When the array cannot grow, the result is -1 and the counter stays as it was.
int32_t CRoom::AddTile(const RoomTile& tile)
{
    const int32_t index = runningTiles.length;
    if (!runningTiles.SetLength(index + 1))
        return -1;
    const int32_t id = Room_GetLastTileId() + 1;
    Room_SetLastTileId(id);
    runningTiles.data[index] = tile;
    runningTiles.data[index].id = id;
    lastTileIndex = index;
    return id;
}

// Writes the room in the fixed order that Deserialise and Room_SkipSerialised both follow; a
// change to the layout has to be made in all three. False means an instance could not be written,
// and the buffer then holds an unfinished record.
bool CRoom::Serialise(IBuffer* b)
{
    if (physicsEnabled)
        g_pErrorConsole->Output("ERROR: game_save unavailable for rooms using physics\n");
    BufferItems_PutString(b, caption);
    for (int32_t value : {width, height, speed, int32_t(persistent)})
        BufferItems_PutS32(b, value);
    BufferItems_Put(b, BUFFER_U32, uint32_t(colour));
    BufferItems_PutS32(b, showColour);
    BufferItems_PutString(b, creationCodeText);
    for (const RoomBackground& background : backgrounds)
        RoomSave_Background(b, background);
    BufferItems_PutS32(b, viewsEnabled);
    for (const RoomView& view : views)
        RoomSave_View(b, view);
    BufferItems_PutS32(b, runningTiles.length);
    for (int32_t i = 0; i < runningTiles.length; ++i)
        RoomSave_Tile(b, runningTiles.data[i]);
    // The reader takes this many layer records, so layerCount has to agree with the list that is
    // walked next.
    BufferItems_PutS32(b, layerCount);
    for (const CLayer* layer = layerHead; layer; layer = layer->next)
        Layer_WriteSaved(layer, b);
    return RoomSave_Instances(b, activeHead, activeCount) && RoomSave_Instances(b, inactiveHead, inactiveCount);
}

// Overwrites this room in place from the stream. On false the room is left partly replaced,
// holding the instances read so far. With registerInstances off, the instances join only the
// room's own lists, not the id map or the layers.
bool CRoom::Deserialise(IBuffer* buffer, bool registerInstances)
{
    BufferItemReader in{buffer};
    MemoryManager_Free(caption);
    caption = RoomLoad_Text(in);
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Flag();
    // Undoes the cast made when saving: -1 is stored as 4294967295 and comes back as -1.
    colour = int32_t(in.U32());
    showColour = in.Flag();
    MemoryManager_Free(creationCodeText);
    creationCodeText = RoomLoad_Text(in);
    for (RoomBackground& background : backgrounds)
        RoomLoad_Background(in, &background);
    viewsEnabled = in.Flag();
    for (RoomView& view : views)
        RoomLoad_View(in, &view);
    runningTiles.SetLength(0);
    const int32_t savedTiles = in.Count(kTileBytes);
    for (int32_t i = 0; i < savedTiles; ++i) {
        const RoomTile tile = RoomLoad_Tile(in);
        // AddTile hands out a new id and moves the global counter, but a saved tile must keep its
        // own id. With the counter at 500 and a saved id of 37, AddTile gives 501, the next line
        // puts 37 back, and the counter returns to 500.
        const int32_t counter = Room_GetLastTileId();
        AddTile(tile);
        runningTiles.data[lastTileIndex].id = tile.id;
        Room_SetLastTileId(counter);
    }
    // The old layers go before the saved ones are read, and the layers come before the instances
    // because Layer_AssignInstance below looks for its place among them.
    Room_ClearLayers(this);
    InitMaps();
    ClearEffectLayerIds();
    const int32_t layers = in.Count(kLayerBytes);
    // The condition is tested before each assignment, so a failure, once noted in whole, is not
    // overwritten by a later layer that reads well.
    for (int32_t i = 0; in.whole && i < layers; ++i)
        in.whole = Layer_ReadSaved(this, buffer);
    // A deactivation or an activation made in the step of the save waited
    // for the lists' update: the instance takes the list its flag names, in
    // the order that update gives (deactivations after the instances already
    // inactive), also when the stream ends early and the room goes.
    std::vector<CInstance*> deactivated;
    const auto appendDeactivated = [&] {
        for (CInstance* instance : deactivated)
            AppendInactive(instance);
    };
    // Pass 0 reads the records of the active list, pass 1 those of the inactive list. Say the
    // first holds A and a deactivated B, the second C and a D that is no longer deactivated: A and
    // D are inserted by depth, C is appended at once, and B follows C when appendDeactivated runs.
    for (int32_t list = 0; list < 2; ++list) {
        const int32_t count = in.Count(kInstanceBytes);
        for (int32_t i = 0; i < count; ++i) {
            CInstance* instance = RoomLoad_Instance(buffer, registerInstances);
            if (!instance) {
                appendDeactivated();
                return false;
            }
            if (!(instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED))
                InsertByDepth(instance);
            else if (list == 0)
                deactivated.push_back(instance);
            else
                AppendInactive(instance);
            if (registerInstances) {
                Instance_MapInsert(instance);
                Layer_AssignInstance(this, instance);
            }
        }
    }
    appendDeactivated();
    return in.whole;
}

// Moves the buffer past one saved room without building it, by reading every field into scratch
// values. It must consume the same bytes as Deserialise, or whatever follows the room in the
// stream is read from the wrong place.
bool Room_SkipSerialised(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    in.SkipString();
    // Width, height, speed, persistent, colour and showColour: the six four-byte values between
    // the caption and the creation code.
    for (int32_t i = 0; i < 6; ++i)
        in.S32();
    in.SkipString();
    RoomBackground background;
    for (int32_t i = 0; i < ROOM_BACKGROUNDS; ++i)
        RoomLoad_Background(in, &background);
    // The viewsEnabled flag, which stands between the backgrounds and the views.
    in.S32();
    RoomView view;
    for (int32_t i = 0; i < ROOM_VIEWS; ++i)
        RoomLoad_View(in, &view);
    const int32_t tiles = in.Count(kTileBytes);
    for (int32_t i = 0; i < tiles; ++i)
        RoomLoad_Tile(in);
    const int32_t layers = in.Count(kLayerBytes);
    for (int32_t i = 0; in.whole && i < layers; ++i)
        in.whole = Layer_SkipSaved(buffer);
    for (int32_t list = 0; list < 2; ++list) {
        const int32_t count = in.Count(kInstanceBytes);
        for (int32_t i = 0; in.whole && i < count; ++i)
            in.whole = CInstance_SkipSerialised(buffer);
    }
    return in.whole;
}
