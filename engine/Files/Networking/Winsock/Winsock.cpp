/*
 * Resolves host names to IPv4 addresses and formats them as dotted text. What Winsock_Resolve and
 * Winsock_ResolveToText return belongs to the caller, who releases it with MemoryManager_Free.
 */
#include "Files/Networking/Winsock/Winsock.h"

#include <cstdio>
#include <cstring>

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

int32_t g_WinsockLastError = 0;

int32_t Winsock_Startup()
{
    // POSIX sockets need no start.
    return 0;
}

host::SocketAddressV4* Winsock_Resolve(const char* host)
{
    auto* address = static_cast<host::SocketAddressV4*>(LX_ALLOC(sizeof(host::SocketAddressV4), true));
    *address = host::SocketAddressV4{};
    const char* name = std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    // Dotted text needs no lookup and leaves g_WinsockLastError as it was, so a success here does
    // not reset it.
    if (host::SocketParseDotted(name, address->address))
        return address;
    g_WinsockLastError = host::SocketLookUp(name, address->address);
    if (g_WinsockLastError != 0) {
        MemoryManager_Free(address);
        return nullptr;
    }
    return address;
}

void Winsock_FormatAddress(const uint8_t address[4], char text[16])
{
    std::snprintf(text, 16, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

char* Winsock_ResolveToText(const char* host)
{
    host::SocketAddressV4* address = Winsock_Resolve(host);
    if (!address)
        return nullptr;
    auto* text = static_cast<char*>(LX_ALLOC(16, true));
    Winsock_FormatAddress(address->address, text);
    MemoryManager_Free(address);
    return text;
}
