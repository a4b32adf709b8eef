// Script vertex buffers without a device: the checked and unchecked
// writers, growth, submitting into the batch, and byte buffers.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "Files/Shader/Shader_Use.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TestConsole.h"
#include "tests/vertexbuffer/VertexTestSupport.h"

namespace {

using namespace vertextest;

// Tests build vertices through the script builtins, then look at the raw bytes, the VertexBuffer
// record or the shared batch g_VertexBatch. Messages are caught in two places: errors holds
// reported errors, and log holds what is written to the debug console, such as the order warnings.
class VertexBuffers : public gfxtest::BatchTest {
protected:
    // The vertex builtins have to be registered before MakeFormat can call them. The format takes
    // 20 bytes a vertex: the position at 0, the colour at 8 and the texture coordinates at 12.
    void SetUp() override
    {
        BatchTest::SetUp();
        RegisterVertexFamily();
        pct = MakeFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }

    // The creating builtin can be named, and the result is the buffer's index in the table,
    // starting from 0.
    int32_t NewBuffer(const char* create = "vertex_create_buffer") { return int32_t(Number(Call(create))); }

    // One vertex of the position, colour, texcoord format, in order.
    static void WriteVertex(int32_t buffer, float x, float y, uint32_t colour, float u, float v)
    {
        Call("vertex_position", {Real(buffer), Real(x), Real(y)});
        Call("vertex_argb", {Real(buffer), Real(colour)});
        Call("vertex_texcoord", {Real(buffer), Real(u), Real(v)});
    }

    // Members are destroyed in reverse order, so the console capture and the error capture go
    // before the scope.
    VertexScope scope;
    ErrorCapture errors;
    TestConsole log{g_pDebugConsole};
    int32_t pct = -1;
};

TEST_F(VertexBuffers, AVertexIsCompleteWhenAllItsElementsAreWritten)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    Call("vertex_position", {Real(buffer), Real(1.5), Real(-2)});
    // The alpha of 0.5 becomes 127.5 and is cut to 127, which gives the top byte 0x7F in the check
    // below.
    Call("vertex_colour", {Real(buffer), Real(0x123456), Real(0.5)});
    // Two of the three elements are written, so the vertex does not count yet. The texture
    // coordinates complete it.
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(buffer)})), 0);
    Call("vertex_texcoord", {Real(buffer), Real(0.25), Real(1)});
    Call("vertex_end", {Real(buffer)});
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(buffer)})), 1);
    const std::vector<uint8_t> bytes = BufferBytes(buffer);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(ReadAt<float>(bytes, 0), 1.5f);
    EXPECT_EQ(ReadAt<float>(bytes, 4), -2.0f);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 8), 0x7F123456u);
    EXPECT_EQ(ReadAt<float>(bytes, 12), 0.25f);
    EXPECT_EQ(ReadAt<float>(bytes, 16), 1.0f);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(VertexBuffers, ColourAlphaIsTruncatedAndClamped)
{
    const struct {
        // The alpha is clamped to 0 to 1, multiplied by 255 and cut: 0.999 gives 254.7, so 254.
        // The top byte of the colour argument is ignored and replaced by this value.
        double alpha;
        uint32_t top;
    } cases[] = {{1.0, 255}, {2.0, 255}, {-1.0, 0}, {0.999, 254}, {0.0, 0}};
    const int32_t colourOnly = MakeFormat({"vertex_format_add_colour"});
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(colourOnly)});
    for (const auto& c : cases)
        Call("vertex_color", {Real(buffer), Real(0xFFABCDEF), Real(c.alpha)});
    // The bytes are read while the buffer is still being built. The format is a single colour, so
    // vertex i starts at byte i * 4.
    const std::vector<uint8_t> bytes = BufferBytes(buffer);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadAt<uint32_t>(bytes, i * 4), 0xABCDEFu | (cases[i].top << 24)) << cases[i].alpha;
}

TEST_F(VertexBuffers, AnElementWrittenOutOfOrderIsWarnedAboutAndStillCounts)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    // The format declares the position first, so this write is early and gives the one warning.
    // The later writes add none, although the position also comes after the colour.
    Call("vertex_argb", {Real(buffer), Real(0xFF00FF00)});
    Call("vertex_position", {Real(buffer), Real(3), Real(4)});
    Call("vertex_texcoord", {Real(buffer), Real(0), Real(0)});
    EXPECT_EQ(log.Text(),
              "warning - vertex_argb - vertex buffer is being filled out of order, should be filled in same order "
              "as format declaration\n");
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(buffer)})), 1);
    const std::vector<uint8_t> bytes = BufferBytes(buffer);
    // Elements go to their declared offsets whatever the order of the calls, so the colour is at
    // byte 8 and the position at 0.
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 8), 0xFF00FF00u);
    EXPECT_EQ(ReadAt<float>(bytes, 0), 3.0f);
}

