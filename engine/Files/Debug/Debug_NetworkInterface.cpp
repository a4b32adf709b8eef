#include "Files/Debug/Debug_NetworkInterface.h"

// Stand for the remote-debugger link, which nothing in this runner installs.

void ProcessDebugPacket(vxSocket*, const uint8_t*, int32_t) { }

void DebuggerDestroyIPSocket() { }

void Debug_SetConnected(bool) { }

void Debug_ClearBreakpoints() { }

void Debug_SetPaused(bool) { }
