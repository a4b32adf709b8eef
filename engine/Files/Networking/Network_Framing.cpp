#include "Files/Networking/Network_Framing.h"

#include "Files/Networking/Network_Protocol.h"

int32_t Network_AnnouncedLength(const uint8_t* run)
{
    const uint32_t magic = ReadWord(run);
    const uint32_t size = ReadWord(run + 4);
    const int32_t length = int32_t(ReadWord(run + 8));
    if (magic == kFramedMagic && size == kFramedHeaderSize) {
        if (length < 0 || length > kPacketCap)
            return -1;
        return int32_t(kFramedHeaderSize) + length;
    }
    if (magic == kDebuggerMagic && size == kDebuggerHeaderSize) {
        // A total below the header's own words would split the run forever.
        if (length < kDebuggerMinimumLength || length > kPacketCap)
            return -1;
        return length;
    }
    return -1;
}