TEST_F(VertexBuffers, WriterMisusesAreReportedAndWriteNothing)
{
    const int32_t buffer = NewBuffer();
    const int32_t unbegun = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    // This leaves a vertex with only its position written. The repeat case needs that state, and
    // the checks after the loop confirm that no misuse changed it.
    Call("vertex_position", {Real(buffer), Real(1), Real(2)});
    const struct {
        const char* name;
        const char* builtin;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"repeat",
         "vertex_position",
         {double(buffer), 9, 9},
         "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"missing type",
         "vertex_normal",
         {double(buffer), 0, 0, 1},
         "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"missing ubyte4",
         "vertex_ubyte4",
         {double(buffer), 1, 2, 3, 4},
         "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"argument count", "vertex_position", {double(buffer), 1}, "VERTEX BUILDER: Illegal argument count"},
        {"no buffer", "vertex_texcoord", {99, 0, 0}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"not begun",
         "vertex_texcoord",
         {double(unbegun), 0, 0},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
    };
    for (const auto& c : cases) {
        // Clearing before each case keeps an earlier message from passing for the expected one,
        // which matters because two neighbouring cases expect the same text.
        errors.Clear();
        std::vector<Val> args;
        for (double a : c.args)
            args.push_back(Real(a));
        Call(c.builtin, args);
        EXPECT_EQ(errors.Last(), c.message) << c.name;
    }
    const VertexBuffer* record = VertexBuffer_Get(buffer);
    // Only the bit of the first element is set, so none of the refused calls marked anything as
    // written. The x value is still 1 and not the 9 of the repeated call.
    EXPECT_EQ(record->writtenMask, 1);
    EXPECT_EQ(ReadAt<float>(std::vector<uint8_t>(record->data, record->data + 8), 0), 1.0f);
    EXPECT_EQ(VertexBuffer_Get(unbegun)->position, 0u);
    errors.Clear();
    // Ending in the middle of a vertex is refused and changes nothing: the format is still the one
    // being built and the finished format stays -1.
    Call("vertex_end", {Real(buffer)});
    EXPECT_EQ(errors.Last(), "Must finish writing vertex before end.");
    EXPECT_EQ(record->buildingFormat, pct) << "the buffer keeps building";
    EXPECT_EQ(record->format, -1);
}

TEST_F(VertexBuffers, FloatWritersFillTheFirstUnwrittenElementOfTheirType)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    // The custom element has the same float2 type as the texture coordinates, so the two can only
    // be told apart by position, at bytes 4 and 12.
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT2), Real(VERTEX_USAGE_TEXCOORD)});
    const int32_t twoUVs = int32_t(Number(Call("vertex_format_end")));
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(twoUVs)});
    Call("vertex_argb", {Real(buffer), Real(1)});
    // The first call fills the texture coordinates and the second the custom element, because the
    // first is already marked as written.
    Call("vertex_float2", {Real(buffer), Real(1), Real(2)});
    Call("vertex_float2", {Real(buffer), Real(3), Real(4)});
    std::vector<uint8_t> bytes = BufferBytes(buffer);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(ReadAt<float>(bytes, 4), 1.0f);
    EXPECT_EQ(ReadAt<float>(bytes, 12), 3.0f);

    // Beginning again on the same buffer starts over with the new format, so the mask only
    // describes the vertex being written now.
    Call("vertex_begin", {Real(buffer), Real(pct)});
    Call("vertex_float2", {Real(buffer), Real(5), Real(6)});
    EXPECT_EQ(VertexBuffer_Get(buffer)->writtenMask, 1) << "a float2 position comes first";
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_TRUE(log.Text().empty()) << "the float writers never warn about order";
}

