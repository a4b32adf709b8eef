/*
 * Reads one request packet, runs its command and builds the reply that goes back.
 * DebugPacket_Process hands the command word to Dispatch, which acts on the link's own commands
 * and passes the rest to Debug_Command. A reply runs from Debug_BeginReply through the Debug_Write
 * functions to Debug_SendReply, with its lists in between. Room, which those writes go through,
 * holds the reply within g_ReplyBound and marks it full or broken in g_Reply. That record serves
 * one buffer at a time, so a reply must be finished before another is begun.
 */
#include "Files/DebugRemote/DebugPacket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Files/DebugRemote/DebugLink.h"
#include "Files/DebugRemote/DebugOutgoing.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Run/Game_Commands.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The two directions differ: a request has its command word after 12 bytes, a reply has it at 8,
// as the last word of its 12 header bytes.
constexpr int32_t kCommandOffset = 12;
constexpr int32_t kLengthOffset = 4;
constexpr int32_t kCommandWordOffset = 8;
constexpr int32_t kReplyHeaderBytes = 12;
constexpr uint32_t kCommandPause = 3;
constexpr uint32_t kCommandResume = 4;
constexpr uint32_t kCommandNone = 5;
constexpr uint32_t kCommandStep = 6;
constexpr uint32_t kCommandRestart = 14;
constexpr uint32_t kCommandQuit = 20;
constexpr uint32_t kLastCommand = 21;

// Counted from the start of the buffer, so the 12 header bytes are part of it.
int32_t g_ReplyBound = kDebugReplyBytes;

// The field's bits; the read marker -3 past the end.
int64_t ReadField(IBuffer* request, int32_t type)
{
    RValue value;
    RValue_SetUndefined(&value);
    request->Read(type, &value);
    const int64_t number = RValue_GetInt64(&value);
    RValue_Free(&value);
    return number;
}

// Lifting the pause lets the loop in DebugPause_Wait end; a game restarted while paused would
// otherwise stay in it.
void Restart()
{
    Debug_SetRestartPending(true);
    Command_RestartGame();
    if (Debug_IsPaused())
        Debug_SetPaused(false);
}

void Dispatch(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command)
{
    switch (command) {
    case kCommandPause:
        Debug_SetPaused(true);
        return;
    case kCommandResume:
        Debug_SetPaused(false);
        return;
    case kCommandStep:
        DebugPause_Step(int32_t(Debug_ReadU32(request)));
        return;
    case kCommandRestart:
        Restart();
        return;
    case kCommandQuit:
        g_pDebugConsole->Output("Got Debugger quit command\n");
        // This sets a flag and no more: the server goes later, in the outermost Poll that finds
        // the IDE gone.
        DebugServer_RequestQuit();
        return;
    default:
        break;
    }
    if (command == 0 || command == kCommandNone || command > kLastCommand) {
        g_pDebugConsole->Output("ProcessDebugPacket called with unknown command %d\n", int32_t(command));
        return;
    }
    Debug_Command(client, reply, request, command);
}

// The reply being made: full once a write would have passed the bound, and
// broken while a write was refused that no entry has taken back since.
struct ReplyState {
    // Compared by address to tell whose marks these are; nothing is read through it.
    const IBuffer* reply = nullptr;
    bool full = false;
    bool broken = false;
};

ReplyState g_Reply;

// The state of the reply; another buffer's starts afresh.
ReplyState& StateOf(const IBuffer* reply)
{
    if (g_Reply.reply != reply)
        g_Reply = ReplyState{reply};
    return g_Reply;
}

// Whether that many bytes more keep the reply within the bound; a write
// refused breaks the reply until the entry it is in is taken back.
bool Room(const IBuffer* reply, int64_t bytes)
{
    ReplyState& state = StateOf(reply);
    // With a bound of 100 and the cursor at 96, 4 bytes go in and 5 do not. After a refusal even 1
    // byte is refused, since full stays set. The sum is made in 64 bits and cannot overflow.
    if (!state.full && reply->cursor + bytes <= g_ReplyBound)
        return true;
    state.full = true;
    state.broken = true;
    return false;
}

// The bytes go in as memory holds them, in the machine's own byte order.
template <typename T>
void WriteRaw(IBuffer* reply, T value)
{
    Debug_WriteBytes(reply, &value, int32_t(sizeof value));
}

}  // namespace

