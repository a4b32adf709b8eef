// Outside bytes as a datagram on a socket with reliable UDP on: unpacking
// must never read outside the datagram, whatever its type and lengths say.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Files/Base/Checksum.h"
#include "Files/Networking/Reliable/Reliable.h"
#include "Files/Networking/Reliable/Reliable_Unpack.h"
#include "Platform/Console.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    CRC32_InitTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    auto datagram = std::make_unique<uint8_t[]>(size);
    memcpy(datagram.get(), data, size);
    // Inputs of 12 bytes or more whose CRC is wrong are sealed, so that the
    // types behind the check are reached as well.
    if (size >= 12 && (data[0] & 1)) {
        const uint32_t crc = CRC32_Update(datagram.get() + 4, int(size) - 4);
        memcpy(datagram.get(), &crc, 4);
    }
    uint8_t* payload = nullptr;
    int32_t payloadLength = 0;
    if (Reliable_Unpack(3, datagram.get(), int32_t(size), "127.0.0.1", 4000, &payload, &payloadLength)) {
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < payloadLength; ++i)
            sum = sum + payload[i];
    }
    Reliable_FreeAll();
    return 0;
}
