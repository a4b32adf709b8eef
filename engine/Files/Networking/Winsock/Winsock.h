// Start-up, name resolution and the error texts of the socket layer.
#pragma once

#include <cstdint>

#include "host/net/Socket.h"

// Logs "Error: Cant init winsock\n" when the layer cannot start; always 0.
int32_t Winsock_Startup();
// Logs the text of the last socket error; codes without a text log nothing.
void Winsock_LogLastError();
// The text of a code; none for codes without one.
const char* Winsock_ErrorText(int32_t code);
// A new IPv4 address (memory manager) or none; "localhost" is 127.0.0.1.
host::SocketAddressV4* Winsock_Resolve(const char* host);
// New dotted text (16 bytes, memory manager) or none.
char* Winsock_ResolveToText(const char* host);
// "%d.%d.%d.%d" into 16 bytes.
void Winsock_FormatAddress(const uint8_t address[4], char text[16]);

// The layer's last result: the last connect's, or the last lookup's.
extern int32_t g_WinsockLastError;
