/*
 * Checks a growable byte stream whose reads, writes and seeks share one position, then the zlib
 * decompression built on it. Values are written, the position is moved back, and the same values
 * are read in the same order; hex text serves as a view of the bytes before the position. The
 * position may lie outside the block, so many checks concern what happens at the edges. The
 * fixture owns one stream for each test, and text or streams handed back by the calls are released
 * by the caller.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Files/IO/Files/MemoryStream.h"
#include "Platform/MemoryManager.h"

namespace {

// Gives each test an empty stream of capacity 0, so that its first write decides the capacity
// exactly.
class MemoryStreamTest : public testing::Test {
protected:
    void SetUp() override { MemoryStream_Init(&stream, 0); }
    void TearDown() override { MemoryStream_Free(&stream); }

    // The text is allocated for the caller, so it is copied and freed here. A null result becomes
    // "(null)", which keeps it apart from an empty string.
    std::string Hex()
    {
        char* text;
        MemoryStream_ToHex(&stream, &text);
        std::string result = text ? text : "(null)";
        MemoryManager_Free(text);
        return result;
    }

    // Reads at the current position and moves it, so the order of calls matters.
    std::string ReadString()
    {
        char* text;
        MemoryStream_ReadString(&stream, &text);
        std::string result = text ? text : "(null)";
        MemoryManager_Free(text);
        return result;
    }

    MemoryStream stream;
};

// compress takes the size of the buffer and returns the bytes used in the same variable, hence the
// worst-case bound first and the trim after. EXPECT is used because ASSERT cannot leave a function
// that returns a value.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(size);
    return out;
}

// Big enough to span several 16 KiB input and output chunks.
std::vector<uint8_t> Payload()
{
    std::vector<uint8_t> bytes(100000);
    uint32_t x = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Each seventh byte comes from the generator and the rest count upwards, so the data
        // compresses but not to almost nothing.
        bytes[i] = uint8_t(i % 7 == 0 ? x >> 24 : i);
    }
    return bytes;
}

TEST_F(MemoryStreamTest, IntegersAreLittleEndianInHex)
{
    MemoryStream_WriteInt32(&stream, 1);
    EXPECT_EQ(Hex(), "01000000");
    MemoryStream_WriteInt64(&stream, 0x0102030405060708);
    EXPECT_EQ(Hex(), "010000000807060504030201");
    // 1.0 is 0x3FF0000000000000 as a double, so with the low byte first the text ends in F03F.
    MemoryStream_WriteReal(&stream, 1.0);
    EXPECT_EQ(Hex(), "010000000807060504030201000000000000F03F");
}

TEST_F(MemoryStreamTest, ValuesReadBackInOrder)
{
    MemoryStream_WriteInt32(&stream, INT32_MIN);
    MemoryStream_WriteInt64(&stream, -2);
    MemoryStream_WriteReal(&stream, -0.125);
    MemoryStream_WriteString(&stream, "hello");
    // An empty string and a null one both read back as null, yet each takes its place in the
    // stream: the 42 after them is still found.
    MemoryStream_WriteString(&stream, "");
    MemoryStream_WriteString(&stream, nullptr);
    MemoryStream_WriteInt32(&stream, 42);
    EXPECT_EQ(MemoryStream_Seek(&stream, 0, 0), 0);
    EXPECT_EQ(MemoryStream_ReadInt32(&stream), INT32_MIN);
    EXPECT_EQ(MemoryStream_ReadInt64(&stream), -2);
    // -0.125 is exact in binary, so plain equality holds.
    EXPECT_EQ(MemoryStream_ReadReal(&stream), -0.125);
    EXPECT_EQ(ReadString(), "hello");
    EXPECT_EQ(ReadString(), "(null)");
    EXPECT_EQ(ReadString(), "(null)");
    EXPECT_EQ(MemoryStream_ReadInt32(&stream), 42);
}

TEST_F(MemoryStreamTest, WritesGrowToTwiceTheCapacityOrWhatIsNeeded)
{
    struct Step {
        int length;
        int64_t capacity;
    };
    // The new capacity is the larger of twice the old and what is needed: 3 from nothing, then 5
    // bytes need more than 3 and get 6, 15 bytes exceed 12 and get 15, and the 16th byte doubles
    // that to 30.
    const Step steps[] = {{3, 3}, {2, 6}, {10, 15}, {1, 30}};
    const char bytes[16] = "abcdefghijklmno";
    int64_t written = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(MemoryStream_Write(&stream, bytes, s.length), s.length);
        written += s.length;
        EXPECT_EQ(stream.capacity, s.capacity) << s.length;
        EXPECT_EQ(stream.position, written);
    }
    EXPECT_EQ(MemoryStream_Write(&stream, nullptr, 4), 0);
    EXPECT_EQ(MemoryStream_Write(&stream, bytes, 0), 0);
    EXPECT_EQ(MemoryStream_Write(&stream, bytes, -1), 0);
    EXPECT_EQ(stream.position, written);
}

TEST_F(MemoryStreamTest, SeekOrigins)
{
    MemoryStream_Write(&stream, "0123456789", 10);
    struct Case {
        int offset;
        int origin;
        int position;
    };
    // Each case starts where the one before ended. Origin 0 counts from the start, 1 from the
    // position (3 + 2 = 5) and 2 from the end (10 - 4 = 6); the unknown origin 7 leaves the
    // position at 6.
    const Case cases[] = {{3, 0, 3}, {2, 1, 5}, {-4, 2, 6}, {1, 7, 6}, {-2, 1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(MemoryStream_Seek(&stream, c.offset, c.origin), c.position) << c.offset << "," << c.origin;
    EXPECT_EQ(MemoryStream_GetSize(&stream), 10);
}

TEST_F(MemoryStreamTest, FromHexDecodesLeadingPairs)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // Decoding stops at the first pair that is not two hex digits, so "0aF" loses its odd digit
    // and "00zz11" yields one byte, not two.
    const Case cases[] = {
        {"0aFF", {0x0A, 0xFF}}, {"0aF", {0x0A}}, {"xy", {}}, {"00zz11", {0x00}}, {"7f80", {0x7F, 0x80}},
    };
    for (const Case& c : cases) {
        // Old contents that the decoded bytes must replace entirely.
        MemoryStream_Write(&stream, "previous", 8);
        MemoryStream_FromHex(&stream, c.text);
        EXPECT_EQ(stream.position, 0) << c.text;
        ASSERT_EQ(MemoryStream_GetSize(&stream), int(c.bytes.size())) << c.text;
        for (uint8_t expected : c.bytes) {
            uint8_t byte = 0;
            EXPECT_EQ(MemoryStream_Read(&stream, &byte, 1), 1);
            EXPECT_EQ(byte, expected) << c.text;
        }
        // Nothing is left after the decoded bytes, so a read gives 0 and no part of "previous".
        EXPECT_EQ(MemoryStream_ReadInt32(&stream), 0);
    }
}

TEST_F(MemoryStreamTest, FromEmptyHexLeavesTheStream)
{
    MemoryStream_Write(&stream, "abc", 3);
    // Empty text changes neither data nor position, unlike "xy" above, which has no valid pair and
    // empties the stream.
    MemoryStream_FromHex(&stream, "");
    EXPECT_EQ(stream.position, 3);
    EXPECT_EQ(Hex(), "616263");
}

TEST_F(MemoryStreamTest, HexRoundTripsEveryByteValue)
{
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = uint8_t(i);
    MemoryStream_Write(&stream, bytes.data(), 256);
    const std::string hex = Hex();
    EXPECT_EQ(hex.substr(0, 6), "000102");
    EXPECT_EQ(hex.substr(hex.size() - 4), "FEFF");
    MemoryStream_FromHex(&stream, hex.c_str());
    std::vector<uint8_t> back(256);
    EXPECT_EQ(MemoryStream_Read(&stream, back.data(), 256), 256);
    EXPECT_EQ(back, bytes);
}

TEST_F(MemoryStreamTest, HexCoversOnlyBytesBeforeThePositionAndInsideTheBlock)
{
    EXPECT_EQ(Hex(), "(null)");
    MemoryStream_Write(&stream, "\x01\x02", 2);
    MemoryStream_Seek(&stream, 1, 0);
    EXPECT_EQ(Hex(), "01");
    // Seeking beyond the block is allowed; the text then stops at the end of the block.
    MemoryStream_Seek(&stream, 1000, 0);
    EXPECT_EQ(Hex(), "0102");
}

TEST_F(MemoryStreamTest, ReadsNeverPassTheCapacity)
{
    MemoryStream_Write(&stream, "\x01\x02\x03\x04\x05\x06", 6);
    // At the end: 0 and the position stays.
    EXPECT_EQ(MemoryStream_ReadInt32(&stream), 0);
    EXPECT_EQ(MemoryStream_ReadInt64(&stream), 0);
    EXPECT_EQ(MemoryStream_ReadReal(&stream), 0.0);
    EXPECT_EQ(stream.position, 6);
    // Cut short: the bytes that remain, and the position stops at the end.
    MemoryStream_Seek(&stream, 4, 0);
    // Bytes 05 06 are left, and the missing high bytes count as zero, which gives 0x0605 in
    // little-endian order.
    EXPECT_EQ(MemoryStream_ReadInt32(&stream), 0x0605);
    EXPECT_EQ(stream.position, 6);
    MemoryStream_Seek(&stream, 2, 0);
    EXPECT_EQ(MemoryStream_ReadInt64(&stream), 0x06050403);
    // Outside the block on either side nothing is read.
    uint8_t bytes[8] = {};
    // Before the block, exactly at its end, and far beyond it.
    for (int position : {-3, 6, 100}) {
        MemoryStream_Seek(&stream, position, 0);
        EXPECT_EQ(MemoryStream_ReadInt32(&stream), 0) << position;
        EXPECT_EQ(MemoryStream_Read(&stream, bytes, 8), 0) << position;
        EXPECT_EQ(ReadString(), "(null)") << position;
        EXPECT_EQ(stream.position, position);
    }
    MemoryStream_Seek(&stream, 3, 0);
    EXPECT_EQ(MemoryStream_Read(&stream, bytes, 8), 3);
    EXPECT_EQ(memcmp(bytes, "\x04\x05\x06", 3), 0);
    EXPECT_EQ(MemoryStream_Read(&stream, nullptr, 8), 0);
}

TEST_F(MemoryStreamTest, WritesBeforeTheBlockAreRefused)
{
    MemoryStream_Write(&stream, "abcd", 4);
    MemoryStream_Seek(&stream, -2, 0);
    EXPECT_EQ(MemoryStream_Write(&stream, "xy", 2), 0);
    MemoryStream_WriteInt32(&stream, 7);
    MemoryStream_WriteString(&stream, "z");
    MemoryStream_Seek(&stream, 4, 0);
    EXPECT_EQ(Hex(), "61626364");
}

TEST_F(MemoryStreamTest, WritingPastTheEndZeroFillsTheGap)
{
    MemoryStream_Write(&stream, "a", 1);
    MemoryStream_Seek(&stream, 3, 0);
    MemoryStream_Write(&stream, "b", 1);
    // Positions 1 and 2 were skipped and read as 00 between 61 and 62.
    EXPECT_EQ(Hex(), "61000062");
}

TEST_F(MemoryStreamTest, CorruptStringLengthsAreBounded)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
        int64_t position;
    };
    // In the first case the length word claims 2147483647 bytes but only 3 follow, so the string
    // is cut to "abc" and the position ends at 7. A negative length uses up only its own 4 bytes.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'}, "abc", 7},  // length far beyond the data
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, "(null)", 4},  // negative length
        {{0x02, 0x00}, "", 2},  // the length word itself cut short
        {{0x03, 0x00, 0x00, 0x00, 'x', 'y', 'z', 'w'}, "xyz", 7},
    };
    for (const Case& c : cases) {
        // Starting from capacity 0 makes the block exactly as long as the case's bytes; a larger
        // block would offer extra bytes to the string read.
        MemoryStream_Free(&stream);
        MemoryStream_Init(&stream, 0);
        MemoryStream_Write(&stream, c.bytes.data(), int(c.bytes.size()));
        MemoryStream_Seek(&stream, 0, 0);
        EXPECT_EQ(ReadString(), c.text);
        EXPECT_EQ(stream.position, c.position) << c.text;
    }
}

TEST_F(MemoryStreamTest, ForeignDataIsCopiedBeforeItGrowsAndNeverFreed)
{
    uint8_t outside[4] = {1, 2, 3, 4};
    // The first field marks the data as foreign and the last points to it.
    MemoryStream view{1, 4, 4, outside};
    // Four more bytes do not fit, so the stream moves to a block of its own and clears the foreign
    // mark; from then on MemoryStream_Free has something to release.
    MemoryStream_WriteInt32(&view, -1);
    EXPECT_EQ(view.foreign, 0);
    EXPECT_NE(view.data, outside);
    EXPECT_EQ(view.capacity, 8);
    EXPECT_EQ(memcmp(view.data, "\x01\x02\x03\x04\xFF\xFF\xFF\xFF", 8), 0);
    EXPECT_EQ(memcmp(outside, "\x01\x02\x03\x04", 4), 0);
    MemoryStream_Free(&view);

    MemoryStream borrowed{1, 4, 0, outside};
    MemoryStream_FromHex(&borrowed, "AB");
    EXPECT_EQ(borrowed.foreign, 0);
    // The decoded 0xAB went into the stream's own block and not into the borrowed array.
    EXPECT_EQ(outside[0], 1);
    MemoryStream_Free(&borrowed);

    MemoryStream kept{1, 4, 0, outside};
    // The array is on the stack, so freeing must leave it alone; the pointer stays as it was.
    MemoryStream_Free(&kept);
    EXPECT_EQ(kept.data, outside);
}

TEST(MemoryStream, InitNegativeCapacityGivesAnEmptyStream)
{
    // Left uninitialised on purpose of the check: MemoryStream_Init may not rely on earlier field
    // values.
    MemoryStream stream;
    MemoryStream_Init(&stream, -5);
    EXPECT_EQ(stream.capacity, 0);
    EXPECT_EQ(stream.data, nullptr);
    MemoryStream_Init(&stream, 16);
    EXPECT_EQ(stream.capacity, 16);
    // The 0 comes from the block itself, as the position moving to 8 shows; at the end of a stream
    // it would have stayed.
    EXPECT_EQ(MemoryStream_ReadInt64(&stream), 0);
    EXPECT_EQ(stream.position, 8);
    MemoryStream_Free(&stream);
    EXPECT_EQ(stream.data, nullptr);
    EXPECT_EQ(stream.capacity, 0);
}

// Holds the decompressed stream as well, so that it is released even when a check ends the test
// early.
class ZDecompressTest : public MemoryStreamTest {
protected:
    void TearDown() override
    {
        if (result) {
            // The result owns a data block and is itself an allocated block, so the data goes
            // first, while its pointer can still be read.
            MemoryStream_Free(result);
            MemoryManager_Free(result);
        }
        MemoryStreamTest::TearDown();
    }

    void ExpectResult(const std::vector<uint8_t>& bytes)
    {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->position, 0);
        // The capacity may exceed the payload, so only the payload's bytes are compared.
        ASSERT_GE(result->capacity, int64_t(bytes.size()));
        EXPECT_EQ(memcmp(result->data, bytes.data(), bytes.size()), 0);
    }

    MemoryStream* result = nullptr;
};

TEST_F(ZDecompressTest, LengthPrefixedBlock)
{
    const std::vector<uint8_t> payload = Payload();
    const std::vector<uint8_t> packed = Compress(payload);
    // Guards the test data: the packed bytes must not fit in a single 16 KiB input chunk.
    ASSERT_GT(packed.size(), 16384u);
    // The 5 in front and the 42 behind show that decompression starts at the position and consumes
    // exactly the length word and the bytes it counts.
    MemoryStream_WriteInt32(&stream, 5);
    MemoryStream_WriteInt32(&stream, int32_t(packed.size()));
    MemoryStream_Write(&stream, packed.data(), int(packed.size()));
    MemoryStream_WriteInt32(&stream, 42);
    MemoryStream_Seek(&stream, 4, 0);
    result = ZDecompressStream(&stream);
    ExpectResult(payload);
    EXPECT_EQ(MemoryStream_ReadInt32(&stream), 42);
}

TEST_F(ZDecompressTest, ZeroLengthTakesTheWholeStream)
{
    const std::vector<uint8_t> payload = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<uint8_t> packed = Compress(payload);
    MemoryStream_Write(&stream, packed.data(), int(packed.size()));
    // At the end no length word can be read: the length counts as 0.
    result = ZDecompressStream(&stream);
    ExpectResult(payload);
    EXPECT_EQ(stream.position, stream.capacity);
}

TEST_F(ZDecompressTest, EmptyPayload)
{
    // Even an empty payload packs to a header and a checksum, so the length word is not 0; the
    // result is a stream of capacity 0, not the null that means failure.
    const std::vector<uint8_t> packed = Compress({});
    MemoryStream_WriteInt32(&stream, int32_t(packed.size()));
    MemoryStream_Write(&stream, packed.data(), int(packed.size()));
    MemoryStream_Seek(&stream, 0, 0);
    result = ZDecompressStream(&stream);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->capacity, 0);
}

TEST_F(ZDecompressTest, BadInputGivesNull)
{
    const std::vector<uint8_t> packed = Compress(Payload());
    std::vector<uint8_t> flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    // The zlib header takes two bytes, so this hits the first byte of the compressed data.
    flipped[2] ^= 0xFF;
    const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    struct Case {
        const char* name;
        uint32_t length;
        std::vector<uint8_t> bytes;
    };
    // The length is stored as a signed word, so 0xFFFFFFF0 arrives as -16.
    const Case cases[] = {
        {"corrupt", uint32_t(flipped.size()), flipped},
        {"truncated", uint32_t(truncated.size()), truncated},
        {"length beyond the data", uint32_t(packed.size() + 1), packed},
        {"huge length", 0xFFFFFFF0u, packed},
        {"not zlib", 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A separate stream for each case keeps the fixture's own one empty for the last check.
        MemoryStream source;
        MemoryStream_Init(&source, 0);
        MemoryStream_WriteInt32(&source, int32_t(c.length));
        MemoryStream_Write(&source, c.bytes.data(), int(c.bytes.size()));
        MemoryStream_Seek(&source, 0, 0);
        EXPECT_EQ(ZDecompressStream(&source), nullptr) << c.name;
        MemoryStream_Free(&source);
    }
    EXPECT_EQ(ZDecompressStream(&stream), nullptr) << "empty stream";
}

}  // namespace
