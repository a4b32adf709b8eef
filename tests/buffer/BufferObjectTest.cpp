// The buffer object: aligned typed access, what each kind does at its end,
// the wrap phase, fills and copies, digests, base64 and zlib streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"
#include "Platform/MemoryManager.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// A negative count means everything from the offset to the buffer's size, which can be more than
// its usedSize. The explicit length keeps zero bytes in the string. Nothing checks the range, so
// from plus count must lie inside the size.
std::string Bytes(const IBuffer& buffer, int32_t from = 0, int32_t count = -1)
{
    if (count < 0)
        count = buffer.size - from;
    return std::string(reinterpret_cast<const char*>(buffer.data + from), size_t(count));
}

// The value inside a temporary, alive to the end of the call.
const RValue* Ptr(const Val& value)
{
    return &value.v;
}

// The code that Read returns is dropped here; a test that needs it calls Read itself.
Val ReadBack(IBuffer& buffer, int32_t type)
{
    Val out;
    buffer.Read(type, &out.v);
    return out;
}

class BufferObject : public DsTest { };

TEST_F(BufferObject, ValuesAreAlignedAndAGrowBufferDoublesToFit)
{
    // The byte leaves the cursor at 1. Alignment 4 moves the next value up to offset 4, with zeros
    // in 1 to 3, and it ends at 8, so this buffer has no need to grow.
    Buffer_Standard aligned(8, BUFFER_GROW, 4);
    EXPECT_EQ(aligned.Write(BUFFER_U8, Ptr(Real(7))), 0);
    EXPECT_EQ(aligned.Write(BUFFER_S32, Ptr(Real(-2))), 0);
    EXPECT_EQ(Bytes(aligned), std::string("\x07\0\0\0\xFE\xFF\xFF\xFF", 8));
    EXPECT_EQ(aligned.cursor, 8);

    // Doubling zero would stay zero, so an empty buffer needs a starting size: one byte takes it
    // to 4.
    Buffer_Standard empty(0, BUFFER_GROW, 1);
    EXPECT_EQ(empty.Write(BUFFER_U8, Ptr(Real(1))), 0);
    EXPECT_EQ(empty.size, 4);
    // Fifteen letters and the closing zero make 16 bytes. One doubling, from 10 to 20, holds them;
    // the used size counts the zero but not the four spare bytes.
    Buffer_Standard ten(10, BUFFER_GROW, 1);
    EXPECT_EQ(ten.Write(BUFFER_STRING, Ptr(Str("fifteen letters"))), 0);
    EXPECT_EQ(ten.size, 20);
    EXPECT_EQ(ten.usedSize, 16);
}

TEST_F(BufferObject, AFullFixedBufferRefusesTheWholeValue)
{
    Buffer_Standard fixed(10, BUFFER_FIXED, 1);
    // Four bytes from offset 8 would end at 12, past 10. Even the two that would fit stay
    // unwritten, unlike WriteBytes, which stores what it can.
    fixed.Seek(BUFFER_SEEK_START, 8);
    EXPECT_EQ(fixed.Write(BUFFER_S32, Ptr(Real(-1))), BUFFER_FULL);
    EXPECT_EQ(Bytes(fixed), std::string(10, '\0'));
    EXPECT_EQ(fixed.usedSize, 0);
    EXPECT_EQ(fixed.Write(99, Ptr(Real(1))), BUFFER_BAD_TYPE);

    Val past = ReadBack(fixed, BUFFER_S32);
    EXPECT_EQ(Number(past), -3.0) << "reads past the end give the real -3";
    // BUFFER_U8 is a valid type, yet the code is BUFFER_BAD_TYPE: a read at the end gives it too,
    // so on a read it does not prove that the type was wrong.
    fixed.Seek(BUFFER_SEEK_START, 10);
    EXPECT_EQ(fixed.Read(BUFFER_U8, &past.v), BUFFER_BAD_TYPE);
    EXPECT_EQ(Number(past), -3.0);
}

