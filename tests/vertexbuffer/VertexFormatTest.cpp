// Custom vertex formats built with the vertex_format_* builtins.
#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "tests/vertexbuffer/VertexTestSupport.h"

namespace {

using namespace vertextest;

// These tests drive the vertex_format_* builtins through Call and then inspect the resulting
// VertexFormat. A format is begun, elements are added one after another, and vertex_format_end
// returns the id that VertexFormat_Find turns back into a format. Between begin and end the
// unfinished format is reachable through VertexFormat_Building, which is null at other times. That
// unfinished format is state shared by the whole process, so a test that begins one also has to
// end it.
class VertexFormatBuiltins : public testing::Test {
protected:
    // Each name is looked up before its group is registered, so running this before every test
    // does not add the builtins twice.
    void SetUp() override { RegisterVertexFamily(); }

    // Its destructor frees the formats after each test, so a test can stop at a failed assertion
    // without leaving them behind. Ids still keep counting from test to test.
    VertexScope scope;
    ErrorCapture errors;
};

// One format to build and the layout expected of it. The offsets hold one entry for each add, in
// the same order, and the stride is the end of the last element.
struct FormatCase {
    const char* name;
    std::vector<const char*> adds;
    std::vector<int32_t> offsets;
    int32_t stride;
    int32_t elementMask;
    int32_t usageMask;
};

// Offsets are running sums of the sizes before them: a 2-D position takes 8 bytes, a colour 4 and
// a texture coordinate 8, which gives 0, 8, 12 and a stride of 20. Three elements set bits 0 to 2
// of the element mask, making 7. The usage mask has a bit for each usage instead: 22 is 2 + 4 +
// 16, and the normal of the second case adds 8 to make 30.
TEST_F(VertexFormatBuiltins, ElementsLieInOrderAndTheMasksGatherThem)
{
    const FormatCase cases[] = {
        {"position colour texcoord",
         {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"},
         {0, 8, 12},
         20,
         7,
         22},
        {"3-D",
         {"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_color",
          "vertex_format_add_textcoord"},
         {0, 12, 24, 28},
         36,
         15,
         30},
    };
    for (const FormatCase& c : cases) {
        Call("vertex_format_begin");
        for (const char* add : c.adds)
            Call(add);
        const int32_t id = int32_t(Number(Call("vertex_format_end")));
        const VertexFormat* format = VertexFormat_Find(id);
        ASSERT_NE(format, nullptr) << c.name;
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // offsets by the format's own element count.
        ASSERT_EQ(format->elementCount, int32_t(c.offsets.size())) << c.name;
        for (int32_t e = 0; e < format->elementCount; ++e) {
            EXPECT_EQ(format->elements[e].offset, c.offsets[size_t(e)]) << c.name << " element " << e;
            // The bit depends on the position in the format and not on the usage, so two elements
            // of the same usage still have separate bits.
            EXPECT_EQ(format->elements[e].bit, 1 << e) << c.name;
        }
        EXPECT_EQ(format->stride, c.stride) << c.name;
        EXPECT_EQ(format->elementMask, c.elementMask) << c.name;
        EXPECT_EQ(format->usageMask, c.usageMask) << c.name;
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// The ids are compared with each other and not with fixed numbers, so the test holds wherever the
// counter stands when it starts.
TEST_F(VertexFormatBuiltins, IdsCountUpFromTheCustomBitAndAreNotReused)
{
    // Ids never go back within a run; earlier tests may have taken some.
    const int32_t first = MakeFormat({"vertex_format_add_position"});
    const int32_t second = MakeFormat({"vertex_format_add_position"});
    EXPECT_EQ(first & 0x1000000, 0x1000000);
    EXPECT_EQ(second, first + 1);
    Call("vertex_format_delete", {Real(first)});
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    EXPECT_NE(VertexFormat_Find(second), nullptr);
    // The first id is free by now, yet the new format gets the one after the second: deleting does
    // not give an id back.
    EXPECT_EQ(MakeFormat({"vertex_format_add_colour"}), second + 1);
    Call("vertex_format_delete", {Real(first)});
    EXPECT_TRUE(errors.Messages().empty()) << "an unknown id does nothing";
}

TEST_F(VertexFormatBuiltins, TheFirstFormatsOfARunAreTheBaseIdAndTheNext)
{
    // Only the first formats of the process get these ids: skip when others came first.
    const VertexFormat* probe = VertexFormat_Find(0x1000000);
    // A format still being built would make the begin inside MakeFormat fail, so that case is
    // skipped too.
    if (probe || VertexFormat_Building())
        GTEST_SKIP();
    const int32_t first = MakeFormat({"vertex_format_add_position"});
    // The probe above finds only living formats. One that was made and deleted earlier has still
    // moved the counter on, and that shows only in the id handed out here.
    if (first != 0x1000000)
        GTEST_SKIP() << "formats were made before this test";
    EXPECT_EQ(MakeFormat({"vertex_format_add_position"}), 0x1000001);
}

// Each element owns one bit of a 32-bit mask, so 32 is the most a format can hold. The refused add
// reports an error but leaves the format open and usable, with its 32 elements intact.
TEST_F(VertexFormatBuiltins, TheThirtyThirdFixedElementIsRefused)
{
    Call("vertex_format_begin");
    for (int32_t i = 0; i < 32; ++i)
        Call("vertex_format_add_colour");
    EXPECT_TRUE(errors.Messages().empty());
    Call("vertex_format_add_colour");
    EXPECT_EQ(errors.Last(), "vertex_format_add_colour(): Too many elements");
    // This must be read before vertex_format_end, after which no format is being built.
    EXPECT_EQ(VertexFormat_Building()->elementCount, 32);
    const VertexFormat* format = VertexFormat_Find(int32_t(Number(Call("vertex_format_end"))));
    ASSERT_NE(format, nullptr);
    // 32 colours of 4 bytes each; a 33rd would have made it 132.
    EXPECT_EQ(format->stride, 128);
    // All 32 bits are set, which reads as -1 in a signed 32-bit integer.
    EXPECT_EQ(format->elementMask, -1);
}

// Usages 5 and 6 are stored as VERTEX_USAGE_TEXCOORD, while the fog usage is kept as given. The
// types decide the sizes: 16 bytes for four floats and 4 for four bytes put the third element at
// 20, and its single float ends the vertex at 24.
TEST_F(VertexFormatBuiltins, CustomElementsTakeTheirTypeAndFoldBlendUsagesIntoTextureCoordinates)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT4), Real(5)});
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_UBYTE4), Real(6)});
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT1), Real(VERTEX_USAGE_FOG)});
    const VertexFormat* format = VertexFormat_Find(int32_t(Number(Call("vertex_format_end"))));
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->elementCount, 3);
    EXPECT_EQ(format->elements[0].type, VERTEX_TYPE_FLOAT4);
    EXPECT_EQ(format->elements[0].usage, VERTEX_USAGE_TEXCOORD);
    EXPECT_EQ(format->elements[1].usage, VERTEX_USAGE_TEXCOORD);
    EXPECT_EQ(format->elements[2].offset, 20);
    EXPECT_EQ(format->stride, 24);
    // The two folded elements share one usage bit, and no bit is left for the usages 5 and 6 they
    // were added with.
    EXPECT_EQ(format->usageMask, (1 << VERTEX_USAGE_TEXCOORD) | (1 << VERTEX_USAGE_FOG));
    // The layout description counts the texture coordinates apart.
    EXPECT_EQ(format->inputElements[0].index, 0u);
    // Both elements now have the same usage, so the index is what tells them apart in the input
    // layout.
    EXPECT_EQ(format->inputElements[1].index, 1u);
    EXPECT_EQ(format->inputElements[1].format, host::d3d11::DXGI_FORMAT_R8G8B8A8_UINT);
    EXPECT_EQ(format->inputElements[2].format, host::d3d11::DXGI_FORMAT_R32_FLOAT);
    EXPECT_TRUE(errors.Messages().empty());
}

