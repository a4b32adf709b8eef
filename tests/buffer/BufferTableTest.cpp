// The buffer table and the buffer builtins: handles and their reuse, the
// messages of misused builtins, and what each builtin gives back.
#include <cmath>

#include "tests/support/BufferTestSupport.h"

namespace {

using namespace buffertest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using dstest::Text;

// Handles are handed out from 0 upwards, so 33 buffers use 0 to 32 and last is the highest handle
// in use, not a count. After handle 5 is deleted, the next buffer gets it before 33: a script that
// kept the old 5 would then reach the new buffer.
TEST_F(BufferTest, TheThirtyThirdBufferDoublesTheTableAndFreedHandlesComeBackFirst)
{
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(NewBuffer(), i);
    int32_t last, capacity;
    EXPECT_EQ(Buffer_Count(&last, &capacity), 33);
    EXPECT_EQ(last, 32);
    EXPECT_EQ(capacity, 64);
    Call("buffer_delete", {Real(5)});
    EXPECT_EQ(Buffer_Get(5), nullptr);
    EXPECT_EQ(NewBuffer(), 5);
}

TEST_F(BufferTest, CreationRefusesWhatItCannotMakeWithoutTakingASlot)
{
    // The builtin checks its arguments before it makes anything. Alignments of 0 and 2048 are
    // refused here, although Buffer_RoundAlignment would turn them into 1 and 1024.
    struct Case {
        int size, type, alignment;
        const char* message;
    } cases[] = {
        {16, 7, 1,
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
        {-1, BUFFER_GROW, 1, "buffer_create: Illegal size -1"},
        {16, BUFFER_GROW, 0, "buffer_create: Illegal alignment size 0"},
        {16, BUFFER_GROW, 2048, "buffer_create: Illegal alignment size 2048"},
        // Past the largest buffer: refused rather than made smaller than asked.
        {2147483647, BUFFER_GROW, 1, "buffer_create: Illegal size 2147483647, the largest is 2147481599"},
        {2147481600, BUFFER_FAST, 1, "buffer_create: Illegal size 2147481600, the largest is 2147481599"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that Last cannot return the message of the case before.
        errors.Clear();
        EXPECT_EQ(NewBuffer(c.size, c.type, c.alignment), -1) << c.message;
        EXPECT_EQ(errors.Last(), c.message);
    }
    // Handles start at 0 in an empty table, so getting 0 shows that none of the refused calls kept
    // one.
    EXPECT_EQ(NewBuffer(), 0) << "no slot was used";
}

// Sizes past 32 bits, NaN and the infinities are read whole: refused, never
// wrapped into a small buffer; one past the largest is refused for every type.
TEST_F(BufferTest, SizesThatWouldWrapAreRefused)
{
    // 4294967312 is 2^32 + 16 and -4294967280 is -2^32 + 16: cut to 32 bits both would become a
    // harmless looking 16. The messages show the size as a 64-bit integer, where NaN reads as the
    // smallest value and the infinities as the two ends. Negative sizes get the message without
    // the largest size.
    const struct {
        double size;
        const char* message;
    } cases[] = {
        {4294967312.0, "buffer_create: Illegal size 4294967312, the largest is 2147481599"},
        {2147483648.0, "buffer_create: Illegal size 2147483648, the largest is 2147481599"},
        {1e18, "buffer_create: Illegal size 1000000000000000000, the largest is 2147481599"},
        {NAN, "buffer_create: Illegal size -9223372036854775808"},
        {INFINITY, "buffer_create: Illegal size 9223372036854775807, the largest is 2147481599"},
        {-INFINITY, "buffer_create: Illegal size -9223372036854775808"},
        {-4294967280.0, "buffer_create: Illegal size -4294967280"},
    };
    for (const auto& c : cases) {
        errors.Clear();
        EXPECT_EQ(Number(Call("buffer_create", {Real(c.size), Real(BUFFER_GROW), Real(1)})), -1) << c.size;
        EXPECT_EQ(errors.Last(), c.message);
    }
    // The limit is checked for each type, so no type gets round it through its own way of
    // allocating.
    for (const int type : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST, BUFFER_VBUFFER}) {
        errors.Clear();
        EXPECT_EQ(Number(Call("buffer_create", {Real(BUFFER_MAX_SIZE + 1.0), Real(type), Real(1)})), -1) << type;
        EXPECT_EQ(errors.Last(), "buffer_create: Illegal size 2147481600, the largest is 2147481599");
    }
    // A size that is a text of digits, and a fraction, are read as their number.
    const double text = Number(Call("buffer_create", {Str("24"), Real(BUFFER_FIXED), Real(1)}));
    // A failed create gives -1, and the size query after it would then be about a handle that
    // names nothing.
    ASSERT_GE(text, 0);
    EXPECT_EQ(Number(Call("buffer_get_size", {Real(text)})), 24);
    // The fraction is cut off, not rounded: 7.9 gives 7 bytes.
    const double fraction = Number(Call("buffer_create", {Real(7.9), Real(BUFFER_FIXED), Real(1)}));
    ASSERT_GE(fraction, 0);
    EXPECT_EQ(Number(Call("buffer_get_size", {Real(fraction)})), 7);
    // The text and the fraction made buffers 0 and 1, so the next handle is 2 only if the refusals
    // kept none.
    EXPECT_EQ(NewBuffer(), 2) << "the refusals used no slot";
}

// A resize reads its size as the create does: a refused one leaves the buffer
// and its bytes as they were.
TEST_F(BufferTest, ResizesPastTheLargestOrBelowZeroAreRefusedAndKeepTheBytes)
{
    const double buffer = NewBuffer(16, BUFFER_GROW, 1);
    // The marker sits in the last of the 16 bytes, so a resize to anything smaller would lose it.
    Call("buffer_poke", {Real(buffer), Real(15), Real(BUFFER_U8), Real(42)});
    // Cut to 32 bits, 4294967296 would be 0 and 4294967301 would be 5; 9007199254740992 is 2^53
    // and would be 0 as well. Such a cut would shrink the buffer without a message.
    const struct {
        double size;
        const char* message;
    } cases[] = {
        {4294967296.0, "buffer_resize: Illegal size 4294967296, the largest is 2147481599"},
        {4294967301.0, "buffer_resize: Illegal size 4294967301, the largest is 2147481599"},
        {9007199254740992.0, "buffer_resize: Illegal size 9007199254740992, the largest is 2147481599"},
        {BUFFER_MAX_SIZE + 1.0, "buffer_resize: Illegal size 2147481600, the largest is 2147481599"},
        {INFINITY, "buffer_resize: Illegal size 9223372036854775807, the largest is 2147481599"},
        {NAN, "buffer_resize: Illegal size -9223372036854775808"},
        {-INFINITY, "buffer_resize: Illegal size -9223372036854775808"},
        {-1, "buffer_resize: Illegal size -1"},
    };
    for (const auto& c : cases) {
        errors.Clear();
        Call("buffer_resize", {Real(buffer), Real(c.size)});
        EXPECT_EQ(errors.Last(), c.message);
        EXPECT_EQ(Number(Call("buffer_get_size", {Real(buffer)})), 16) << c.size;
        // A peeked U8 comes back as an int32, so the value is in v32 and not in the real field.
        EXPECT_EQ(Call("buffer_peek", {Real(buffer), Real(15), Real(BUFFER_U8)}).v.v32, 42) << c.size;
    }
    // An allowed resize after the refused ones shows that the buffer still works: it grows to 20,
    // keeps byte 15 and reports nothing.
    errors.Clear();
    Call("buffer_resize", {Real(buffer), Real(20)});
    EXPECT_EQ(Number(Call("buffer_get_size", {Real(buffer)})), 20);
    EXPECT_EQ(Call("buffer_peek", {Real(buffer), Real(15), Real(BUFFER_U8)}).v.v32, 42);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(BufferTest, AnInvalidHandleIsReportedAndGivesTheNeutralResult)
{
    const Val bad = Real(3);
    // The argument lists are filled in place, so their values live as long as this table. A Case
    // copied to somewhere that outlives the table would be left with a dangling list; the loop
    // below takes references.
    struct Case {
        const char* name;
        std::initializer_list<Val> args;
        double result;  // NAN: left undefined
    } cases[] = {
        {"buffer_write", {bad, Real(BUFFER_U8), Real(1)}, -1},
        {"buffer_seek", {bad, Real(0), Real(0)}, -1},
        {"buffer_tell", {bad}, -1},
        {"buffer_get_size", {bad}, -1},
        {"buffer_read", {bad, Real(BUFFER_U8)}, NAN},
        {"buffer_fill", {bad, Real(0), Real(BUFFER_U8), Real(1), Real(4)}, NAN},
    };
    for (const Case& c : cases) {
        errors.Clear();
        const Val result = Call(c.name, c.args);
        EXPECT_EQ(errors.Last(), "Illegal Buffer Index 3") << c.name;
        // NaN does not equal itself, so the marker has to be tested with isnan; a plain comparison
        // would fail for these rows.
        if (std::isnan(c.result))
            EXPECT_TRUE(result.IsUndefined()) << c.name;
        else
            EXPECT_EQ(Number(result), c.result) << c.name;
    }
    errors.Clear();
    Call("buffer_delete", {bad});
    EXPECT_TRUE(errors.Messages().empty()) << "deleting nothing is quiet";
}

TEST_F(BufferTest, ExistsAndTypeQueriesAreQuietAboutWhatNamesNoBuffer)
{
    const double buffer = NewBuffer(8, BUFFER_WRAP, 4);
    EXPECT_EQ(Call("buffer_exists", {Real(buffer)}).v.real, 1.0);
    // The text "0" is converted to the number 0, the handle of the buffer just made. An array
    // cannot name a buffer and gives 0.0 without an error.
    EXPECT_EQ(Call("buffer_exists", {Str("0")}).v.real, 1.0);
    EXPECT_EQ(Call("buffer_exists", {dstest::ArrayOf({Real(0)})}).v.real, 0.0);
    EXPECT_EQ(Call("buffer_exists", {Real(9)}).v.real, 0.0);
    EXPECT_EQ(Number(Call("buffer_get_type", {Real(buffer)})), BUFFER_WRAP);
    EXPECT_EQ(Number(Call("buffer_get_alignment", {Real(buffer)})), 4);
    // Handle 9 names nothing and still no message appears, unlike buffer_get_size, which reports
    // an illegal index and also gives -1.
    EXPECT_EQ(Number(Call("buffer_get_type", {Real(9)})), -1);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(BufferTest, WritesReadsAndTheCursorThroughTheBuiltins)
{
    const double buffer = NewBuffer(4, BUFFER_FIXED, 1);
    EXPECT_EQ(Number(Call("buffer_write", {Real(buffer), Real(BUFFER_S16), Real(-2)})), 0);
    // The S16 took bytes 0 and 1. Four more from offset 2 would end at 6, past the size of 4, and
    // the refused write leaves the cursor at 2.
    EXPECT_EQ(Number(Call("buffer_write", {Real(buffer), Real(BUFFER_S32), Real(1)})), BUFFER_FULL);
    EXPECT_EQ(Number(Call("buffer_tell", {Real(buffer)})), 2);
    EXPECT_EQ(Number(Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)})), 0);
    const Val value = Call("buffer_read", {Real(buffer), Real(BUFFER_S16)});
    EXPECT_EQ(value.v.kind, VALUE_INT32);
    EXPECT_EQ(value.v.v32, -2);
    Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_END), Real(0)});
    // The builtin turns a read at the end into 0 and a message, while the object's own Read gives
    // -3 in that place.
    EXPECT_EQ(Number(Call("buffer_read", {Real(buffer), Real(BUFFER_U8)})), 0);
    EXPECT_EQ(errors.Last(), "Attempting to read from outside the buffer, returning 0");
    EXPECT_TRUE(Call("buffer_peek", {Real(buffer), Real(-1), Real(BUFFER_U8)}).IsUndefined());
    // Peek and poke take their own offset, so they work although the cursor stands at the end.
    Call("buffer_poke", {Real(buffer), Real(3), Real(BUFFER_U8), Real(9)});
    const Val poked = Call("buffer_peek", {Real(buffer), Real(3), Real(BUFFER_U8)});
    EXPECT_EQ(poked.v.kind, VALUE_INT32);
    EXPECT_EQ(poked.v.v32, 9);
    EXPECT_EQ(Number(Call("buffer_sizeof", {Real(BUFFER_F64)})), 8);
}