TEST_F(BufferObject, AWrapBufferKeepsAlignmentAcrossItsEndThroughThePhase)
{
    // The third value starts at 8 and ends in bytes 0 and 1. Since 10 is not a multiple of 4, the
    // second lap is shifted: the phase is 10 mod 4 = 2, and alignment is judged on cursor plus
    // phase. Without it the next write would skip from 2 to 4.
    Buffer_Standard wrap(10, BUFFER_WRAP, 4);
    for (int32_t value : {0x11111111, 0x22222222, 0x33333333})
        ASSERT_EQ(wrap.Write(BUFFER_S32, Ptr(Real(value))), 0);
    EXPECT_EQ(Bytes(wrap), "\x33\x33\x11\x11\x22\x22\x22\x22\x33\x33");
    EXPECT_EQ(wrap.wrapPhase, 2);
    EXPECT_EQ(wrap.cursor, 2);
    wrap.Write(BUFFER_U8, Ptr(Real(0xAA)));
    EXPECT_EQ(wrap.cursor, 3) << "cursor 2 + phase 2 is already aligned";

    // Going backwards shifts the phase too: 9 + 2 = 11 is one below a multiple of 4, just as -1
    // is.
    Buffer_Standard seek(10, BUFFER_WRAP, 4);
    EXPECT_EQ(seek.Seek(BUFFER_SEEK_RELATIVE, -1), 9);
    EXPECT_EQ(seek.wrapPhase, 2);
}

TEST_F(BufferObject, ReadsGiveEachTypeItsKind)
{
    Buffer_Standard buffer(8, BUFFER_FIXED, 1);
    // The same four 0xFF bytes are 4294967295 unsigned, too large for an int32 and so held as an
    // int64, and -1 signed.
    memset(buffer.data, 0xFF, 8);
    Val u32 = ReadBack(buffer, BUFFER_U32);
    EXPECT_EQ(u32.Kind(), VALUE_INT64);
    EXPECT_EQ(u32.v.v64, 4294967295);
    buffer.Seek(BUFFER_SEEK_START, 0);
    Val s32 = ReadBack(buffer, BUFFER_S32);
    EXPECT_EQ(s32.Kind(), VALUE_INT32);
    EXPECT_EQ(s32.v.v32, -1);

    Buffer_Standard text(4, BUFFER_FIXED, 1);
    memcpy(text.data, "abcd", 4);
    Val rest = ReadBack(text, BUFFER_STRING);
    EXPECT_EQ(Text(rest), "abcd");
    EXPECT_EQ(text.cursor, 5) << "one past the end when there is no zero byte";
}

TEST_F(BufferObject, HalfFloatsRoundAndSaturate)
{
    // The largest finite half is 65504. The next step would be 65536, so 65519, just under the
    // midpoint 65520, still rounds down, while 70000 becomes infinity. At the small end 2^-24 is
    // the last value above zero and 1e-30 is lost. Zero and NaN keep their sign.
    const struct {
        double value;
        uint16_t half;
    } cases[] = {{70000, 0x7C00},
                 {1e-30, 0x0000},
                 {-0.0, 0x8000},
                 {65504, 0x7BFF},
                 {65519, 0x7BFF},
                 {1.0, 0x3C00},
                 {-2.5, 0xC100},
                 {std::ldexp(1.0, -24), 0x0001},
                 {INFINITY, 0x7C00},
                 {std::numeric_limits<double>::quiet_NaN(), 0x7E00},
                 {-std::numeric_limits<double>::quiet_NaN(), 0xFE00}};
    for (const auto& c : cases) {
        EXPECT_EQ(Half_FromReal(c.value), c.half) << c.value;
        // Comparing bit patterns tells -0.0 from 0.0, which are equal as floats. NaN and positive
        // infinity are checked in one direction only.
        if (!std::isnan(c.value) && c.half != 0x7C00) {
            EXPECT_EQ(Half_FromReal(Half_ToFloat(c.half)), c.half) << "round trip of " << c.half;
        }
    }
    EXPECT_EQ(Half_ToFloat(0x0001), float(std::ldexp(1.0, -24)));
}

TEST_F(BufferObject, AFillWritesWholeValuesOnlyAndNeverGrows)
{
    Buffer_Standard buffer(10, BUFFER_GROW, 1);
    memset(buffer.data, 0xEE, 10);
    // Values go in at 0 and 4. A third would need bytes 8 to 11 of a buffer of 10, so the last two
    // bytes keep their 0xEE.
    buffer.Fill(0, 10, BUFFER_U32, Ptr(Real(0x01020304)), -1, true);
    EXPECT_EQ(Bytes(buffer), std::string("\x04\x03\x02\x01\x04\x03\x02\x01\xEE\xEE", 10));
    EXPECT_EQ(buffer.usedSize, 8);
    EXPECT_EQ(buffer.size, 10);

    Buffer_Standard strided(8, BUFFER_FIXED, 1);
    memset(strided.data, 0xEE, 8);
    // Size -1 reaches to the end of the buffer, and the stride counts from one value's start to
    // the next. Byte 0 lies before the offset and is not touched.
    strided.Fill(1, -1, BUFFER_U8, Ptr(Real(9)), 3, true);
    EXPECT_EQ(Bytes(strided), std::string("\xEE\x09\0\0\x09\0\0\x09", 8)) << "values at 1, 4 and 7, gaps zeroed";
}