TEST_F(VertexBuffers, AFullBufferGrowsByHalfAndAStrideWhenAVertexBegins)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    // 1638 vertices take 32760 bytes, which leaves 8 of the 32768 free. The position alone would
    // just fit, but a whole vertex would not.
    for (int32_t i = 0; i < 1638; ++i)
        WriteVertex(buffer, 0, 0, 0, 0, 0);
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(buffer)})), 32768);
    Call("vertex_position", {Real(buffer), Real(7), Real(8)});
    // Room for the whole vertex is made at its first element, so the buffer grows to 32768 + 16384
    // + 20 = 49172 bytes before the 8 bytes are written.
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(buffer)})), 32768 + 16384 + 20);
    // The last vertex before the growth is read back to show that the old contents were carried
    // over.
    EXPECT_EQ(ReadAt<float>(BufferBytes(buffer), 1637 * 20), 0.0f);
    EXPECT_EQ(VertexBuffer_Get(buffer)->data[1638 * 20], 0) << "the new bytes are zero until written";
}

TEST_F(VertexBuffers, BufferMakersAndTheirMisuses)
{
    // A size below 256 is raised to 256, while larger sizes are kept as they are.
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {Real(10)})})), 256);
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {Real(1000)})})), 1000);
    EXPECT_TRUE(errors.Messages().empty());
    // A negative size, or one past 32 bits, is refused rather than wrapped into some 4 GB.
    for (const double size : {-1.0, -4294967296.0, 4294967296.0, 4294967552.0}) {
        // 4294967552 is 2^32 + 256, which would wrap to a perfectly ordinary size of 256, so the
        // range has to be checked before the conversion.
        EXPECT_EQ(Number(Call("vertex_create_buffer_ext", {Real(size)})), -1) << size;
        // Finding the text at position 0 only checks the start of the message and leaves the rest
        // of it open.
        EXPECT_EQ(errors.Last().rfind("vertex_create_buffer_ext: Illegal size", 0), 0u) << size;
    }
    errors.Clear();
    EXPECT_EQ(Number(Call("vertex_create_buffer", {Real(1)})), -1);
    EXPECT_EQ(errors.Last(), "vertex_create_buffer: Illegal argument count");
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(77)})), -1);
    EXPECT_EQ(errors.Last(), "Vertex Buffer index is out of range");
    // A missing buffer gives 0 vertices here, where the neighbouring builtins answer -1, so only
    // the message tells it from an empty buffer.
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(77)})), 0);
    EXPECT_EQ(errors.Last(), "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(Number(Call("vertex_delete_buffer", {Real(77)})), -1);
    EXPECT_EQ(errors.Last(), "vertex_delete_buffer: Invalid vertex buffer specified");
    Call("vertex_begin", {Real(77), Real(pct)});
    EXPECT_EQ(errors.Last(), "Illegal vertex buffer specified");
    // Buffer 0 exists from the first call of this test, so the format is the only thing wrong.
    Call("vertex_begin", {Real(0), Real(12345)});
    EXPECT_EQ(errors.Last(), "Illegal vertex format specified");
    Call("vertex_end", {Real(77)});
    EXPECT_EQ(errors.Last(), "Illegal vertex buffer specified.");
}

TEST_F(VertexBuffers, TheTableFillsEmptySlotsFirstAndDoublesFromThirtyTwo)
{
    std::vector<int32_t> made;
    // The 33rd buffer is the first that does not fit into the 32 slots and makes the table grow.
    // The indexes must run on without a gap.
    for (int32_t i = 0; i < 33; ++i)
        made.push_back(NewBuffer());
    for (int32_t i = 0; i < 33; ++i)
        EXPECT_EQ(made[size_t(i)], i);
    Call("vertex_delete_buffer", {Real(5)});
    EXPECT_EQ(VertexBuffer_Get(5), nullptr);
    // The freed slot 5 is used again before the unused ones at the end, so an index kept by a
    // script after deletion may later mean another buffer.
    EXPECT_EQ(NewBuffer(), 5);
    EXPECT_EQ(NewBuffer(), 33);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(VertexBuffers, ALargeListIsSubmittedInChunksOfWholePrimitives)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    // Each vertex has its own x, so a chunk that was skipped, repeated or copied from the wrong
    // place would show in the byte comparison.
    for (int32_t i = 0; i < 20000; ++i)
        WriteVertex(buffer, float(i), 0, 0xFFFFFFFF, 0, 0);
    Call("vertex_end", {Real(buffer)});
    const int64_t before = g_VertexBatch.allocations;
    Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLELIST), Real(-1)});
    // A chunk holds a multiple of three vertices: 16383 is 5461 triangles. Of the 3617 left, 3615
    // make 1205 more, which gives 19998 in all.
    EXPECT_EQ(g_VertexBatch.allocations - before, 2) << "16,383 vertices, then 3,615: the last 2 make no triangle";
    ASSERT_EQ(g_VertexBatch.count, 19998);
    std::vector<uint8_t> bytes = BufferBytes(buffer);
    // The two vertices that make no triangle are cut from the expected bytes.
    bytes.resize(19998 * 20);
    EXPECT_EQ(std::vector<uint8_t>(g_VertexBatch.vertices, g_VertexBatch.vertices + 19998 * 20), bytes);
    EXPECT_TRUE(errors.Messages().empty());

    // Emptying the batch first keeps the list's vertices out of the way of the strip.
    VertexBuilder_Flush();
    const int64_t stripBefore = g_VertexBatch.allocations;
    // Triangles in a strip share vertices with their neighbours, so it cannot be cut like a list.
    // One that is too large is logged and not drawn, and nothing is allocated.
    Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLESTRIP), Real(-1)});
    EXPECT_EQ(g_VertexBatch.allocations, stripBefore);
    EXPECT_NE(log.Text().find("vertex_submit()::size exceeds maximum allowable size\n"), std::string::npos);
}

