// The OBJT chunk: one record per object slot, each with its physics settings
// by format version and its event table.
#include "Files/Object/Object_Load.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Object/Object.h"
#include "Files/Object/Object_Event.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Word offsets of the record.
constexpr uint32_t kObjectLoadHeaderSize = 36;  // through the mask index
constexpr uint32_t kPhysicsSize = 36;  // uses physics .. point count
// Follows the point count directly, so from version 9 on the points start at byte 48 of the
// physics block instead of 36.
constexpr uint32_t kNewPhysicsSize = 12;  // friction, awake, kinematic (version 9 on)

float ObjectLoad_ReadF32(const uint8_t* p)
{
    // Copied bytewise, so the field need not be aligned for a float.
    float value;
    memcpy(&value, p, 4);
    return value;
}

bool ReadBool(const uint8_t* p)
{
    return GameData_ReadU32(p) != 0;
}

void ObjectLoad_SetFlag(uint32_t* flags, uint32_t flag, bool on)
{
    *flags = on ? (*flags | flag) : (*flags & ~flag);
}

// Bit 31 marks a sprite field unless bits 28 to 30 say it is a plain negative number.
int32_t SpriteIndexFromField(uint32_t value)
{
    // 0xFFFFFFFF has bits 28 to 30 set and comes back as -1; 0x80000005 has them clear, so bit 31
    // goes to the marker and the index is 5.
    if ((value & 0x70000000u) != 0)
        return int32_t(value);
    g_ObjectSpriteMarker |= value & 0x80000000u;
    return int32_t(value & 0x7FFFFFFFu);
}

// A signed count read from the file: never negative.
int32_t ObjectLoad_ReadCount(const uint8_t* p, const char* what)
{
    const int32_t count = GameData_ReadS32(p);
    // Callers widen the count to 64 bits unsigned, where a negative one would turn into a huge
    // size.
    if (count < 0)
        GameData_Fail("%s: negative count %d", what, count);
    return count;
}

}  // namespace

void CObject::Load(uint32_t recordOffset)
{
    // Clears earlier contents and sets the flags to their initial value; the words below then
    // overwrite single bits, leaving flags such as OBJECT_COLLISION_ENABLED as Reset set them.
    Reset();
    const int32_t version = g_GameHeader.formatVersion;
    const uint8_t* record = GameData_At(recordOffset, kObjectLoadHeaderSize, "object record");
    const char* text = GameData_String(GameData_ReadU32(record), "object name");
    // A missing or empty name leaves the pointer null.
    if (text && text[0])
        name = String_Duplicate(text);
    spriteIndex = SpriteIndexFromField(GameData_ReadU32(record + 4));
    ObjectLoad_SetFlag(&flags, OBJECT_SOLID, ReadBool(record + 16));
    ObjectLoad_SetFlag(&flags, OBJECT_VISIBLE, ReadBool(record + 8));
    depth = GameData_ReadS32(record + 20);
    ObjectLoad_SetFlag(&flags, OBJECT_PERSISTENT, ReadBool(record + 24));
    parentIndex = GameData_ReadS32(record + 28);
    maskIndex = GameData_ReadS32(record + 32);
    const bool managed = ReadBool(record + 12);
    ObjectLoad_SetFlag(&flags, OBJECT_MANAGED, managed);
    // Only ever raised here, so one managed object is enough whatever the later records say.
    if (managed)
        g_AnyObjectManaged = true;
    // Before version 6 the event table starts right here at byte 36. With version 9 and 3 shape
    // points it starts at 36 + 48 + 24 = 108.
    const uint8_t* eventTable = record + kObjectLoadHeaderSize;
    if (version >= 6)
        eventTable = LoadPhysics(eventTable, version);
    LoadEvents(eventTable);
}

