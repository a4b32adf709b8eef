// The ROOM record: settings, legacy backgrounds and views, placed instances
// and tiles, then the layers and sequences of newer record versions.
#include <cstring>

#include "Files/Background/Background_Table.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/Code.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Object_Event.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The record through the pixels-to-metres scale; the layer list and the
// sequence list follow in later record versions.
constexpr uint32_t kBaseRecordSize = 88;

constexpr uint32_t kViewsEnabled = 0x1;
constexpr uint32_t kClearWindow = 0x2;
// The inverse of the other two: set, it turns clearing off.
constexpr uint32_t kNoClearDisplay = 0x4;

// Copied byte by byte, so the record's address needs no float alignment.
float RoomRecord_ReadF32(const uint8_t* p)
{
    float value;
    memcpy(&value, p, 4);
    return value;
}

bool RoomRecord_ReadBool(const uint8_t* p)
{
    return GameData_ReadU32(p) != 0;
}

// Callers widen the count to 64 bits for their range checks, where -1 would turn into a huge
// number, so a negative count fails here with the name of its list.
int32_t RoomRecord_ReadCount(const uint8_t* p, const char* what)
{
    const int32_t count = GameData_ReadS32(p);
    if (count < 0)
        GameData_Fail("%s: negative count %d", what, count);
    return count;
}

// Steps per second of the room's world: in layer mode the game speed, else the room speed.
int32_t RoomRecord_PhysicsSpeed(int32_t roomSpeed)
{
    return g_GameVersion2 ? GameSpeed_GetWholeFPS() : roomSpeed;
}

// A scale without a finite inverse would put every body's instance at NaN
// or infinity: such a room has no world, as if physics were off, until its
// code makes one with physics_world_create.
bool RoomRecord_PhysicsScale(const char* room, float pixelsToMetres)
{
    if (PhysicsWorld_ScaleUsable(pixelsToMetres))
        return true;
    g_pErrorConsole->Output("Room %s: the physics scale %g has no finite inverse, so the room has no physics world\n",
                            room ? room : "", double(pixelsToMetres));
    return false;
}

// A code id of the record as a position in the creation-code table.
int32_t RegisterCode(int32_t codeId, const char* what)
{
    // The range is checked only when a game link is present, and -1, which stands for no code,
    // passes. With 10 compiled functions, 0 to 9 are accepted and 10 fails.
    if (g_pGameLink && codeId != -1 && (codeId < 0 || codeId >= Code_Count()))
        GameData_Fail("%s: code index %d outside the %d compiled functions", what, codeId, Code_Count());
    return Code_AddToTable(codeId, 0);
}

// At most `limit` entries of a list are read; the rest are not looked at.
template <typename Read>
void ReadFixedEntries(uint32_t listOffset, int32_t limit, uint32_t entrySize, const char* what, Read read)
{
    // Offset 0 means the list is absent; the slots keep the values they had.
    if (listOffset == 0)
        return;
    const uint8_t* list = GameData_At(listOffset, 4, what);
    int32_t count = RoomRecord_ReadCount(list, what);
    // Cut down before the range check, so with a limit of 8 and a count of 12 just 8 offsets need
    // to lie inside the data.
    if (count > limit)
        count = limit;
    GameData_Check(list + 4, 4 * uint64_t(count), what);
    // The list is a count followed by one 4-byte offset per entry, so entry 2 has its offset at
    // byte 12. Each entry is range-checked before it is read.
    for (int32_t i = 0; i < count; ++i)
        read(i, GameData_At(GameData_ReadU32(list + 4 + 4 * uint64_t(i)), entrySize, what));
}

}  // namespace

// The entries stay in the game data and the list holds only pointers to them, so writing through
// an entry changes the loaded data itself. The old list is freed first, and offset 0 therefore
// leaves it empty.
void RoomEntryList_Load(RoomEntryList* list, uint32_t listOffset, uint32_t entrySize, const char* what)
{
    RoomEntryList_Free(list);
    if (listOffset == 0)
        return;
    const uint8_t* words = GameData_At(listOffset, 4, what);
    const int32_t count = RoomRecord_ReadCount(words, what);
    GameData_Check(words + 4, 4 * uint64_t(count), what);
    // All entries are checked before any pointer is made, so the second loop can add the offsets
    // unchecked.
    for (int32_t i = 0; i < count; ++i)
        GameData_At(GameData_ReadU32(words + 4 + 4 * uint64_t(i)), entrySize, what);
    // One pointer more than needed, so that a count of 0 still asks for a block of nonzero size.
    list->entries = static_cast<uint8_t**>(LX_ALLOC(sizeof(uint8_t*) * (uint64_t(count) + 1), false));
    for (int32_t i = 0; i < count; ++i)
        list->entries[i] = g_pWadData + GameData_ReadU32(words + 4 + 4 * uint64_t(i));
    list->count = count;
}

