/*
 * Compares received bytes with the fixed words of the packet headers and the handshake answer, to
 * tell a complete header, a possible beginning and other data apart.
 */
#include "Files/Networking/Network_Framing.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Files/Networking/Network_Protocol.h"

namespace {

// The first bytes of a record whose first words are given.
bool MatchesWords(const uint8_t* run, int32_t length, std::initializer_list<uint32_t> given)
{
    // Room for three words, the most that a caller here passes.
    uint8_t words[12];
    int32_t count = 0;
    for (const uint32_t word : given) {
        WriteWord(words + count, word);
        count += 4;
    }
    // Only the bytes both sides have are compared: a run of 5 checks one word and a byte, a run of
    // 10 against two words checks 8.
    return std::memcmp(run, words, size_t(std::min(length, count))) == 0;
}

}  // namespace

int32_t Network_AnnouncedLength(const uint8_t* run)
{
    const uint32_t magic = ReadWord(run);
    const uint32_t size = ReadWord(run + 4);
    const int32_t length = int32_t(ReadWord(run + 8));
    if (magic == kFramedMagic && size == kFramedHeaderSize) {
        // A length with its top bit set turns negative in the cast and is refused here.
        if (length < 0 || length > kPacketCap)
            return -1;
        // This header counts the payload alone, so 100 announces 112 bytes; the debugger's length
        // is already the total.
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
        (MatchesWords(run, length, {kFramedMagic, kFramedHeaderSize}) ||
         MatchesWords(run, length, {kDebuggerMagic, kDebuggerHeaderSize}));
}

bool Network_StartsLikeAnswer(const uint8_t* run, int32_t length)
{
    return length > 0 && length < kHandshakeAnswerSize &&
        MatchesWords(run, length, {kHandshakeWordA, kHandshakeWordB, uint32_t(kHandshakeAnswerSize)});
}
