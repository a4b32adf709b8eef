// The byte operations of a buffer that file streams use: grow buffers grow to
// fit, fixed buffers stop at their end, wrap buffers go on at their start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"

namespace {

// Takes the whole size, not just the used bytes, so zero-filled gaps show up in the comparison.
std::string Contents(const IBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data), size_t(buffer.size));
}

TEST(BufferStandard, AlignmentsAreRoundedToPowersOfTwo)
{
    // Zero becomes 1, 3 goes up to the next power of two, and 1024 is the ceiling. The
    // buffer_create builtin is stricter: it refuses 0 and 2048 instead of adjusting them.
    const int32_t cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {1024, 1024}, {5000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(Buffer_RoundAlignment(c[0]), c[1]) << c[0];
    Buffer_Standard aligned(10, BUFFER_GROW, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.data) % 64, 0u);
}

TEST(BufferStandard, AGrowBufferGrowsToExactlyTheEndWrittenAndZeroFillsGaps)
{
    Buffer_Standard buffer;
    EXPECT_EQ(buffer.WriteBytes("ab", 1, 2), 2);
    EXPECT_EQ(buffer.size, 2);
    // The write starts past the end, at 5, so the size becomes 5 + 1 = 6 and bytes 2 to 4 are
    // zeroed. Typed writes double the size instead.
    buffer.Seek(BUFFER_SEEK_START, 5);
    EXPECT_EQ(buffer.WriteBytes("z", 1, 1), 1);
    EXPECT_EQ(Contents(buffer), std::string("ab\0\0\0z", 6));
    EXPECT_EQ(buffer.usedSize, 6);
    EXPECT_EQ(buffer.cursor, 6);
    buffer.Seek(BUFFER_SEEK_START, 1);
    char out[8] = {};
    EXPECT_EQ(buffer.ReadBytes(out, 1, 8), 5) << "reads stop at the end";
    EXPECT_EQ(buffer.ReadBytes(out, 1, 1), 0);
}

TEST(BufferStandard, AGrowBufferOfAlignedMemoryKeepsItsContentWhenItGrows)
{
    Buffer_Standard buffer(4, BUFFER_GROW, 16);
    buffer.WriteBytes("1234", 1, 4);
    buffer.WriteBytes("5678", 1, 4);
    EXPECT_EQ(Contents(buffer), "12345678");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 16, 0u);
}

TEST(BufferStandard, AFixedBufferTakesWhatFitsAndNothingAtItsEnd)
{
    Buffer_Standard buffer(4, BUFFER_FIXED, 1);
    buffer.Seek(BUFFER_SEEK_START, 2);
    // Two of three bytes fit and the rest is dropped. The returned count is what tells the caller,
    // so it has to be compared with the count asked for.
    EXPECT_EQ(buffer.WriteBytes("xyz", 1, 3), 2);
    EXPECT_EQ(buffer.WriteBytes("w", 1, 1), 0);
    EXPECT_EQ(Contents(buffer), std::string("\0\0xy", 4));
    EXPECT_EQ(buffer.usedSize, 4);
}

TEST(BufferStandard, AWrapBufferGoesOnAtItsStart)
{
    Buffer_Standard buffer(4, BUFFER_WRAP, 1);
    buffer.Seek(BUFFER_SEEK_START, 3);
    // The letter a goes to offset 3, then b and c to 0 and 1; byte 2 is not reached and stays
    // zero.
    EXPECT_EQ(buffer.WriteBytes("abc", 1, 3), 3);
    EXPECT_EQ(Contents(buffer), std::string("bc\0a", 4));
    buffer.Seek(BUFFER_SEEK_START, 3);
    char out[3] = {};
    EXPECT_EQ(buffer.ReadBytes(out, 1, 3), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(BufferStandard, SeeksFromEachBase)
{
    Buffer_Standard buffer(10, BUFFER_GROW, 1);
    EXPECT_EQ(buffer.Seek(BUFFER_SEEK_START, -5), 0);
    // Offsets from the end count backwards: 10 - 3 = 7, and 10 - 30 stops at 0. Going forward, a
    // grow buffer has no such stop.
    EXPECT_EQ(buffer.Seek(BUFFER_SEEK_END, 3), 7);
    EXPECT_EQ(buffer.Seek(BUFFER_SEEK_END, 30), 0);
    EXPECT_EQ(buffer.Seek(BUFFER_SEEK_RELATIVE, -1), 0);
    EXPECT_EQ(buffer.Seek(BUFFER_SEEK_RELATIVE, 25), 25) << "past the end of a grow buffer";
    EXPECT_EQ(buffer.Seek(7, 3), 25) << "an unknown base changes nothing";
    Buffer_Standard wrap(10, BUFFER_WRAP, 4);
    EXPECT_EQ(wrap.Seek(BUFFER_SEEK_RELATIVE, -1), 9);
    EXPECT_EQ(wrap.wrapPhase, 2);
}

TEST(BufferStandard, AResizeKeepsTheSmallerPartAndResetsACursorOutside)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    buffer.WriteBytes("abcdef", 1, 6);
    // The cursor stood at 6, outside the new size of 3. Growing again to 5 gives zeros, not the
    // old "de".
    EXPECT_EQ(buffer.Resize(3), 3);
    EXPECT_EQ(Contents(buffer), "abc");
    EXPECT_EQ(buffer.cursor, 0);
    buffer.Resize(5);
    EXPECT_EQ(Contents(buffer), std::string("abc\0\0", 5));
}

}  // namespace
