// The game's make-up for the IDE (its code objects, objects with their
// events, scripts, functions, rooms' creation code and time lines), and the
// debug-information file.
#include <algorithm>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Files/DebugRemote/DebugOutgoing.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Object/Object.h"
#include "Files/Platform/OS_System.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Script/Script.h"
#include "Files/TimeLine/TimeLine.h"
#include "Platform/Console.h"

namespace {

constexpr uint32_t kProtocolVersion = 17;
// Stands for a missing code object wherever a code index is expected.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// WriteObject sends one event list for each type from 0 to 14, so this number is part of the
// reply's layout.
constexpr int32_t kEventTypes = 15;
// Each tag is the u32 that opens its section of the game-data reply.
constexpr uint32_t kTagVersion = 0x5645525F;
constexpr uint32_t kTagCode = 0x434F4445;
constexpr uint32_t kTagObjects = 0x4F424A5F;
constexpr uint32_t kTagScripts = 0x53435254;
constexpr uint32_t kTagFunctions = 0x46554E43;
constexpr uint32_t kTagRoomCodes = 0x43434F44;
constexpr uint32_t kTagTimelines = 0x544D4C4E;
constexpr uint32_t kCommandGameData = 2;

// Gives 0 when the code object or its bytecode is missing. The cast through uintptr_t widens a
// 32-bit pointer without extending its sign.
uint64_t CodeAddress(const CCode* code)
{
    return code && code->bytecode ? uint64_t(uintptr_t(code->bytecode->code)) : 0;
}

// u32 code index and u64 the address of its bytecode.
void WriteCodeRef(IBuffer* reply, const CCode* code)
{
    // A null code still takes the full 12 bytes, kNone and address 0, so records built on this
    // keep their size.
    Debug_WriteU32(reply, code ? uint32_t(code->index) : kNone);
    Debug_WriteU64(reply, CodeAddress(code));
}

void WriteCodes(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagCode);
    // The number of code objects is known only after the linked list has been walked, so its place
    // is held here and patched below.
    const int32_t countAt = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (const CCode* code = g_pFirstCode; code; code = code->next, ++count) {
        Debug_WriteU32(reply, uint32_t(code->index));
        Debug_WriteString(reply, code->name);
    }
    Debug_PatchU32(reply, countAt, count);
    // The second number is the reply's size so far, not the size of this section alone.
    g_pDebugConsole->Output("%d code buffers added (%d)\n", int32_t(count), reply->cursor);
}

struct EventEntry {
    int32_t subtype;
    // Borrowed from the event, and null when the event has no code.
    const CCode* code;
};

// The object's own events of a type, by subtype.
std::vector<EventEntry> EventsOfType(const CObject* object, int32_t type)
{
    std::vector<EventEntry> events;
    for (const auto& entry : object->events) {
        const CEvent* event = entry.value;
        // The key holds the type in its upper 32 bits and the subtype in the lower:
        // 0x0000000300000002 is type 3, subtype 2. An event owned by another object is left out
        // here.
        if (int32_t(uint64_t(entry.key) >> 32) != type || !event || event->owner != object->index)
            continue;
        events.push_back({int32_t(uint32_t(entry.key)), event->code});
    }
    // Sorted so that the order sent does not depend on how the object's event table is walked.
    std::sort(events.begin(), events.end(),
              [](const EventEntry& a, const EventEntry& b) { return a.subtype < b.subtype; });
    return events;
}

void WriteObject(IBuffer* reply, const CObject* object)
{
    Debug_WriteU32(reply, uint32_t(object->index));
    Debug_WriteU32(reply, object->flags);
    // Negative indices keep their bit pattern: -1 is sent as 0xFFFFFFFF.
    Debug_WriteU32(reply, uint32_t(object->spriteIndex));
    Debug_WriteU32(reply, uint32_t(object->maskIndex));
    Debug_WriteU32(reply, uint32_t(object->depth));
    Debug_WriteU32(reply, uint32_t(object->parentIndex));
    Debug_WriteString(reply, object->name);
    for (int32_t type = 0; type < kEventTypes; ++type) {
        const std::vector<EventEntry> events = EventsOfType(object, type);
        // Sent even when it is 0, because the type itself is not written and the reader knows it
        // by position.
        Debug_WriteU32(reply, uint32_t(events.size()));
        for (const EventEntry& event : events) {
            Debug_WriteU32(reply, uint32_t(event.subtype));
            WriteCodeRef(reply, event.code);
            Debug_WriteString(reply, event.code ? event.code->name : nullptr);
        }
    }
}

void Debug_WriteObjects(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagObjects);
    const int32_t countAt = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (int32_t index = 0; index < g_ObjectCount; ++index) {
        // Unused indices are skipped, so the count can be below g_ObjectCount. Five slots with one
        // empty send 4, and each entry carries its own index.
        if (const CObject* object = Object_Find(index)) {
            WriteObject(reply, object);
            ++count;
        }
    }
    Debug_PatchU32(reply, countAt, count);
}

void Debug_WriteScripts(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagScripts);
    const int32_t countAt = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (int32_t index = 0; index < Script_Count(); ++index) {
        const CScript* script = Script_Get(index);
        if (!script)
            continue;
        const CCode* code = script->GetCode();
        // The entry has two shapes. With bytecode it is the code index, the start and the end
        // address just past the last byte: 0x40 bytes at 0x1000 send 0x1000 and 0x1040. Without,
        // it is kNone alone. The name follows in both, so a reader must test the first u32.
        if (code && code->bytecode) {
            Debug_WriteU32(reply, uint32_t(code->index));
            Debug_WriteU64(reply, CodeAddress(code));
            Debug_WriteU64(reply, CodeAddress(code) + uint64_t(code->bytecode->size));
        } else {
            Debug_WriteU32(reply, kNone);
        }
        Debug_WriteString(reply, script->name);
        ++count;
    }
    Debug_PatchU32(reply, countAt, count);
}