bool CRoom::LoadFromChunk(uint32_t recordOffset)
{
    Clear();
    InitMaps();
    FreeDefinitions();
    // Two checks are needed: the record's full size depends on its version, which can be read only
    // after the base part is known to be in range.
    const uint8_t* head = GameData_At(recordOffset, kBaseRecordSize, "room record");
    int16_t version;
    memcpy(&version, head + 38, 2);
    // Version 1 has 88 bytes, version 2 has 92 with the layer list, version 3 and later 96 with
    // the sequence list.
    recordSize = kBaseRecordSize + (version > 1 ? 4 : 0) + (version > 2 ? 4 : 0);
    uint8_t* r = GameData_At(recordOffset, recordSize, "room record");
    record = r;

    const char* text = GameData_String(GameData_ReadU32(r), "room name");
    MemoryManager_Free(name);
    name = text ? String_Duplicate(text) : nullptr;
    const char* captionText = GameData_String(GameData_ReadU32(r + 4), "room caption");
    caption = captionText ? String_Duplicate(captionText) : nullptr;
    width = GameData_ReadS32(r + 8);
    height = GameData_ReadS32(r + 12);
    speed = GameData_ReadS32(r + 16);
    persistent = RoomRecord_ReadBool(r + 20);
    colour = GameData_ReadS32(r + 24);
    showColour = RoomRecord_ReadBool(r + 28);
    if (Game_HasCode()) {
        creationCodeText = String_Duplicate("");
        const int32_t codeId = GameData_ReadS32(r + 32);
        // An id of -1 gives no code and takes no place in the creation-code table.
        creationCode = codeId == -1 ? nullptr : Code_Get(RegisterCode(codeId, "room creation code"));
    }

    // This word also spans the two bytes of the version at offset 38, so nothing but the masked
    // low bits may be tested.
    const uint32_t flags = GameData_ReadU32(r + 36);
    viewsEnabled = (flags & kViewsEnabled) != 0;
    clearWindow = (flags & kClearWindow) != 0;
    // Flags of 0x3 enable views and clear both window and display; 0x7 leaves the display
    // uncleared.
    clearDisplay = (flags & kNoClearDisplay) == 0;
    physicsEnabled = false;
    // For format version 5 and lower the physics fields are not read and physics stays off.
    if (g_GameHeader.formatVersion > 5) {
        physicsEnabled = RoomRecord_ReadBool(r + 56);
        gravityX = Real_ToInt32(RoomRecord_ReadF32(r + 76));
        gravityY = Real_ToInt32(RoomRecord_ReadF32(r + 80));
        pixelsToMetres = RoomRecord_ReadF32(r + 84);
    }
    // The scale is looked at only with physics on, so other rooms cause no message. physicsEnabled
    // itself stays true when the scale is refused; just the world is missing.
    const bool world = physicsEnabled && RoomRecord_PhysicsScale(name, pixelsToMetres);
    SetPhysicsWorld(world ? new CPhysicsWorld(pixelsToMetres, RoomRecord_PhysicsSpeed(speed)) : nullptr);
    if (physicsWorld)
        physicsWorld->SetGravity(float(gravityX), float(gravityY));

    // Comes after the room's width and height, from which LoadBackground works out the stretch.
    ReadFixedEntries(GameData_ReadU32(r + 40), ROOM_BACKGROUNDS, ROOM_BACKGROUND_ENTRY_SIZE, "room backgrounds",
                     [this](int32_t i, const uint8_t* e) { LoadBackground(i, e); });
    ReadFixedEntries(GameData_ReadU32(r + 44), ROOM_VIEWS, ROOM_VIEW_ENTRY_SIZE, "room views",
                     [this](int32_t i, const uint8_t* e) { LoadView(i, e); });
    LoadInstances(r);
    RoomEntryList_Load(&tiles, GameData_ReadU32(r + 52), ROOM_TILE_ENTRY_SIZE, "room tiles");
    tileCount = tiles.count;

    // The offsets at 88 and 92 lie inside the checked size only for these versions, so each read
    // needs its condition.
    if (version > 1)
        Layer_LoadRoomLayers(this, GameData_ReadU32(r + 88));
    if (version > 2)
        LoadSequences(GameData_ReadU32(r + 92));
    return true;
}