TEST_F(VertexBuffers, ASmallBufferIsCopiedIntoTheBatchWithItsFormat)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    for (int32_t i = 0; i < 6; ++i)
        WriteVertex(buffer, float(i), 1, 0xFF0000FF, 0.5f, 0.5f);
    Call("vertex_end", {Real(buffer)});
    // Six vertices fit into one allocation, so even a fan, which cannot be split freely, goes in
    // whole.
    Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLEFAN), Real(-1)});
    EXPECT_EQ(g_VertexBatch.format, uint32_t(pct));
    EXPECT_EQ(g_VertexBatch.stride, 20u);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_TRIANGLEFAN);
    ASSERT_EQ(g_VertexBatch.count, 6);
    // The batch must hold the same 6 * 20 = 120 bytes, with no conversion on the way.
    EXPECT_EQ(std::vector<uint8_t>(g_VertexBatch.vertices, g_VertexBatch.vertices + 120), BufferBytes(buffer));
}

TEST_F(VertexBuffers, SubmitMisusesAreReported)
{
    const int32_t building = NewBuffer();
    // This buffer is deliberately never ended, for the case that submits too early.
    Call("vertex_begin", {Real(building), Real(pct)});
    const int32_t positionOnly = MakeFormat({"vertex_format_add_position"});
    // This buffer is finished and holds a whole vertex, so the cases that use it fail only for the
    // reason they name.
    const int32_t bare = NewBuffer();
    Call("vertex_begin", {Real(bare), Real(positionOnly)});
    Call("vertex_position", {Real(bare), Real(0), Real(0)});
    Call("vertex_end", {Real(bare)});
    // The second argument is the primitive kind. The kinds 0 and 7 lie just outside the accepted
    // range, and 4 is used wherever the kind should not be the problem.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"argument count", {double(bare), 4}, "vertex_submit: Illegal argument count"},
        {"no buffer", {99, 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {"not ended", {double(building), 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"kind 0", {double(bare), 0, -1}, "vertex_submit: Primitive type error."},
        {"kind 7", {double(bare), 7, -1}, "vertex_submit: Primitive type error."},
        {"no colour",
         {double(bare), 4, -1},
         "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
         "and colour)"},
    };
    for (const auto& c : cases) {
        errors.Clear();
        std::vector<Val> args;
        for (double a : c.args)
            args.push_back(Real(a));
        EXPECT_EQ(Number(Call("vertex_submit", args)), -1) << c.name;
        EXPECT_EQ(errors.Last(), c.message) << c.name;
    }
    // None of the refused calls may leave part of its vertices in the batch.
    EXPECT_EQ(g_VertexBatch.count, 0);
}

TEST_F(VertexBuffers, FreezeMisusesAreReported)
{
    const int32_t building = NewBuffer();
    Call("vertex_begin", {Real(building), Real(pct)});
    // Freezing is refused while the buffer is still being built, since its last vertex may be
    // incomplete.
    EXPECT_EQ(Number(Call("vertex_freeze", {Real(building)})), -1);
    EXPECT_EQ(errors.Last(), "vertex_freeze: must end the vertex builder first");
    EXPECT_EQ(Number(Call("vertex_freeze", {Real(99)})), -1);
    EXPECT_EQ(errors.Last(), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Number(Call("vertex_freeze", {})), -1);
    EXPECT_EQ(errors.Last(), "vertex_freeze: Illegal argument count");
}

TEST_F(VertexBuffers, UncheckedWritersGiveTheSameBytesForInOrderWrites)
{
    std::vector<uint8_t> bytes[2];
    int32_t counts[2];
    // The first pass writes unchecked and the second checked. The pass number also selects where
    // the results are kept, and the loop ends with checking switched on.
    for (int32_t strict = 0; strict < 2; ++strict) {
        VertexBuffer_SetChecked(strict == 1);
        const int32_t buffer = NewBuffer();
        Call("vertex_begin", {Real(buffer), Real(pct)});
        // 2000 vertices need 40000 bytes, more than the first 32768, so both kinds of writer have
        // to grow. One growth to 49172 is enough.
        for (int32_t i = 0; i < 2000; ++i) {
            Call("vertex_position", {Real(buffer), Real(i), Real(-i)});
            Call("vertex_colour", {Real(buffer), Real(i * 7), Real(0.5)});
            Call("vertex_texcoord", {Real(buffer), Real(i * 0.5), Real(1)});
        }
        Call("vertex_end", {Real(buffer)});
        bytes[strict] = BufferBytes(buffer);
        counts[strict] = int32_t(Number(Call("vertex_get_number", {Real(buffer)})));
        EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(buffer)})), 32768 + 16384 + 20) << strict;
    }
    // The formats and values are the same in both passes, so a difference in any byte comes from
    // the writers.
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(counts[0], 2000);
    EXPECT_EQ(counts[1], 2000);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(VertexBuffers, CheckingIsSwitchedByName)
{
    VertexBuffer_SetChecked(false);
    // Buffer 99 does not exist. In this mode the call must come back without a crash and without a
    // message.
    Call("vertex_position", {Real(99), Real(1), Real(2)});
    Call("vertex_submit", {Real(99), Real(4), Real(-1)});
    // Freezing still answers -1, so the caller can see the failure even though nothing is
    // reported.
    EXPECT_EQ(Number(Call("vertex_freeze", {Real(99)})), -1);
    EXPECT_TRUE(errors.Messages().empty()) << "the unchecked forms say nothing";
    // The script name stays the same and only the behaviour behind it changes, so the very same
    // call is now reported.
    VertexBuffer_SetChecked(true);
    Call("vertex_position", {Real(99), Real(1), Real(2)});
    EXPECT_EQ(errors.Last(), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST_F(VertexBuffers, AnUncheckedWriteLargerThanTheFormatStillStaysInsideTheBuffer)
{
    VertexBuffer_SetChecked(false);
    const int32_t colourOnly = MakeFormat({"vertex_format_add_colour"});
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(colourOnly)});
    // Each call writes 16 bytes although the format has only 4 a vertex. Making room for one
    // stride would not cover such a write.
    for (int32_t i = 0; i < 64; ++i)
        Call("vertex_float4", {Real(buffer), Real(1), Real(2), Real(3), Real(4)});
    const VertexBuffer* record = VertexBuffer_Get(buffer);
    // The position moves by the bytes really written, 64 * 16 = 1024, and not by 64 strides of 4.
    EXPECT_EQ(record->position, 64u * 16);
    EXPECT_GE(record->capacity, record->position);
}