void Debug_WriteFunctions(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagFunctions);
    // No function is skipped, so the count can go first and a function's position in the list is
    // its index in g_Functions.
    Debug_WriteU32(reply, uint32_t(g_FunctionCount));
    for (int32_t i = 0; i < g_FunctionCount; ++i)
        Debug_WriteString(reply, g_Functions[i].name);
    const int32_t countAt = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (int32_t index = 0; index < Script_Count(); ++index) {
        const CScript* script = Script_Get(index);
        if (!script || !script->name)
            continue;
        // Unnamed scripts are skipped, so position says nothing here and the id is sent: index 3
        // goes out as FUNCTION_ID_SCRIPT_BASE plus 3.
        Debug_WriteS32(reply, index + FUNCTION_ID_SCRIPT_BASE);
        Debug_WriteString(reply, script->name);
        ++count;
    }
    Debug_PatchU32(reply, countAt, count);
}

void WriteRoomCodes(IBuffer* reply, const CRoom* room)
{
    if (room && room->creationCode)
        WriteCodeRef(reply, room->creationCode);
    else
        Debug_WriteU32(reply, kNone);
    const int32_t countAt = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    // A missing room counts as having no instances, which leaves kNone and a count of 0.
    const int32_t placed = room ? room->instances.count : 0;
    for (int32_t i = 0; i < placed; ++i) {
        const auto* definition = reinterpret_cast<const RoomInstanceDefinition*>(room->instances.entries[i]);
        // A negative index means no creation code and is not passed to Code_Get. Instances without
        // code are left out of the count.
        const CCode* code = definition->creationCode < 0 ? nullptr : Code_Get(definition->creationCode);
        if (!code)
            continue;
        WriteCodeRef(reply, code);
        Debug_WriteString(reply, Object_GetName(definition->objectIndex));
        Debug_WriteU32(reply, uint32_t(definition->id));
        ++count;
    }
    Debug_PatchU32(reply, countAt, count);
}

void Debug_WriteRoomCodes(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagRoomCodes);
    Debug_WriteU32(reply, uint32_t(Room_Count()));
    // The room count is already written, so each index must produce an entry, even one for which
    // Room_Get gives null.
    for (int32_t index = 0; index < Room_Count(); ++index) {
        Debug_WriteString(reply, Room_GetName(index));
        WriteRoomCodes(reply, Room_Get(index));
    }
}

const CCode* MomentCode(TimeLineMoment moment)
{
    if (!moment)
        return nullptr;
    // A moment holds either a script or a pointer to an event in the same value. This test must
    // come before the cast below, or a script would be read as an address.
    if (TimeLineMoment_IsScript(moment)) {
        const CScript* script = Script_Get(TimeLineMoment_Script(moment));
        return script ? script->GetCode() : nullptr;
    }
    return reinterpret_cast<const CEvent*>(moment)->code;
}

void WriteTimelines(IBuffer* reply)
{
    Debug_WriteU32(reply, kTagTimelines);
    Debug_WriteU32(reply, uint32_t(TimeLine_Count()));
    for (int32_t index = 0; index < TimeLine_Count(); ++index) {
        Debug_WriteString(reply, TimeLine_GetName(index));
        const CTimeLine* timeline = TimeLine_Get(index);
        // A missing time line still sends its name and a count of 0, to match the total written
        // above.
        const int32_t moments = timeline ? timeline->GetMomentCount() : 0;
        Debug_WriteU32(reply, uint32_t(moments));
        for (int32_t i = 0; i < moments; ++i) {
            Debug_WriteU32(reply, uint32_t(timeline->GetMomentTime(i)));
            // With the time before it, each moment takes 16 bytes, whether it has code or not.
            WriteCodeRef(reply, MomentCode(timeline->GetMomentEvent(i)));
        }
    }
}

}  // namespace

// The sections go out in a fixed order between Debug_BeginReply and Debug_SendReply; moving one
// changes the layout the IDE reads.
void Debug_SendGameData(vxSocket* client, IBuffer* reply)
{
    Debug_BeginReply(reply, kCommandGameData);
    Debug_WriteU32(reply, kTagVersion);
    Debug_WriteU32(reply, kProtocolVersion);
    Debug_WriteU32(reply, uint32_t(OS_GetType()));
    WriteCodes(reply);
    Debug_WriteObjects(reply);
    Debug_WriteScripts(reply);
    Debug_WriteFunctions(reply);
    Debug_WriteRoomCodes(reply);
    WriteTimelines(reply);
    Debug_SendReply(client, reply);
}

void Debug_SendVXDebug(vxSocket* client, IBuffer* reply)
{
    uint32_t size = 0;
    const uint8_t* bytes = DebugInfo_Bytes(&size);
    // This packet writes its own header instead of using Debug_BeginReply: the magic, then the
    // length.
    reply->Seek(BUFFER_SEEK_START, 0);
    Debug_WriteU32(reply, kDebuggerMagic);
    // Holds the place at offset 4 for the length, which is known only once the body is written.
    Debug_WriteU32(reply, 0);
    if (bytes)
        reply->WriteBytes(bytes, 1, int32_t(size));
    else
        Debug_WriteU32(reply, 0);
    const int32_t length = reply->cursor;
    // The length includes the 8 header bytes: 100 bytes of debug information make 108. Without
    // any, the body is a single zero u32 and the length is 12.
    Debug_PatchU32(reply, 4, uint32_t(length));
    g_pDebugConsole->Output("Debug_SendVXDebug: packet size %d\n", length);
    DebugOutgoing_Send(client, reply->data, length);
}