void CRoom::LoadBackground(int32_t slot, const uint8_t* e)
{
    RoomBackground& b = backgrounds[slot];
    b.visible = RoomRecord_ReadBool(e);
    b.foreground = RoomRecord_ReadBool(e + 4);
    b.index = GameData_ReadS32(e + 8);
    b.x = float(GameData_ReadS32(e + 12));
    b.y = float(GameData_ReadS32(e + 16));
    b.htiled = RoomRecord_ReadBool(e + 20);
    b.vtiled = RoomRecord_ReadBool(e + 24);
    b.hspeed = float(GameData_ReadS32(e + 28));
    b.vspeed = float(GameData_ReadS32(e + 32));
    b.blend = 0xFFFFFF;
    b.alpha = 1.0f;
    // The scales are set only for a stretched background that exists.
    if (!RoomRecord_ReadBool(e + 36) || !Background_Exists(b.index))
        return;
    const int32_t backgroundWidth = Background_GetWidth(b.index);
    const int32_t backgroundHeight = Background_GetHeight(b.index);
    // A room 800 wide with a background 200 wide gives a scale of 4. A width of 0 would divide by
    // zero, so the scale is then left alone.
    if (backgroundWidth > 0)
        b.xscale = float(width) / float(backgroundWidth);
    if (backgroundHeight > 0)
        b.yscale = float(height) / float(backgroundHeight);
}

void CRoom::LoadView(int32_t slot, const uint8_t* e)
{
    RoomView& v = views[slot];
    v.visible = RoomRecord_ReadBool(e);
    v.xview = float(GameData_ReadS32(e + 4));
    v.yview = float(GameData_ReadS32(e + 8));
    v.wview = float(GameData_ReadS32(e + 12));
    v.hview = float(GameData_ReadS32(e + 16));
    v.xport = GameData_ReadS32(e + 20);
    v.yport = GameData_ReadS32(e + 24);
    v.wport = GameData_ReadS32(e + 28);
    v.hport = GameData_ReadS32(e + 32);
    v.angle = 0.0f;
    v.hborder = GameData_ReadS32(e + 36);
    v.vborder = GameData_ReadS32(e + 40);
    v.hspeed = GameData_ReadS32(e + 44);
    v.vspeed = GameData_ReadS32(e + 48);
    v.object = GameData_ReadS32(e + 52);
    // Made last because the camera is built from the fields filled in above. In layer mode a view
    // gets one even when it is not visible.
    if (g_GameVersion2)
        v.camera = g_CameraManager.CreateFromView(v)->id;
}

// The code ids of each entry are replaced in place by creation-code table
// positions; a room without instances has its record's field set to 0.
void CRoom::LoadInstances(uint8_t* r)
{
    RoomEntryList_Load(&instances, GameData_ReadU32(r + 48), ROOM_INSTANCE_ENTRY_SIZE, "room instances");
    if (instances.count == 0) {
        RoomEntryList_Free(&instances);
        GameData_WriteU32(r + 48, 0);
        return;
    }
    for (int32_t i = 0; i < instances.count; ++i) {
        uint8_t* entry = instances.entries[i];
        // Unlike the room's own creation code, -1 is registered here too, so both fields hold
        // whatever table position comes back.
        const int32_t creation = RegisterCode(GameData_ReadS32(entry + 16), "instance creation code");
        GameData_WriteU32(entry + 16, uint32_t(creation));
        const int32_t preCreate = RegisterCode(GameData_ReadS32(entry + 44), "instance pre-create code");
        GameData_WriteU32(entry + 44, uint32_t(preCreate));
    }
}

void CRoom::LoadSequences(uint32_t listOffset)
{
    if (listOffset == 0)
        return;
    const uint8_t* list = GameData_At(listOffset, 4, "room sequences");
    const int32_t count = RoomRecord_ReadCount(list, "room sequences");
    GameData_Check(list + 4, 4 * uint64_t(count), "room sequences");
    // The helper gets the offsets without the count word, and an empty list adds no layer.
    if (count > 0)
        Room_AddSequenceLayer(this, list + 4, count);
}