void DebugPacket_Process(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length)
{
    const int32_t handle = Buffer_CreateFromMemory(packet, std::max(length, 0), false, BUFFER_FIXED, 1);
    IBuffer* request = Buffer_Get(handle);
    if (!request)
        return;
    request->Seek(BUFFER_SEEK_START, kCommandOffset);
    // A packet that ends before its command word gives the bits of -3, 4294967293, which is above
    // kLastCommand and so ends as an unknown command.
    Dispatch(client, reply, request, Debug_ReadU32(request));
    // The request ends here: a command that needs its fields later must copy them, not keep the
    // buffer.
    Buffer_Free(handle);
}

uint32_t Debug_ReadU32(IBuffer* request)
{
    return uint32_t(ReadField(request, BUFFER_U32));
}

int32_t Debug_ReadS32(IBuffer* request)
{
    return int32_t(ReadField(request, BUFFER_S32));
}

uint64_t Debug_ReadU64(IBuffer* request)
{
    return uint64_t(ReadField(request, BUFFER_U64));
}

// Read apart from ReadField, whose int64_t would drop the fraction.
double Debug_ReadF64(IBuffer* request)
{
    RValue value;
    RValue_SetUndefined(&value);
    request->Read(BUFFER_F64, &value);
    const double number = RValue_GetReal(&value);
    RValue_Free(&value);
    return number;
}

uint32_t Debug_ReadCount(IBuffer* request, int32_t entrySize)
{
    const uint32_t count = Debug_ReadU32(request);
    const int32_t left = std::max(request->size - request->cursor, 0);
    // With 10 bytes left and entries of 4, a count of 1000 becomes 2, so a loop over the count
    // stays within the request. An entrySize of 0 is taken as 1 to keep the division valid.
    return std::min(count, uint32_t(left / std::max(entrySize, 1)));
}

char* Debug_ReadString(IBuffer* request)
{
    const uint32_t length = Debug_ReadU32(request);
    const int32_t left = std::max(request->size - request->cursor, 0);
    // A length of 50 with 8 bytes left gives 8. The comparison is unsigned, so a huge length is
    // cut as well and does not turn negative.
    const int32_t count = int32_t(std::min<uint32_t>(length, uint32_t(left)));
    auto* text = static_cast<char*>(LX_ALLOC(uint64_t(count) + 1, false));
    request->ReadBytes(text, 1, count);
    text[count] = '\0';
    return text;
}

// The bytes a buffer write of the number would give, without its conversions.
void Debug_WriteU32(IBuffer* reply, uint32_t value)
{
    WriteRaw(reply, value);
}

void Debug_WriteS32(IBuffer* reply, int32_t value)
{
    WriteRaw(reply, value);
}

void Debug_WriteU16(IBuffer* reply, uint16_t value)
{
    WriteRaw(reply, value);
}

void Debug_WriteU64(IBuffer* reply, uint64_t value)
{
    WriteRaw(reply, value);
}

void Debug_WriteF32(IBuffer* reply, float value)
{
    WriteRaw(reply, value);
}

void Debug_WriteF64(IBuffer* reply, double value)
{
    WriteRaw(reply, value);
}

int32_t Debug_WritePlaceholder(IBuffer* reply)
{
    // The offset comes back even when the write is refused; a caller that may be near the bound
    // has to ask for room first, as Debug_BeginList does.
    const int32_t offset = reply->cursor;
    Debug_WriteU32(reply, 0);
    return offset;
}

void Debug_PatchU32(IBuffer* reply, int32_t offset, uint32_t value)
{
    RValue number;
    // A double holds any uint32_t exactly, so nothing is lost on the way.
    RValue_SetReal(&number, double(value));
    reply->Poke(offset, BUFFER_U32, &number);
}

void Debug_WriteString(IBuffer* reply, const char* text)
{
    if (!text)
        text = "<null>";
    const size_t length = strlen(text);
    // Room is asked for the length and the text together, so that no length goes in without its
    // text. "abc" needs 4 + 3 + 1 = 8 bytes and has 4 as its length.
    if (!Room(reply, int64_t(sizeof(uint32_t) + length + 1)))
        return;
    Debug_WriteU32(reply, uint32_t(length + 1));
    reply->WriteBytes(text, 1, int32_t(length + 1));
}

void Debug_WriteBytes(IBuffer* reply, const void* bytes, int32_t count)
{
    if (Room(reply, count))
        reply->WriteBytes(bytes, 1, count);
}