// The physics fields after the mask index; returns where the event table starts.
const uint8_t* CObject::LoadPhysics(const uint8_t* p, int32_t version)
{
    const uint32_t physicsSize = kPhysicsSize + (version >= 9 ? kNewPhysicsSize : 0);
    GameData_Check(p, physicsSize, "object physics");
    usesPhysics = ReadBool(p);
    sensor = ReadBool(p + 4);
    collisionShape = GameData_ReadS32(p + 8);
    density = ObjectLoad_ReadF32(p + 12);
    restitution = ObjectLoad_ReadF32(p + 16);
    collisionGroup = GameData_ReadS32(p + 20);
    linearDamping = ObjectLoad_ReadF32(p + 24);
    angularDamping = ObjectLoad_ReadF32(p + 28);
    const int32_t points = ObjectLoad_ReadCount(p + 32, "object shape points");
    // Versions 6 to 8 have no words for these three, so they keep these defaults.
    friction = 0.2f;
    awake = true;
    kinematic = false;
    if (version >= 9) {
        friction = ObjectLoad_ReadF32(p + 36);
        awake = ReadBool(p + 40);
        kinematic = ReadBool(p + 44);
    }
    const uint8_t* pointData = p + physicsSize;
    // Computed in 64 bits: 0x20000000 points of 8 bytes would wrap to 0 in 32 bits and pass the
    // check.
    const uint64_t pointsSize = uint64_t(points) * sizeof(ObjectShapePoint);
    GameData_Check(pointData, pointsSize, "object shape points");
    // Reset leaves the shape points alone, so those of an earlier load are released here.
    MemoryManager_Free(shapePoints);
    shapePoints = points ? static_cast<ObjectShapePoint*>(LX_ALLOC(pointsSize, false)) : nullptr;
    if (points)
        memcpy(shapePoints, pointData, pointsSize);
    shapePointCount = points;
    return pointData + pointsSize;
}

// T type lists, one per event type in type order; each a count and entry offsets.
void CObject::LoadEvents(const uint8_t* table)
{
    GameData_Check(table, 4, "object event table");
    const int32_t types = ObjectLoad_ReadCount(table, "object event types");
    GameData_Check(table + 4, 4 * uint64_t(types), "object event types");
    for (int32_t type = 0; type < types; ++type) {
        // The position in the table is the event type, so an offset of 0 keeps the place of a type
        // without events and the following types keep their numbers.
        const uint32_t listOffset = GameData_ReadU32(table + 4 + 4 * uint64_t(type));
        if (listOffset == 0)
            continue;
        const uint8_t* list = GameData_At(listOffset, 4, "object event list");
        const int32_t count = ObjectLoad_ReadCount(list, "object events");
        GameData_Check(list + 4, 4 * uint64_t(count), "object event list");
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t entryOffset = GameData_ReadU32(list + 4 + 4 * uint64_t(i));
            if (entryOffset != 0)
                AddLoadedEvent(type, entryOffset);
        }
    }
}

void CObject::AddLoadedEvent(int32_t type, uint32_t entryOffset)
{
    const int32_t subtype = GameData_ReadS32(GameData_At(entryOffset, 4, "object event"));
    // The event enters the store before its code is read, so Event_FreeAll still finds it if the
    // entry turns out to be corrupt. Its owner is this object, which is how inherited copies are
    // later recognised.
    CEvent* event = Event_New(index);
    Event_LoadCode(event, entryOffset);
    events.Insert(Event_Key(type, subtype), event);
}

void Object_InitTable()
{
    // The old objects must go before the map pointer is overwritten, as they are reached through
    // it.
    Object_FreeAll();
    g_ObjectMap = new CHash<CObject>(512);
    g_ObjectCount = 0;
}

bool Object_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const int32_t count = int32_t(GameData_ChunkU32(chunk, size, 0, "object count"));
    if (count < 0)
        GameData_Fail("negative object count %d", count);
    // Both checks come before the table is replaced, so a bad count leaves the previous objects in
    // place.
    GameData_CheckInChunk(chunk, size, chunk + 4, uint64_t(count), 4, "object records");
    Object_InitTable();
    // Set after Object_InitTable, which resets the count to 0.
    g_ObjectCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        // An empty slot makes no object but still uses up its index, so an index below
        // g_ObjectCount may have no object.
        if (offset == 0)
            continue;
        // In the table before it is read, so that a corrupt record leaves nothing behind.
        auto* object = new CObject(i);
        g_ObjectMap->Insert(i, object);
        object->Load(offset);
    }
    // Waits until all records are read, since a parent may come later in the chunk than its child,
    // for example object 2 under object 7.
    Object_Link();
    // Added after linking, so the internal object takes no part in inheritance.
    g_InternalObjectIndex = Object_AddInternal();
    return true;
}

bool Object_Prepare()
{
    g_pDebugConsole->Output("Preparing %d objects:\n", g_ObjectCount);
    return true;
}