TEST_F(BufferObject, CopiesClampToTheDestinationAndWrapWhereAllowed)
{
    Buffer_Standard source(6, BUFFER_FIXED, 1);
    memcpy(source.data, "abcdef", 6);
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    source.CopyTo(0, -1, &fixed, 2);
    EXPECT_EQ(Bytes(fixed), std::string("\0\0ab", 4));
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    // The bytes "bcdef" start at offset 3 and go round: b lands at 3, c, d and e at 0 to 2, and f
    // then overwrites b.
    source.CopyTo(1, 5, &wrap, 3);
    EXPECT_EQ(Bytes(wrap), "cdef");
    Buffer_Standard grow(0, BUFFER_GROW, 1);
    // The 100 bytes asked for shrink to the two that exist from offset 4. The destination grows to
    // 3 + 2 = 5, not to 103.
    source.CopyTo(4, 100, &grow, 3);
    EXPECT_EQ(Bytes(grow), std::string("\0\0\0ef", 5));
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&fixed, source.data, 6, 0, 2, 4, false, false, false), -1)
        << "an offset at the end of a fixed buffer";
    // Source and target overlap. A plain forward byte copy would read bytes it had just written
    // and give "ababab".
    source.CopyTo(0, 6, &source, 2);
    EXPECT_EQ(Bytes(source), "ababcd");
}

TEST_F(BufferObject, ResizesThatWouldBreakTheBufferAreRefused)
{
    Buffer_Standard wrap(8, BUFFER_WRAP, 1);
    wrap.usedSize = 8;
    EXPECT_EQ(wrap.Resize(0), 8);
    EXPECT_EQ(wrap.size, 8);
    EXPECT_EQ(wrap.Resize(-5), 8);
    Buffer_Standard grow(8, BUFFER_GROW, 1);
    // The seek moves the cursor but writes nothing. The result 0 agrees with the used size rather
    // than with the new size of 4.
    grow.Seek(BUFFER_SEEK_START, 6);
    EXPECT_EQ(grow.Resize(4), 0) << "a cursor past the new end goes back to 0";
    EXPECT_EQ(grow.cursor, 0);
}

TEST_F(BufferObject, DigestsOfAbcAndOfNothing)
{
    Buffer_Standard abc(3, BUFFER_FIXED, 1);
    memcpy(abc.data, "abc", 3);
    Val md5, sha1, crc;
    abc.MD5(&md5.v, 0, -1);
    abc.SHA1(&sha1.v, 0, -1);
    abc.CRC32(&crc.v, 0, -1);
    EXPECT_EQ(Text(md5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The usual CRC-32 of "abc" is 891568578, and 4294967295 - 891568578 = 3403398717: the final
    // inversion is not applied. For the same reason no input at all gives 4294967295 below.
    EXPECT_EQ(Number(crc), 3403398717.0);
    // A size of 0 is an empty range, not the rest of the buffer; that is what -1 asks for.
    abc.MD5(&md5.v, 1, 0);
    EXPECT_EQ(Text(md5), "d41d8cd98f00b204e9800998ecf8427e");

    Buffer_Standard wrap(3, BUFFER_WRAP, 1);
    memcpy(wrap.data, "cab", 3);
    wrap.MD5(&md5.v, 1, 3);
    EXPECT_EQ(Text(md5), "900150983cd24fb0d6963f7d28e17f72") << "the range runs on from the start";

    Buffer_Standard empty(0, BUFFER_GROW, 1);
    // On a buffer of size 0 MD5 leaves the result as it was, while CRC32 still sets one.
    Val untouched = Str("kept");
    empty.MD5(&untouched.v, 0, -1);
    EXPECT_EQ(Text(untouched), "kept");
    empty.CRC32(&crc.v, 0, -1);
    EXPECT_EQ(Number(crc), 4294967295.0);
}

TEST_F(BufferObject, Base64CoversTheUsedBytes)
{
    Buffer_Standard buffer(16, BUFFER_FIXED, 1);
    // Five of the 16 bytes are used, and -1 stops there: 8 characters come out, where all 16 bytes
    // would give 24.
    buffer.WriteBytes("hello", 1, 5);
    Val text;
    buffer.Base64Encode(&text.v, 0, -1);
    EXPECT_EQ(Text(text), "aGVsbG8=");
    Buffer_Standard decoded;
    decoded.InitEmpty();
    EXPECT_TRUE(decoded.Base64Decode("aGVsbG8=", 0, -1));
    EXPECT_EQ(Bytes(decoded), "hello");
    EXPECT_FALSE(decoded.Base64Decode("", 0, -1));
}

TEST_F(BufferObject, AStreamThatIsNotZlibOrIsTooLargeFailsWhole)
{
    Buffer_Standard plain(0, BUFFER_GROW, 1);
    std::string text(20000, 'x');
    plain.WriteBytes(text.data(), 1, int32_t(text.size()));
    int32_t packedSize = 0;
    // Compress and Decompress hand back memory that the caller owns and releases with
    // MemoryManager_Free. The holder has its own copy of the packed bytes, so they can be freed
    // before it is decompressed.
    uint8_t* packed = plain.Compress(0, -1, &packedSize);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard holder(0, BUFFER_GROW, 1);
    holder.WriteBytes(packed, 1, packedSize);
    MemoryManager_Free(packed);
    int32_t size = 0;
    uint8_t* unpacked = holder.Decompress(&size);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked), size_t(size)), text);
    MemoryManager_Free(unpacked);

    // The limit is a global that other tests share, so it is put back before the log is checked.
    // The stream unpacks to 20000 bytes, over 10000, and the result is null rather than the first
    // part.
    const int64_t limit = g_BufferInflateLimit;
    g_BufferInflateLimit = 10000;
    EXPECT_EQ(holder.Decompress(&size), nullptr);
    g_BufferInflateLimit = limit;
    EXPECT_NE(output.Text().find("inflate failed with error:-5"), std::string::npos) << output.Text();

    Buffer_Standard garbage(0, BUFFER_GROW, 1);
    garbage.WriteBytes("not zlib at all", 1, 15);
    // The log still holds the -5 message; without the clear the new one would not stand at
    // position 0.
    output.Clear();
    EXPECT_EQ(garbage.Decompress(&size), nullptr);
    EXPECT_EQ(output.Text().rfind("inflate failed with error:-3 ", 0), 0u) << output.Text();
}