TEST_F(VertexBuffers, ByteBuffersRoundTripThroughVertexBuffers)
{
    const int32_t buffer = NewBuffer();
    Call("vertex_begin", {Real(buffer), Real(pct)});
    for (int32_t i = 0; i < 5; ++i)
        WriteVertex(buffer, float(i), float(i * 2), 0xFF000000u + uint32_t(i), 0, 1);
    Call("vertex_end", {Real(buffer)});
    const std::vector<uint8_t> original = BufferBytes(buffer);

    const Val bytes = Call("buffer_create_from_vertex_buffer", {Real(buffer), Real(1), Real(1)});
    const IBuffer* copy = Buffer_Get(int32_t(Number(bytes)));
    // The copy is checked before its data is read, and the last error is printed because it
    // explains why the call failed.
    ASSERT_NE(copy, nullptr) << errors.Last();
    EXPECT_EQ(std::vector<uint8_t>(copy->data, copy->data + copy->size), original);

    const int32_t back = int32_t(Number(Call("vertex_create_buffer_from_buffer", {bytes, Real(pct)})));
    ASSERT_GE(back, 0) << errors.Last();
    EXPECT_EQ(BufferBytes(back), original);
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(back)})), 5);
    // Five vertices take 100 bytes, but the buffer made from a whole byte buffer still gets the
    // minimum of 256.
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(back)})), 256);
    EXPECT_EQ(VertexBuffer_Get(back)->format, pct);

    // Starting at byte 40 with 2 vertices of 20 bytes takes bytes 40 to 79, which are vertices 2
    // and 3. The new buffer is exactly 40 bytes, without the minimum size that the plain form
    // uses.
    const int32_t part = int32_t(
        Number(Call("vertex_create_buffer_from_buffer_ext", {bytes, Real(pct), Real(40), Real(2)})));
    ASSERT_GE(part, 0) << errors.Last();
    EXPECT_EQ(BufferBytes(part), std::vector<uint8_t>(original.begin() + 40, original.begin() + 80));
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(part)})), 40);
    const Val grow = Call("buffer_create", {Real(4), Real(1 /* grow */), Real(1)});
    // Five vertices are asked for from vertex 3 on, but only 3 and 4 exist. Their 40 bytes go in
    // at offset 4, so the byte buffer grows to 44.
    Call("buffer_copy_from_vertex_buffer", {Real(buffer), Real(3), Real(5), grow, Real(4)});
    const IBuffer* copied = Buffer_Get(int32_t(Number(grow)));
    ASSERT_EQ(copied->size, 44) << "the count is cut to the vertices after the first";
    // The source starts at 3 * 20 = 60, and the four bytes before the target offset are left out
    // of the comparison.
    EXPECT_EQ(std::vector<uint8_t>(copied->data + 4, copied->data + 44),
              std::vector<uint8_t>(original.begin() + 60, original.end()));
    EXPECT_TRUE(errors.Messages().empty());
    Call("buffer_delete", {bytes});
    Call("buffer_delete", {grow});
}