// The byte at an offset, peeked as a number.
double PeekedByte(double buffer, int offset)
{
    const Val peeked = Call("buffer_peek", {Real(buffer), Real(offset), Real(BUFFER_U8)});
    // The peeked byte is an int32, so it is converted here instead of being read from the real
    // field.
    return RValue_GetReal(&peeked.v);
}

// A negative offset does nothing in a wrap buffer too, also where a modulo of
// the size would make it 0: every byte keeps its value and the peek is undefined.
TEST_F(BufferTest, NegativeOffsetsPeekAndPokeNothingInAWrapBuffer)
{
    // In C++ -7 % 7, -14 % 7 and -3 % 1 are all 0, so these offsets would hit byte 0 if the modulo
    // came before the check for a negative offset. With 7 bytes, -1 stays negative after the
    // modulo.
    const struct {
        int size;
        double offset;
    } cases[] = {{7, -1}, {7, -7}, {7, -14}, {1, -1}, {1, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes at " + std::to_string(c.offset));
        const double buffer = NewBuffer(c.size, BUFFER_WRAP, 1);
        // Byte i holds i + 1, from 1 to 7, so a stray 0xEE or a zeroed byte shows up.
        for (int i = 0; i < c.size; ++i)
            Call("buffer_poke", {Real(buffer), Real(i), Real(BUFFER_U8), Real(i + 1)});
        Call("buffer_poke", {Real(buffer), Real(c.offset), Real(BUFFER_U8), Real(0xEE)});
        EXPECT_TRUE(Call("buffer_peek", {Real(buffer), Real(c.offset), Real(BUFFER_U8)}).IsUndefined());
        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ(PeekedByte(buffer, i), i + 1) << i;
        // With 7 bytes offset 9 lands on 2; with a single byte offset 3 lands on 0. The expected
        // position is therefore 2 modulo the size.
        Call("buffer_poke", {Real(buffer), Real(c.size + 2), Real(BUFFER_U8), Real(0xEE)});
        EXPECT_EQ(PeekedByte(buffer, 2 % c.size), 0xEE) << "an offset past the end still wraps";
        Call("buffer_delete", {Real(buffer)});
    }
}

TEST_F(BufferTest, TheUsedSizeOnlyGrowsAndStaysInsideTheBuffer)
{
    const double buffer = NewBuffer(64, BUFFER_FIXED, 1);
    Call("buffer_set_used_size", {Real(buffer), Real(10)});
    // A value below the present used size is ignored without a message, and one above the size is
    // cut to 64. A negative one is reported.
    Call("buffer_set_used_size", {Real(buffer), Real(0)});
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->usedSize, 10);
    Call("buffer_set_used_size", {Real(buffer), Real(100)});
    EXPECT_EQ(Buffer_Get(int32_t(buffer))->usedSize, 64);
    Call("buffer_set_used_size", {Real(buffer), Real(-1)});
    EXPECT_EQ(errors.Last(), "Illegal size passed to buffer_set_used_size -1");
}

