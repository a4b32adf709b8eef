/*
 * Checks the checksums, string keys and base64 conversion against known values and against each
 * other. CRC-32 is compared with a slow bitwise version, Murmur3 with fixed vectors, and the
 * string hash with Murmur3. One table of base64 pairs serves both encoding and decoding, and
 * output buffers are filled with a marker first so that stray or missing writes show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Checksum.h"

using namespace std::string_literals;

namespace {

// The register after a bit-at-a-time reflected CRC with polynomial 0xEDB88320.
uint32_t BitwiseCRC(const std::vector<uint8_t>& bytes)
{
    // The register starts with all bits set and is returned without the usual final inversion, to
    // match what the tested functions return.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

TEST(Checksum, CRC32KnownValues)
{
    CRC32_InitTable();
    struct Case {
        const char* text;
        uint32_t crc;
    };
    // The usual CRC-32 of "123456789" is 0xCBF43926, and 0x340BC6D9 is its complement because the
    // final inversion is left out. For the same reason empty text gives the untouched starting
    // value.
    const Case cases[] = {{"123456789", 0x340BC6D9u}, {"", 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(CRC32_String(c.text), c.crc) << c.text;
        EXPECT_EQ(CRC32_Update(c.text, int(strlen(c.text))), c.crc) << c.text;
    }
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Update("abc", 0), 0xFFFFFFFFu);
}

TEST(Checksum, CRC32MatchesBitwiseOverEveryByteValue)
{
    // Multiplying by the odd number 7 runs through all 256 byte values before repeating, so 512
    // bytes hold each value exactly twice.
    std::vector<uint8_t> bytes(512);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(CRC32_Update(bytes.data(), int(bytes.size())), BitwiseCRC(bytes));
    // The text form stops at the terminator.
    const char withNul[] = {'a', 0, 'b'};
    EXPECT_EQ(CRC32_String(withNul), BitwiseCRC({'a'}));
}

TEST(Checksum, Murmur3KnownVectors)
{
    struct Case {
        std::string data;
        uint32_t seed;
        uint32_t hash;
    };
    // The lengths cover each shape the hash handles in blocks of 4: nothing, tails of 1 to 3
    // bytes, whole blocks, and both together, as in the 13 bytes of "Hello, world!". The s suffix
    // keeps the zero bytes, which would otherwise end the string at once.
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {"\0\0\0\0"s, 0, 0x2362F9DEu},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"a", 0x9747B28Cu, 0x7FA09EA6u},
        {"ab", 0x9747B28Cu, 0x74875592u},
        {"abc", 0x9747B28Cu, 0xC84A62DDu},
        {"abcd", 0x9747B28Cu, 0xF0478627u},
        {"aaaa", 0x9747B28Cu, 0x5A97808Au},
        {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hash_Murmur3(c.data.data(), unsigned(c.data.size()), c.seed), c.hash) << c.data;
}

TEST(Checksum, StringKeyFunctions)
{
    EXPECT_EQ(CStr_Hash(""), 0u);
    EXPECT_EQ(CStr_Hash("Hello, world!"), Hash_Murmur3("Hello, world!", 13, 0));
    // A null key hashes like an empty one, yet CStr_Equals below tells the two apart.
    EXPECT_EQ(CStr_Hash(nullptr), 0u);

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {{"abc", "abc", true}, {"abc", "abd", false},    {"abc", "ab", false},
                          {"", "", true},       {nullptr, nullptr, true}, {nullptr, "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CStr_Equals(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        // The arguments are swapped to show that a null is handled on either side.
        EXPECT_EQ(CStr_Equals(c.b, c.a), c.equal);
    }
}

struct Base64Case {
    std::string bytes;
    const char* text;
};
// The lengths leave 0, 1 and 2 bytes over after groups of three, giving no, two and one "=". The
// last two rows reach the final characters of the alphabet: FB FF splits into the 6-bit values 62,
// 63 and 60, which are "+", "/" and "8".
const Base64Case kBase64Cases[] = {
    {"", ""},
    {"M", "TQ=="},
    {"Ma", "TWE="},
    {"Man", "TWFu"},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xFF\xFE\x00"s, "//4A"},
    {"\xFB\xFF", "+/8="},
};

TEST(Base64, EncodeTable)
{
    for (const Base64Case& c : kBase64Cases) {
        char out[16];
        memset(out, 'x', sizeof(out));
        // The size passed is exactly the text and its terminator, so the encoder must not ask for
        // more than that.
        base64_encode(c.bytes.data(), int(c.bytes.size()), out, strlen(c.text) + 1);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(Base64, EncodeIntoTooSmallBufferWritesNothingBeyondIt)
{
    char out[8];
    memset(out, 'x', sizeof(out));
    // "Man" needs 4 characters and a terminator. With room for only 4 the encoder gives an empty
    // string rather than cut-off text.
    base64_encode("Man", 3, out, 4);
    EXPECT_EQ(out[0], '\0');
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(out[i], 'x') << i;
    base64_encode("Man", 3, out, 0);
    EXPECT_EQ(out[0], '\0');
}

TEST(Base64, DecodeTableAndDecodedLength)
{
    for (const Base64Case& c : kBase64Cases) {
        std::string out(16, 'x');
        base64_decode(c.text, out.size(), out.data(), true);
        EXPECT_EQ(out.substr(0, c.bytes.size()), c.bytes) << c.text;
        // The buffer was filled with "x", so a zero here was written by the decoder, as the last
        // argument asks.
        EXPECT_EQ(out[c.bytes.size()], '\0') << c.text;
        EXPECT_EQ(base64_DecodedLength(c.text), int(c.bytes.size())) << c.text;
    }
}

TEST(Base64, DecodeStopsAtPaddingOrForeignCharacter)
{
    struct Case {
        const char* text;
        std::string bytes;
        int decodedLength;
    };
    // Each character carries 6 bits, so one alone can't fill a byte and two give one byte. In
    // "TW!Fu" decoding ends at the "!", and the two characters before it yield just "M".
    const Case cases[] = {
        {"TQ", "M", 1},  // a final group without padding
        {"T", "", 0},  // a single character gives no byte
        {"TWFuT", "Man", 3}, {"TQ==TWFu", "M", 1},  // decoding ends at the first "="
        {"====", "", 0},     {"TWFu====", "Man", 3}, {"TW!Fu", "M", 1},
    };
    for (const Case& c : cases) {
        std::string out(8, 'x');
        base64_decode(c.text, out.size(), out.data(), false);
        EXPECT_EQ(out.substr(0, c.bytes.size()), c.bytes) << c.text;
        // With the last argument false no terminator is added, so the marker after the decoded
        // bytes survives.
        EXPECT_EQ(out[c.bytes.size()], 'x') << c.text;
        EXPECT_EQ(base64_DecodedLength(c.text), c.decodedLength) << c.text;
    }
}

TEST(Base64, DecodeWritesAtMostOutSizeBytes)
{
    char out[8];
    memset(out, 'x', sizeof(out));
    // The text holds the six bytes of "foobar", but only four fit. They fill the given size
    // completely, so the terminator asked for is left out.
    base64_decode("Zm9vYmFy", 4, out, true);
    EXPECT_EQ(std::string(out, 8), "foobxxxx");
    // No room for the terminator before the buffer's last byte.
    memset(out, 'x', sizeof(out));
    base64_decode("TQ==", 2, out, true);
    EXPECT_EQ(std::string(out, 3), "Mxx");
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // Each started group of 3 bytes takes 4 characters: 256 bytes make 86 groups, so 344
    // characters and a terminator.
    std::vector<char> text(4 * ((bytes.size() + 2) / 3) + 1);
    base64_encode(bytes.data(), int(bytes.size()), text.data(), text.size());
    ASSERT_EQ(base64_DecodedLength(text.data()), 256);
    std::string decoded(256, '\0');
    // The output has room for exactly the 256 bytes, and no terminator is asked for.
    base64_decode(text.data(), decoded.size(), decoded.data(), false);
    EXPECT_EQ(decoded, bytes);
}

}  // namespace