TEST_F(VertexBuffers, APartOfAWrapBufferWrapsToItsStart)
{
    const int32_t colourOnly = MakeFormat({"vertex_format_add_colour"});
    const Val wrap = Call("buffer_create", {Real(8), Real(BUFFER_WRAP), Real(1)});
    Call("buffer_write", {wrap, Real(5 /* u32 */), Real(0x11111111)});
    Call("buffer_write", {wrap, Real(5), Real(0x22222222)});
    // Three vertices of 4 bytes are read from byte 4 of an 8 byte buffer. The first comes from
    // byte 4, the second wraps to byte 0 and the third is byte 4 again.
    const int32_t part = int32_t(
        Number(Call("vertex_create_buffer_from_buffer_ext", {wrap, Real(colourOnly), Real(4), Real(3)})));
    ASSERT_GE(part, 0) << errors.Last();
    const std::vector<uint8_t> bytes = BufferBytes(part);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 0), 0x22222222u);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 4), 0x11111111u);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 8), 0x22222222u);
    Call("buffer_delete", {wrap});
}

// No vertices make an empty finished buffer, which vertices can still be
// built into.
TEST_F(VertexBuffers, APartOfNoVerticesIsAnEmptyFinishedBuffer)
{
    const Val bytes = Call("buffer_create", {Real(16), Real(1), Real(1)});
    const int32_t empty = int32_t(
        Number(Call("vertex_create_buffer_from_buffer_ext", {bytes, Real(pct), Real(0), Real(0)})));
    ASSERT_GE(empty, 0) << errors.Last();
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(empty)})), 0);
    // The size is truly 0, so there is no spare room for the vertex that is built below.
    EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(empty)})), 0);
    EXPECT_EQ(VertexBuffer_Get(empty)->format, pct);
    EXPECT_TRUE(BufferBytes(empty).empty());
    // The first element has to make room from nothing. Half of 0 plus one stride of 20 is just
    // enough for one vertex, so the stride in the growth rule matters here.
    Call("vertex_begin", {Real(empty), Real(pct)});
    Call("vertex_position", {Real(empty), Real(1), Real(2)});
    Call("vertex_colour", {Real(empty), Real(0xFFFFFF), Real(1)});
    Call("vertex_texcoord", {Real(empty), Real(0), Real(0)});
    Call("vertex_end", {Real(empty)});
    EXPECT_EQ(Number(Call("vertex_get_number", {Real(empty)})), 1);
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
    Call("vertex_delete_buffer", {Real(empty)});
    Call("buffer_delete", {bytes});
}