TEST_F(BufferTest, CopiesNeedTwoDifferentBuffers)
{
    // The rule against copying a buffer onto itself belongs to the builtin: the object's CopyTo
    // accepts its own buffer and handles the overlap.
    const double a = NewBuffer(4), b = NewBuffer(4);
    const struct {
        double source, destination;
        const char* message;
    } cases[] = {{9, b, "Illegal Source Buffer Index 9"},
                 {a, 9, "Illegal Destination Buffer Index 9"},
                 {a, a, "Source and Destination buffers can't be the same"}};
    for (const auto& c : cases) {
        Call("buffer_copy", {Real(c.source), Real(0), Real(4), Real(c.destination), Real(0)});
        EXPECT_EQ(errors.Last(), c.message);
    }
    // Byte 1 is set after the refused calls, so the 7 in the other buffer can only come from the
    // copy that succeeds.
    Call("buffer_poke", {Real(a), Real(1), Real(BUFFER_U8), Real(7)});
    EXPECT_EQ(Number(Call("buffer_copy", {Real(a), Real(0), Real(4), Real(b), Real(0)})), 0);
    EXPECT_EQ(Buffer_Get(int32_t(b))->data[1], 7);
}

TEST_F(BufferTest, CompressingAFastBufferGivesAFastBufferWithItsCursorAtTheEnd)
{
    const double fast = NewBuffer(64, BUFFER_FAST, 1);
    // Nothing was written, so the used size is raised by hand to cover all 64 bytes; the inflated
    // size of 64 below shows that all of them were compressed.
    Call("buffer_set_used_size", {Real(fast), Real(64)});
    const double compressed = Number(Call("buffer_compress", {Real(fast), Real(0), Real(-1)}));
    ASSERT_GE(compressed, 0);
    const IBuffer* packed = Buffer_Get(int32_t(compressed));
    EXPECT_EQ(packed->type, BUFFER_FAST);
    // The cursor stands at the end as after a write, so reading the packed bytes from the start
    // needs a seek first.
    EXPECT_EQ(packed->cursor, packed->size);
    const double inflated = Number(Call("buffer_decompress", {Real(compressed)}));
    ASSERT_GE(inflated, 0);
    EXPECT_EQ(Buffer_Get(int32_t(inflated))->size, 64);
    // This unpacks the first buffer, not the compressed one: its 64 zero bytes lack a valid zlib
    // header, so the result is -1 and not a handle.
    EXPECT_EQ(Number(Call("buffer_decompress", {Real(fast)})), -1) << "zeros are not a zlib stream";
    Call("buffer_compress", {Real(99), Real(0), Real(-1)});
    EXPECT_EQ(errors.Last(), "Error in buffer_compress(): Illegal Buffer Index");
}

