// What servers tell the remote-debugger link about its IDE's connection.
// The link itself is not part of this runner: each call does nothing.
#pragma once

#include <cstdint>

class vxSocket;

// A request packet (debugger header included) from the IDE's client.
void ProcessDebugPacket(vxSocket* client, const uint8_t* packet, int32_t length);
// Lets go of the address the IDE pinged from before it connected.
void DebuggerDestroyIPSocket();
void Debug_SetConnected(bool connected);
void Debug_ClearBreakpoints();
void Debug_SetPaused(bool paused);
