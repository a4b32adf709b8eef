// The debugger's packets: requests from the IDE read through a fixed buffer
// over their bytes, the link's own commands, and the reply frame.
#pragma once

#include <cstdint>

class IBuffer;
class vxSocket;

// One request packet of the IDE, header included: pause 3, resume 4, step 6,
// restart 14 and quit 20 here, 0, 5 and 22 up unknown, the rest to the
// debugger commands (DebugCommands.h).
void DebugPacket_Process(vxSocket* client, IBuffer* reply, uint8_t* packet, int32_t length);

// Fields of a request; a field past its end reads as -3 in the field's type.
uint32_t Debug_ReadU32(IBuffer* request);
int32_t Debug_ReadS32(IBuffer* request);
uint64_t Debug_ReadU64(IBuffer* request);
double Debug_ReadF64(IBuffer* request);
// A count of entries of at least entrySize bytes each, cut to what the
// bytes left in the request can hold.
uint32_t Debug_ReadCount(IBuffer* request, int32_t entrySize);
// A u32 length and that many bytes, as a new text (MemoryManager_Free); a
// length past the request's end takes what is left.
char* Debug_ReadString(IBuffer* request);

void Debug_WriteU32(IBuffer* reply, uint32_t value);
void Debug_WriteS32(IBuffer* reply, int32_t value);
void Debug_WriteU16(IBuffer* reply, uint16_t value);
void Debug_WriteU64(IBuffer* reply, uint64_t value);
void Debug_WriteF32(IBuffer* reply, float value);
void Debug_WriteF64(IBuffer* reply, double value);
// A u32 placeholder; its offset, for Debug_PatchU32 once the value is known.
int32_t Debug_WritePlaceholder(IBuffer* reply);
void Debug_PatchU32(IBuffer* reply, int32_t offset, uint32_t value);
// u32 length + 1, the text and its zero byte; a null text is "<null>".
void Debug_WriteString(IBuffer* reply, const char* text);
void Debug_WriteBytes(IBuffer* reply, const void* bytes, int32_t count);

// The most one reply holds unless set otherwise: the pixels of a 4096 x 4096
// texture page (the most of an images reply) and a mebibyte besides. The
// writes above take nothing that would pass it: the first that would marks
// the reply full, and it takes no more. The lists of a reply (of a command's
// entries, of a batch's sub-replies, of members and the like) keep what fit:
// an entry that did not fit whole is taken back and the list's count says
// how many it holds, so the reply reads as a shorter one.
constexpr int32_t kDebugReplyBytes = 65 << 20;
void Debug_SetReplyBound(int32_t bytes);
// The reply takes no more entries.
bool Debug_ReplyFull(const IBuffer* reply);
// Whether every write of the reply went in since it began or since its last
// entry taken back: what a command wrote then goes out, unless a list it is
// an entry of takes it back for a write after it. A command that sends what
// the link gathers empties it only then, so that a reply sent empty or
// taken back loses none of it.
bool Debug_ReplyWhole(const IBuffer* reply);
// Whether that many bytes more would keep the reply within the bound (an
// entry checks before it makes what it would write).
bool Debug_ReplyHasRoom(const IBuffer* reply, int64_t bytes);
// The bytes the reply takes before the bound; 0 once it is full.
int64_t Debug_ReplyRoom(const IBuffer* reply);

// A list of the reply: its u32 count first, patched at its end to the
// entries it kept.
struct DebugList {
    IBuffer* reply;
    int32_t countAt;  // -1: the count itself did not fit
    int32_t entryStart;
    uint32_t count;
    // A part of an entry (a struct's members): cut, it leaves the reply
    // broken, so that the entry it is part of is taken back whole.
    bool whole;
};
// A list of a command's entries, which keeps those that fit.
DebugList Debug_BeginList(IBuffer* reply);
// A list that is whole or breaks the entry it is part of.
DebugList Debug_BeginWholeList(IBuffer* reply);
// Whether another entry may begin (the reply takes more); notes its start.
// A whole list that may not go on is cut.
bool Debug_ListTakes(DebugList* list);
// The entry ends: counted when it fit whole, else taken back, and the list
// ends with it (false).
bool Debug_ListKeeps(DebugList* list);
void Debug_EndList(DebugList* list);

// The reply header at the start of the buffer: 0xBE11C0DE, the length (0
// until sent) and the command answered.
void Debug_BeginReply(IBuffer* reply, uint32_t command);
// The length goes into the header and the reply out raw, without waiting
// (DebugOutgoing_Send); false when the client was let go. A reply whose
// command's part did not fit whole goes as an empty one, a count of 0, and
// a reply that left entries out says so on the console.
bool Debug_SendReply(vxSocket* client, IBuffer* reply);