TEST_F(BufferTest, Base64DecodingMakesAGrowBufferOrNothing)
{
    // "YWJj" is the base64 of "abc", so the digests are those known for that text, and encoding
    // the buffer again gives the same four characters.
    const double decoded = Number(Call("buffer_base64_decode", {Str("YWJj")}));
    ASSERT_GE(decoded, 0);
    EXPECT_EQ(Text(Call("buffer_md5", {Real(decoded), Real(0), Real(-1)})), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(Call("buffer_sha1", {Real(decoded), Real(0), Real(-1)})),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Number(Call("buffer_crc32", {Real(decoded), Real(0), Real(-1)})), 3403398717.0);
    EXPECT_EQ(Text(Call("buffer_base64_encode", {Real(decoded), Real(0), Real(-1)})), "YWJj");
    // None of these characters belongs to base64, so there is nothing to decode. The count of 1
    // below is the buffer decoded first.
    EXPECT_EQ(Number(Call("buffer_base64_decode", {Str("!!!")})), -1);
    int32_t last, capacity;
    EXPECT_EQ(Buffer_Count(&last, &capacity), 1) << "the failed decode let go of its buffer";
}

TEST_F(BufferTest, Base64PaddingEndsTheDecodedData)
{
    // Decoding stops at the first padding. "YQ==YWJj" gives the single byte "a" and not the "abc"
    // behind it, and a long run of "=" adds nothing to the size. Text that starts with padding has
    // no data, so no buffer is made, whatever its length.
    const struct {
        std::string text;
        double size;  // -1: no buffer
        const char* encoded;
    } cases[] = {
        {"YWI=", 2, "YWI="},     {"YQ==", 1, "YQ=="}, {"YWJjZA==" + std::string(1000, '='), 4, "YWJjZA=="},
        {"YQ==YWJj", 1, "YQ=="}, {"=", -1, ""},       {std::string(100000, '='), -1, ""},
    };
    for (const auto& c : cases) {
        const double decoded = Number(Call("buffer_base64_decode", {Str(c.text.c_str())}));
        if (c.size < 0) {
            // The label is cut to 16 characters, since one case is 100000 long.
            EXPECT_EQ(decoded, -1) << c.text.substr(0, 16);
            continue;
        }
        ASSERT_GE(decoded, 0) << c.text.substr(0, 16);
        EXPECT_EQ(Number(Call("buffer_get_size", {Real(decoded)})), c.size) << c.text.substr(0, 16);
        // Encoding again checks the bytes themselves, not just their number, and gives the text
        // without what followed the padding.
        EXPECT_EQ(Text(Call("buffer_base64_encode", {Real(decoded), Real(0), Real(-1)})), c.encoded);
        Call("buffer_delete", {Real(decoded)});
    }
}