// One wrong call and the message expected for it. The begun flag says whether a format is opened
// first, which the custom element cases need to get as far as their argument checks.
struct MisuseCase {
    const char* name;
    bool begun;
    const char* builtin;
    std::vector<double> args;
    const char* message;
};

// The expected message does not always repeat the name that was called: vertex_format_add_color
// reports itself as vertex_format_add_colour, and vertex_format_add_texcoord as
// vertex_format_add_textcoord. Scripts or tests that match on these texts depend on that spelling.
TEST_F(VertexFormatBuiltins, MisusesAreReportedAndChangeNothing)
{
    const MisuseCase cases[] = {
        {"begin twice",
         true,
         "vertex_format_begin",
         {},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {"begin with an argument", false, "vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
        {"position unbegun",
         false,
         "vertex_format_add_position",
         {},
         "vertex_format_add_position(): haven't started a new format."},
        {"position 3-D unbegun",
         false,
         "vertex_format_add_position_3d",
         {},
         "vertex_format_add_position_3d(): haven't started a new format."},
        {"colour unbegun",
         false,
         "vertex_format_add_color",
         {},
         "vertex_format_add_colour(): haven't started a new format."},
        {"normal unbegun",
         false,
         "vertex_format_add_normal",
         {},
         "vertex_format_add_normal(): haven't started a new format."},
        {"texcoord unbegun",
         false,
         "vertex_format_add_texcoord",
         {},
         "vertex_format_add_textcoord(): haven't started a new format."},
        {"custom type", true, "vertex_format_add_custom", {7, 1}, "vertex_format_add_custom(): illegal types"},
        {"custom usage", true, "vertex_format_add_custom", {1, 15}, "vertex_format_add_custom(): illegal usage"},
        {"end unbegun",
         false,
         "vertex_format_end",
         {},
         "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const MisuseCase& c : cases) {
        if (c.begun)
            Call("vertex_format_begin");
        // Cleared after the begin, so that only the misuse itself can supply the message compared
        // below.
        errors.Clear();
        std::vector<Val> args;
        for (double a : c.args)
            args.push_back(Real(a));
        const Val result = Call(c.builtin, args);
        EXPECT_EQ(errors.Last(), c.message) << c.name;
        if (std::string(c.builtin) == "vertex_format_end") {
            EXPECT_TRUE(result.IsUndefined()) << "the result stays at its default";
        }
        if (c.begun) {
            // The refused call must leave the open format empty. For the second begin this also
            // shows that the first format is still the one being built.
            EXPECT_EQ(VertexFormat_Building()->elementCount, 0) << c.name;
            // Closes the format so that the next case starts with none open; otherwise its own
            // begin would fail.
            Call("vertex_format_end");
        }
        EXPECT_EQ(VertexFormat_Building(), nullptr) << c.name;
    }
}

// The custom add differs from the fixed ones here: without a begun format they report an error,
// while this one returns silently and starts nothing.
TEST_F(VertexFormatBuiltins, ACustomElementWithoutABegunFormatDoesNothing)
{
    Call("vertex_format_add_custom", {Real(1), Real(1)});
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(VertexFormat_Building(), nullptr);
}

}  // namespace
