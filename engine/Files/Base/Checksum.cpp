/*
 * Computes checksums and hashes over raw bytes and text, and converts bytes to and from base64.
 * The CRC functions hand the work to zlib and invert its result, while SipHash and MurmurHash3 are
 * worked out here, whole blocks first and then the leftover bytes mixed with the length. The
 * string-map functions build on MurmurHash3. The base64 functions share one alphabet, and decoding
 * and measuring stop at the same characters because both ask Base64_Value.
 */
#include "Files/Base/Checksum.h"

#include <bit>
#include <cstring>

#include <zlib.h>

#include "Platform/ErrorPrint.h"

namespace {

bool g_CRCTableBuilt = false;

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// r must be 1 to 31: a shift by 32, which r = 0 would cause, is undefined for a 32-bit value.
uint32_t RotateLeft(uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}

uint32_t Murmur3_MixKey(uint32_t k)
{
    k *= 0xCC9E2D51u;
    k = RotateLeft(k, 15);
    return k * 0x1B873593u;
}

// The alphabet position of c, or -1 for any other character.
int Base64_Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

void CRC32_InitTable()
{
    if (g_CRCTableBuilt)
        return;
    // zlib may build its table lazily; have it done before any thread needs it.
    get_crc_table();
    g_CRCTableBuilt = true;
}

uint32_t CRC32_Update(const void* data, int length)
{
    // A negative length must stop here, as the cast to size_t below would make it enormous.
    if (!data || length <= 0)
        return 0xFFFFFFFFu;
    // zlib returns the inverted register; ours is the register itself.
    return ~uint32_t(crc32_z(0, static_cast<const Bytef*>(data), size_t(length)));
}

uint32_t CRC32_String(const char* text)
{
    if (!text)
        return 0xFFFFFFFFu;
    return ~uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(text), strlen(text)));
}

namespace {

struct SipState {
    uint64_t v0, v1, v2, v3;

    void Round()
    {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    }

    // The word enters v3 before the round and v0 after it; Hash_SipHash13 relies on this for full
    // words and the last one alike.
    void Absorb(uint64_t word)
    {
        v3 ^= word;
        Round();
        v0 ^= word;
    }
};

}  // namespace

uint64_t Hash_SipHash13(const void* data, size_t length, const uint64_t key[2])
{
    // Each key half goes into two state words: key[0] into v0 and v2, key[1] into v1 and v3.
    SipState s{0x736F6D6570736575ull ^ key[0], 0x646F72616E646F6Dull ^ key[1], 0x6C7967656E657261ull ^ key[0],
               0x7465646279746573ull ^ key[1]};
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t whole = length & ~size_t(7);
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, since the data need not be aligned to 8
        // bytes.
        memcpy(&word, bytes + i, 8);
        s.Absorb(word);
    }
    // The last word holds the low byte of the length on top and up to seven leftover bytes below
    // it. For 11 bytes, whole is 8, the three remaining bytes fill bits 0 to 23 and the top byte
    // is 11.
    uint64_t last = uint64_t(length) << 56;
    for (size_t i = whole; i < length; ++i)
        last |= uint64_t(bytes[i]) << (8 * (i - whole));
    s.Absorb(last);
    // Marks the end of the input before the three closing rounds.
    s.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint32_t Hash_Murmur3(const void* data, unsigned length, uint32_t seed)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const unsigned blocks = length / 4;
    uint32_t h = seed;
    for (unsigned i = 0; i < blocks; ++i) {
        const uint8_t* b = bytes + i * 4;
        // Built byte by byte, lowest first, so the hash depends neither on the host's byte order
        // nor on alignment.
        const uint32_t k = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        h ^= Murmur3_MixKey(k);
        h = RotateLeft(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const uint8_t* tail = bytes + blocks * 4;
    uint32_t k = 0;
    // The cases fall through to gather one to three leftover bytes. With length 7 there is one
    // block and the tail starts at byte 4, so case 3 takes bytes 6, 5 and 4. A multiple of 4 mixes
    // in nothing here.
    switch (length & 3) {
    case 3:
        k ^= uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        h ^= Murmur3_MixKey(k);
    }
    // The length and the shifts and multiplications after it spread every input bit over the whole
    // result.
    h ^= length;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t CStr_Hash(const char* text)
{
    if (!text)
        return Hash_Murmur3("", 0, 0);
    return Hash_Murmur3(text, unsigned(strlen(text)), 0);
}

bool CStr_Equals(const char* a, const char* b)
{
    // A null text equals only another null, although CStr_Hash gives null and the empty text the
    // same hash; a map therefore keeps them as separate keys.
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

void base64_encode(const char* data, int length, char* out, size_t outSize)
{
    if (!data || length < 0)
        length = 0;
    // Worked out in 64 bits because four thirds of a large int would overflow. Four bytes give (4
    // + 2) / 3 * 4 = 8 characters, so outSize must be at least 9 with the terminator.
    const uint64_t encoded = (uint64_t(length) + 2) / 3 * 4;
    if (!out || outSize < encoded + 1) {
        Error_Print(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
            int(encoded), int(outSize));
        if (out && outSize > 0)
            out[0] = '\0';
        return;
    }
    const uint8_t* in = reinterpret_cast<const uint8_t*>(data);
    char* o = out;
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *o++ = kBase64Alphabet[(v >> 18) & 63];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }
    const int rest = length - i;
    if (rest > 0) {
        // One or two bytes remain, and the missing ones count as zero bits. The single byte 0x41
        // gives v = 0x410000, whose first two six-bit groups are both 16, so the text is "QQ==".
        const uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *o++ = kBase64Alphabet[(v >> 18) & 63];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = '\0';
}

void base64_decode(const char* text, size_t outSize, char* out, bool terminate)
{
    if (!text || !out)
        return;
    size_t position = 0;
    auto put = [&](uint8_t byte) {
        if (position < outSize)
            out[position] = char(byte);
        // Counts on even when nothing is written, so output that was cut short gets no terminator
        // inside it.
        ++position;
    };
    uint32_t group = 0;
    int count = 0;
    for (const char* c = text; *c; ++c) {
        const int value = Base64_Value(*c);
        if (value < 0)
            break;
        group = group << 6 | uint32_t(value);
        if (++count < 4)
            continue;
        put(uint8_t(group >> 16));
        put(uint8_t(group >> 8));
        put(uint8_t(group));
        group = 0;
        count = 0;
    }
    // An unfinished group is moved up to where a full one would sit: "QQ" gives 0x410, shifted by
    // 12 to 0x410000, and yields 0x41. A lone character has only six bits and yields no byte.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        put(uint8_t(group >> 16));
        if (count == 3)
            put(uint8_t(group >> 8));
    }
    if (terminate && outSize > 0 && position < outSize - 1)
        out[position] = '\0';
}

int base64_DecodedLength(const char* text)
{
    if (!text)
        return 0;
    size_t characters = 0;
    while (Base64_Value(text[characters]) >= 0)
        ++characters;
    // Two leftover characters stand for one byte and three for two, as in base64_decode. Seven
    // characters give 3 + 2 = 5 bytes.
    const size_t rest = characters % 4;
    return int(characters / 4 * 3 + (rest >= 2 ? rest - 1 : 0));
}