TEST_F(BufferObject, AFastBufferTakesOnlyBytes)
{
    Buffer_Fast fast(2, 8);
    EXPECT_EQ(fast.Write(BUFFER_S32, Ptr(Real(1))), BUFFER_BYTES_ONLY);
    // A byte keeps the low 8 bits: 300 - 256 = 44. The refused S32 took no room, since two bytes
    // still fit afterwards.
    EXPECT_EQ(fast.Write(BUFFER_U8, Ptr(Real(300))), 0);
    EXPECT_EQ(fast.Write(BUFFER_U8, Ptr(Real(2))), 0);
    EXPECT_EQ(fast.Write(BUFFER_U8, Ptr(Real(3))), BUFFER_FULL);
    fast.Seek(BUFFER_SEEK_START, 0);
    Val first = ReadBack(fast, BUFFER_U8);
    EXPECT_EQ(first.Kind(), VALUE_REAL);
    EXPECT_EQ(Number(first), 44.0);
    Val peeked;
    // Outside its end a fast buffer peeks 0, where a standard fixed one leaves the result alone.
    fast.Peek(5, BUFFER_U8, &peeked.v);
    EXPECT_EQ(Number(peeked), 0.0);
}

TEST_F(BufferObject, PeekAndPokeStayInsideTheBuffer)
{
    Buffer_Standard fixed(4, BUFFER_FIXED, 4);
    fixed.Poke(2, BUFFER_S32, Ptr(Real(-1)));
    EXPECT_EQ(fixed.usedSize, 0) << "a value that does not fit is left alone";
    // Poke takes the offset as given: the alignment of 4 does not move it from 1. The used size
    // becomes 1 + 2 = 3.
    fixed.Poke(1, BUFFER_U16, Ptr(Real(0x0102)));
    EXPECT_EQ(Bytes(fixed), std::string("\0\x02\x01\0", 4));
    EXPECT_EQ(fixed.usedSize, 3);
    Val kept = Str("kept");
    fixed.Peek(-1, BUFFER_U8, &kept.v);
    fixed.Peek(3, BUFFER_U16, &kept.v);
    EXPECT_EQ(Text(kept), "kept");
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    // Offset 7 is 7 mod 4 = 3, so the low byte goes to 3 and the high byte to 0.
    wrap.Poke(7, BUFFER_U16, Ptr(Real(0x0102)));
    EXPECT_EQ(Bytes(wrap), std::string("\x01\0\0\x02", 4));
}

}  // namespace