TEST_F(BufferTest, VertexBufferCopiesFindNoVertexBuffer)
{
    // The copy into an existing buffer needs a valid destination, so that the vertex buffer index
    // is the one thing wrong with the call. The two creating calls need no buffer.
    const double buffer = NewBuffer();
    const struct {
        const char* name;
        std::initializer_list<Val> args;
        const char* message;
    } cases[] = {
        {"buffer_create_from_vertex_buffer",
         {Real(0), Real(BUFFER_GROW), Real(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer_ext",
         {Real(0), Real(BUFFER_GROW), Real(1), Real(0), Real(1)},
         "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."},
        {"buffer_copy_from_vertex_buffer",
         {Real(0), Real(0), Real(1), Real(buffer), Real(0)},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
    };
    for (const auto& c : cases) {
        Call(c.name, c.args);
        EXPECT_EQ(errors.Last(), c.message);
    }
}

TEST_F(BufferTest, LoadAndSaveGoThroughTheSaveAreaAndTheProgramFiles)
{
    StartWithListener();
    WriteFile(program / "bundled.bin", "abcdef");
    // The file exists in the program folder alone, so this load has to find it there. The save
    // below goes to the save folder instead.
    const double loaded = Number(Call("buffer_load", {Str("bundled.bin")}));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Buffer_Get(int32_t(loaded))->usedSize, 6);
    // Offset 2 and size 3 of "abcdef" give "cde".
    Call("buffer_save_ext", {Real(loaded), Str("part.bin"), Real(2), Real(3)});
    EXPECT_EQ(ReadFile(save / "part.bin"), "cde");
    EXPECT_EQ(Number(Call("buffer_load", {Str("missing.bin")})), -1);
    // A failed load is written to the error console with the name as the script passed it; it does
    // not go through the reported errors that the handle checks use.
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
    // Two bytes from offset 1 of the file, "de", replace the first two of the buffer; the other
    // four stay.
    Call("buffer_load_partial", {Real(loaded), Str("part.bin"), Real(1), Real(2), Real(0)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(int32_t(loaded))->data), 6), "decdef");
}

TEST_F(BufferTest, AFilePastTheLargestBufferIsRefusedAsAMissingOneIs)
{
    StartWithListener();
    // Sparse: refused by its size, nothing of it is read.
    WriteFile(save / "huge.bin", "");
    // Changing the size of the empty file makes it one byte too long without writing any content.
    // The script gets the same -1 and the same message as for a missing file, so it cannot tell
    // the two apart.
    fs::resize_file(save / "huge.bin", uintmax_t(BUFFER_MAX_SIZE) + 1);
    EXPECT_EQ(Number(Call("buffer_load", {Str("huge.bin")})), -1);
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to open file: huge.bin for buffer_load()\n");
    const double next = NewBuffer();
    EXPECT_EQ(next, 0) << "no handle was taken";
}

TEST_F(BufferTest, ASaveThatCannotBeWrittenIsReported)
{
    StartWithListener();
    // A plain file stands where the path needs a folder, so out.bin below it cannot be created.
    WriteFile(save / "blocker", "a file where a folder should be");
    const double buffer = NewBuffer();
    Call("buffer_write", {Real(buffer), Real(BUFFER_U8), Real(7)});
    const std::string blocked = (save / "blocker" / "out.bin").string();
    EXPECT_EQ(Number(Call("buffer_save", {Real(buffer), Str("blocker/out.bin")})), -1);
    // A failed save names the full path in the save folder, while a failed load names just what
    // the script passed.
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to save file: " + blocked + "\n");
    consoles.error.Clear();
    // The console was cleared, so this message comes from buffer_save_ext and is not left over
    // from buffer_save.
    Call("buffer_save_ext", {Real(buffer), Str("blocker/out.bin"), Real(0), Real(1)});
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to save file: " + blocked + "\n");
    consoles.error.Clear();
    // The same buffer can be saved after the failures: the result is 0, the file holds the one
    // byte written, and the console stays empty.
    EXPECT_EQ(Number(Call("buffer_save", {Real(buffer), Str("out.bin")})), 0);
    EXPECT_EQ(ReadFile(save / "out.bin"), "\x07");
    EXPECT_EQ(consoles.error.Text(), "");
}

}  // namespace
