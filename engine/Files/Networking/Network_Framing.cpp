#include "Files/Networking/Network_Framing.h"

#include <algorithm>
#include <cstring>

#include "Files/Networking/Network_Protocol.h"

namespace {

// The first bytes of a header whose magic and size words are given.
bool MatchesWords(const uint8_t* run, int32_t length, uint32_t magic, uint32_t size)
{
    uint8_t words[8];
    WriteWord(words, magic);
    WriteWord(words + 4, size);
    return std::memcmp(run, words, size_t(std::min(length, 8))) == 0;
}

}  // namespace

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

bool Network_StartsLikeHeader(const uint8_t* run, int32_t length)
{
    return length > 0 && length < int32_t(kFramedHeaderSize) &&
        (MatchesWords(run, length, kFramedMagic, kFramedHeaderSize) ||
         MatchesWords(run, length, kDebuggerMagic, kDebuggerHeaderSize));
}
