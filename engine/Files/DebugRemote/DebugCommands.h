// The debugger commands the link state does not take: the replies the IDE
// asks for, alone or in a batch, and the commands that send packets of their
// own. Requests are read up to their command word when these run.
#pragma once

#include <cstdint>

class IBuffer;
class vxSocket;

// Every command from 1 to 21 but pause, resume, step, restart and quit.
void Debug_Command(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command);
// The reply header, the command's part (19: an s32 count and that many
// s32 sub-commands, each with its part), the length and the send.
void Debug_ReplyCommand(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command);
// One command's part of a reply; an unknown one is logged and adds nothing.
void Debug_ReadCommand(vxSocket* client, IBuffer* reply, IBuffer* request, uint32_t command);

// The heap's used bytes less the link's own blocks (never below 0); pooled
// receives the free bytes of the buckets and the value pool.
uint32_t Debug_MemoryFigure(const vxSocket* client, const IBuffer* reply, uint64_t* pooled);
void Debug_WriteStatus(vxSocket* client, IBuffer* reply, IBuffer* request);

// Command 2: the game's code, objects, scripts, functions, rooms and time lines.
void Debug_SendGameData(vxSocket* client, IBuffer* reply);
// Command 21: the debug-information file, or a 0 word without one.
void Debug_SendVXDebug(vxSocket* client, IBuffer* reply);