void Debug_BeginReply(IBuffer* reply, uint32_t command)
{
    // Set outright, as the same buffer serves again and StateOf would keep the marks of its last
    // reply.
    g_Reply = ReplyState{reply};
    reply->Seek(BUFFER_SEEK_START, 0);
    Debug_WriteU32(reply, kDebuggerMagic);
    Debug_WriteU32(reply, 0);
    Debug_WriteU32(reply, command);
}

void Debug_SetReplyBound(int32_t bytes)
{
    g_ReplyBound = bytes;
}

bool Debug_ReplyFull(const IBuffer* reply)
{
    return StateOf(reply).full;
}

bool Debug_ReplyWhole(const IBuffer* reply)
{
    return !StateOf(reply).broken;
}

bool Debug_ReplyHasRoom(const IBuffer* reply, int64_t bytes)
{
    // Unlike Room, a refusal here marks nothing, so smaller writes may still go in.
    return !StateOf(reply).full && reply->cursor + bytes <= g_ReplyBound;
}

int64_t Debug_ReplyRoom(const IBuffer* reply)
{
    return StateOf(reply).full ? 0 : std::max<int64_t>(int64_t(g_ReplyBound) - reply->cursor, 0);
}

DebugList Debug_BeginList(IBuffer* reply)
{
    // Asked before the placeholder is written, as a refused write gives an offset too, and
    // patching there would change bytes that are not the count.
    const bool room = Debug_ReplyHasRoom(reply, sizeof(uint32_t));
    const int32_t countAt = Debug_WritePlaceholder(reply);
    return {reply, room ? countAt : -1, countAt, 0, false};
}

DebugList Debug_BeginWholeList(IBuffer* reply)
{
    DebugList list = Debug_BeginList(reply);
    list.whole = true;
    return list;
}

// An entry is written between this and Debug_ListKeeps; once either gives false the list takes no
// more, and Debug_EndList follows.
bool Debug_ListTakes(DebugList* list)
{
    list->entryStart = list->reply->cursor;
    ReplyState& state = StateOf(list->reply);
    if (state.full && list->whole)
        state.broken = true;
    return !state.full;
}

// A refused write broke the entry: it goes back to its start, and the reply
// is whole again, unless the list was to be whole.
bool Debug_ListKeeps(DebugList* list)
{
    ReplyState& state = StateOf(list->reply);
    if (state.broken) {
        // An entry begun at 90 that was refused a write at 94 puts the cursor back to 90 and is
        // not counted. The reply stays full, so the next Debug_ListTakes ends the list; in a whole
        // list it stays broken too, and the entry around it is taken back in turn.
        list->reply->Seek(BUFFER_SEEK_START, list->entryStart);
        state.broken = list->whole;
        return false;
    }
    ++list->count;
    return true;
}

void Debug_EndList(DebugList* list)
{
    if (list->countAt >= 0)
        Debug_PatchU32(list->reply, list->countAt, list->count);
}

bool Debug_SendReply(vxSocket* client, IBuffer* reply)
{
    // A copy, because g_Reply is set afresh below, before the marks are last used.
    const ReplyState state = StateOf(reply);
    const bool full = state.full;
    if (full) {
        uint32_t command = 0;
        memcpy(&command, reply->data + kCommandWordOffset, sizeof command);
        g_pDebugConsole->Output("Debug reply to command %u is larger than %d bytes: %s\n", command, g_ReplyBound,
                                state.broken ? "sent empty" : "entries past it left out");
    }
    if (state.broken) {
        // What the command wrote is cut off and a zero count put after the header, which makes a
        // reply of 16 bytes. It goes in by WriteBytes directly, since Room refuses everything once
        // the reply is full.
        reply->Seek(BUFFER_SEEK_START, kReplyHeaderBytes);
        const uint32_t none = 0;
        reply->WriteBytes(&none, 1, int32_t(sizeof none));
    }
    // The marks are cleared first, or the length would be refused in a full reply.
    g_Reply = ReplyState{reply};
    // The cursor is the length: bytes of an entry taken back may still lie past it and are not
    // sent.
    const int32_t length = reply->cursor;
    reply->Seek(BUFFER_SEEK_START, kLengthOffset);
    Debug_WriteU32(reply, uint32_t(length));
    reply->Seek(BUFFER_SEEK_START, length);
    const bool sent = DebugOutgoing_Send(client, reply->data, length);
    // The room a reply past the bound took goes back: the next are as small as ever.
    if (full) {
        reply->Seek(BUFFER_SEEK_START, 0);
        reply->Resize(kServerDebuggerBufferSize);
    }
    return sent;
}
