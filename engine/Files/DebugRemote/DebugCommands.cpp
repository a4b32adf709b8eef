/*
 * Routes the IDE's requests by command number and builds most of the replies. Debug_Command hands
 * a few commands to functions that do their own sending, or send nothing, and gives the rest to
 * Debug_ReplyCommand, which puts one header and one send around the command's part.
 * Debug_ReadCommand writes that part, for a single request and for each entry of a batch alike.
 * All of them read the request through its one cursor, so fields must be read in the order they
 * were sent. The status reply also empties what the debugger has gathered, but only after it has
 * been written whole.
 */
#include "Files/DebugRemote/DebugCommands.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugRemote/DebugDs.h"
#include "Files/DebugRemote/DebugEvaluate.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/DebugRemote/DebugViews.h"
#include "Files/DebugRemote/DebugWriters.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"

namespace {

// These numbers come in the requests, so they cannot be renumbered on this side alone. One without
// a name here ends in the default case of Debug_ReadCommand.
enum DebugCommand : uint32_t {
    CMD_STATUS = 1,
    CMD_GAME_DATA = 2,
    CMD_INSTANCES = 7,
    CMD_STRUCTS = 8,
    CMD_BREAKPOINTS = 9,
    CMD_EVALUATE = 10,
    CMD_PROGRAM_STATE = 11,
    CMD_ARRAYS = 12,
    CMD_DATA_STRUCTURES = 13,
    CMD_HOVER = 15,
    CMD_BUFFERS = 16,
    CMD_SET_DS_VALUE = 17,
    CMD_IMAGES = 18,
    CMD_BATCH = 19,
    CMD_DEBUG_INFO = 21,
};

// The echo value and the flags.
constexpr int32_t kStatusRequestBytes = 8;

// The layout depends on the mode: a count, that many floats and the fps in debug mode, else a
// single s32 average. The average is 0 while nothing has been summed, which also avoids a division
// by zero.
void WriteFrameTimes(IBuffer* reply)
{
    const DebugFrameTimes& times = Debug_FrameTimes();
    if (Debug_InDebugMode()) {
        Debug_WriteU32(reply, uint32_t(times.count));
        for (int32_t i = 0; i < times.count; ++i)
            Debug_WriteF32(reply, times.times[i]);
        Debug_WriteS32(reply, g_Frame.fps);
    } else {
        Debug_WriteS32(reply, times.sumCount > 0 ? int32_t(times.sum / times.sumCount) : 0);
    }
}

void WriteMessages(IBuffer* reply)
{
    const DebugMessageList& messages = Debug_Messages();
    Debug_WriteU16(reply, uint16_t(messages.count));
    for (int32_t i = 0; i < messages.count; ++i) {
        Debug_WriteU16(reply, messages.records[i].kind);
        Debug_WriteString(reply, messages.records[i].text);
    }
}

// The profiler's report in the room the reply has left: the samples of the
// oldest frames that would pass the bound are left out, and go with the
// rest once the reply holds it, so that the next status starts afresh.
void WriteProfile(IBuffer* reply)
{
    // The room is measured here, after the other parts are in the reply, so the profile gets only
    // what they left. With less than four bytes the profiler is not asked, and a 0 stands in its
    // place.
    const int64_t room = Debug_ReplyRoom(reply);
    if (room < int64_t(sizeof(int32_t))) {
        Debug_WriteS32(reply, 0);
        return;
    }
    const int32_t leftOut = g_Profiler.WriteDebugPacket(reply, room);
    if (leftOut > 0)
        g_pDebugConsole->Output("Debug status: the profile of %d frames left out, past the reply's bound\n", leftOut);
}

// What the status sent of what the link gathers goes, once the reply holds
// it whole; else the next status sends it.
void EmptyWhatWasSent(const IBuffer* reply)
{
    if (!Debug_ReplyWhole(reply))
        return;
    Debug_ClearFrameTimes();
    Debug_ClearMessages();
    Debug_ClearOutputText();
    g_Profiler.ClearDebugPacket();
}

// Debug_MemoryFigure fills pooled as it works out the used bytes, so it has to run before the
// second write.
void WriteMemory(const vxSocket* client, IBuffer* reply)
{
    uint64_t pooled = 0;
    Debug_WriteU32(reply, Debug_MemoryFigure(client, reply, &pooled));
    Debug_WriteU64(reply, pooled);
}

// The first word tells which layout follows: 0 for a running game, with globals and structures, or
// 1 for a paused one, with the memory figures and the VM's state. The flags are read before the
// branch, as both need them.
void WriteProgramState(vxSocket* client, IBuffer* reply, IBuffer* request)
{
    const int32_t flags = Debug_ReadS32(request);
    const bool paused = Debug_IsPaused();
    Debug_WriteU32(reply, paused ? 1 : 0);
    if (!paused) {
        Debug_WriteGlobalsAndStructures(reply, flags);
        return;
    }
    WriteMemory(client, reply);
    Debug_WriteVMState(reply, flags);
}

// The sub-replies that fit, each whole.
void WriteBatch(vxSocket* client, IBuffer* reply, IBuffer* request)
{
    const uint32_t count = Debug_ReadCount(request, 4);
    DebugList list = Debug_BeginList(reply);
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        // Sub-commands carry no length, so the loop relies on each handler to read exactly its own
        // arguments; the next command word is taken from wherever the cursor was left.
        const int32_t command = Debug_ReadS32(request);
        Debug_WriteU32(reply, uint32_t(command));
        Debug_ReadCommand(client, reply, request, uint32_t(command));
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

// Sends what Debug_ReplyCommand would for this command. The hover case in Debug_ReadCommand serves
// batches.
void SendHover(vxSocket* client, IBuffer* reply)
{
    Debug_BeginReply(reply, CMD_HOVER);
    Debug_WriteU32(reply, uint32_t(Debug_HoverInstance()));
    Debug_SendReply(client, reply);
}

}  // namespace

void Debug_Command(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command)
{
    switch (command) {
    case CMD_GAME_DATA:
        return Debug_SendGameData(client, reply);
    case CMD_BREAKPOINTS:
        return Debug_SetBreakpoints(request);
    case CMD_HOVER:
        return SendHover(client, reply);
    case CMD_DEBUG_INFO:
        return Debug_SendVXDebug(client, reply);
    default:
        return Debug_ReplyCommand(client, reply, request, command);
    }
}

// The batch is taken here and not in Debug_ReadCommand, so batches cannot nest: a 19 inside one is
// logged as unknown and adds nothing after its command word.
void Debug_ReplyCommand(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command)
{
    Debug_BeginReply(reply, command);
    if (command == CMD_BATCH)
        WriteBatch(client, reply, request);
    else
        Debug_ReadCommand(client, reply, request, command);
    Debug_SendReply(client, reply);
}

void Debug_ReadCommand(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command)
{
    switch (command) {
    case CMD_STATUS:
        return Debug_WriteStatus(client, reply, request);
    case CMD_INSTANCES:
        return Debug_WriteInstances(reply, request);
    case CMD_STRUCTS:
        return Debug_WriteStructs(reply, request);
    case CMD_EVALUATE:
        return Debug_EvaluateExpressions(reply, request);
    case CMD_PROGRAM_STATE:
        return WriteProgramState(client, reply, request);
    case CMD_ARRAYS:
        return Debug_WriteArrays(reply, request);
    case CMD_DATA_STRUCTURES:
        return Debug_WriteDsContents(reply, request);
    case CMD_HOVER:
        return Debug_WriteU32(reply, uint32_t(Debug_HoverInstance()));
    case CMD_BUFFERS:
        return Debug_WriteBufferViews(reply, request);
    case CMD_SET_DS_VALUE:
        return Debug_SetDsValue(reply, request);
    case CMD_IMAGES:
        return Debug_WriteImages(reply, request);
    default:
        g_pDebugConsole->Output("Debug_ReadCommand: unknown command %d\n", int32_t(command));
        return;
    }
}

uint32_t Debug_MemoryFigure(const vxSocket* client, const IBuffer* reply, uint64_t* pooled)
{
    uint32_t used = 0;
    Debug_GetHeapUsage(&used, pooled);
    // Summed in 64 bits so that the difference can fall below 0 and be clamped, where unsigned
    // 32-bit arithmetic would wrap. With 10,000,000 bytes used, a reply of 65,536, an output block
    // of 4,096 and a receive buffer of 8,192, the figure is 9,922,176.
    int64_t own = int64_t(reply->size) + Debug_OutputBlockSize();
    if (client)
        own += client->receiveSize;
    return uint32_t(std::max<int64_t>(int64_t(used) - own, 0));
}

void Debug_WriteStatus(vxSocket* client, IBuffer* reply, IBuffer* request)
{
    // Flags read past the end would switch the profiler on and the pacing off.
    if (request->size - request->cursor < kStatusRequestBytes) {
        g_pDebugConsole->Output("Debug_WriteStatus: request short of its echo and flags\n");
        return;
    }
    const uint32_t echo = Debug_ReadU32(request);
    const int32_t flags = Debug_ReadS32(request);
    Debug_WriteU32(reply, Debug_IsPaused() ? 1 : 0);
    Debug_WriteU32(reply, echo);
    WriteFrameTimes(reply);
    WriteMemory(client, reply);
    if (Debug_InDebugMode())
        WriteMessages(reply);
    Debug_WriteOutputText(reply);
    // Each status sets both switches anew: flags of 3 turn the profiler on and timingSwitch to 0,
    // while flags of 0 turn the profiler off and timingSwitch to 1.
    g_Profiler.SetEnabled((flags & 1) != 0);
    g_Frame.timingSwitch = (flags & 2) ? 0 : 1;
    WriteProfile(reply);
    // Last, because it clears the very data the lines above write, and whether the reply is whole
    // is known only once every part is in.
    EmptyWhatWasSent(reply);
}