// An empty finished buffer draws nothing, cannot be frozen (no GPU buffer is
// made of no bytes), gives no byte buffer, and is deleted like any other,
// whether the builtins check or not.
TEST_F(VertexBuffers, AnEmptyFinishedBufferSubmitsNothingAndFreezesToFailure)
{
    const Val bytes = Call("buffer_create", {Real(16), Real(1), Real(1)});
    // Both forms are tried, each on a new buffer, since each pass deletes its own at the end.
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        const int32_t empty = int32_t(
            Number(Call("vertex_create_buffer_from_buffer_ext", {bytes, Real(pct), Real(0), Real(0)})));
        ASSERT_GE(empty, 0) << errors.Last();
        // The previous pass ends by provoking an error on purpose, which would otherwise fail the
        // check for silence further down.
        errors.Clear();
        const int64_t before = g_VertexBatch.allocations;
        if (checked) {
            // An empty buffer is accepted for each primitive kind, including those that need
            // several vertices.
            for (int kind = PRIM_POINTLIST; kind <= PRIM_TRIANGLEFAN; ++kind)
                Call("vertex_submit", {Real(empty), Real(kind), Real(-1)});
            EXPECT_EQ(Number(Call("vertex_freeze", {Real(empty)})), -1);
        } else {
            // The builtins stay in their checked form during this test, so the unchecked path is
            // reached by calling the functions directly with false.
            VertexBuffer_Submit(empty, PRIM_TRIANGLELIST, -1, false);
            EXPECT_EQ(VertexBuffer_Freeze(empty, false), -1);
        }
        // Comparing the allocation count shows that not even an empty piece of the batch was
        // taken.
        EXPECT_EQ(g_VertexBatch.allocations, before);
        EXPECT_FALSE(VertexBuffer_Get(empty)->frozen);
        EXPECT_EQ(Number(Call("vertex_get_buffer_size", {Real(empty)})), 0);
        EXPECT_EQ(Number(Call("vertex_get_number", {Real(empty)})), 0);
        EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
        // Making a byte buffer does report the empty source, unlike submitting and freezing, which
        // stay silent.
        EXPECT_EQ(Call("buffer_create_from_vertex_buffer", {Real(empty), Real(1), Real(1)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(errors.Last(), "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
        Call("vertex_delete_buffer", {Real(empty)});
        EXPECT_EQ(VertexBuffer_Get(empty), nullptr);
    }
    Call("buffer_delete", {bytes});
}

TEST_F(VertexBuffers, FromBufferMisusesAreReported)
{
    const Val bytes = Call("buffer_create", {Real(16), Real(1), Real(1)});
    // Each case has one thing wrong and the rest valid. The last asks for 2e9 vertices of 20
    // bytes, or 4e10 bytes, so the size has to be worked out in more than 32 bits to be refused
    // and not wrapped.
    const struct {
        const char* name;
        const char* builtin;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"count",
         "vertex_create_buffer_from_buffer",
         {Number(bytes)},
         "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"buffer",
         "vertex_create_buffer_from_buffer",
         {999, double(pct)},
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"format",
         "vertex_create_buffer_from_buffer",
         {Number(bytes), 5},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"ext count",
         "vertex_create_buffer_from_buffer_ext",
         {Number(bytes), double(pct), 0},
         "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {"ext buffer",
         "vertex_create_buffer_from_buffer_ext",
         {999, double(pct), 0, 1},
         "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
        {"ext format",
         "vertex_create_buffer_from_buffer_ext",
         {Number(bytes), 5, 0, 1},
         "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
        {"negative count",
         "vertex_create_buffer_from_buffer_ext",
         {Number(bytes), double(pct), 0, -3},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {"size past 32 bits",
         "vertex_create_buffer_from_buffer_ext",
         {Number(bytes), double(pct), 0, 2e9},
         "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
    };
    for (const auto& c : cases) {
        errors.Clear();
        std::vector<Val> args;
        for (double a : c.args)
            args.push_back(Real(a));
        // Each failure returns -1, which is never a valid buffer index, along with a message that
        // begins with the name of the builtin called.
        EXPECT_EQ(Number(Call(c.builtin, args)), -1) << c.name;
        EXPECT_EQ(errors.Last(), c.message) << c.name;
    }
    Call("buffer_delete", {bytes});
}

}  // namespace
