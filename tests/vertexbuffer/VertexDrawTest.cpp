// Script vertex buffers drawn on an offscreen device, read back from a surface.
#include <functional>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Shader/Shader_Use.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"
#include "tests/vertexbuffer/VertexTestSupport.h"

namespace {

using namespace gfxtest;
using namespace shadertest;
using namespace vertextest;

// Side of the square target in pixels. The quads use the same number as their vertex extent, so
// they cover the target exactly, and an expected image is 8 * 8 = 64 pixels.
constexpr int32_t kDrawSize = 8;

// Restarts one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa". The tests use it to prove that a message was logged once, not merely that it was logged.
size_t DrawOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Fixture for drawing a script vertex buffer and comparing the pixels. Quad fills a buffer through
// the script functions, Target makes a cleared surface and draws into it, a vertex_submit follows,
// and Finish flushes the batch and reads the surface back. Draw chains the last three steps. Tests
// that submit more than once or pass a script value as texture call Target and Finish themselves,
// and must keep that order.
class VertexDraw : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it registers anything.
        if (IsSkipped())
            return;
        RegisterVertexFamily();
        int32_t id;
        // The shader functions are registered when the lookup misses, so a test that runs after
        // another in the same process does not register them twice. The id itself is not used.
        if (!Function_Find("shader_set", &id))
            InitShaderFunctions();
    }
    void TearDown() override
    {
        // A test may leave its shader set. It is dropped while the base fixture has not yet torn
        // down, and this also runs after a skipped SetUp.
        Shader_Reset();
        DeviceTest::TearDown();
    }

    int32_t Target()
    {
        const int32_t surface = Surface_Create(kDrawSize, kDrawSize, -1);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. On
        // failure the test is marked failed and carries on.
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_Clear(Rgba(0, 0, 0));
        return surface;
    }

    std::vector<uint32_t> Finish(int32_t surface)
    {
        // Submitted vertices may still be waiting in the batch. They have to be flushed while the
        // surface is the target, or they would be missing from the pixels read below.
        VertexBuilder_Flush();
        Surface_ResetTarget();
        return SurfacePixels(surface);
    }

    // Two triangles over the target, one colour per corner, with the
    // elements of the format in its order: "p" position, "c" colour, "t"
    // and "u" texture coordinates (u from the corner).
    static int32_t Quad(int32_t format, const char* elements)
    {
        // The format is not checked against the letters here: the caller must list them in the
        // order in which the format was built, since the values are appended in call order.
        const int32_t buffer = int32_t(Number(Call("vertex_create_buffer")));
        Call("vertex_begin", {Real(buffer), Real(format)});
        const float size = float(kDrawSize);
        const struct {
            float x, y;
            uint32_t colour;
        } corners[] = {{0, 0, 0xFF0000FF},    {size, 0, 0xFF00FF00},    {0, size, 0xFFFF0000},
                       {size, 0, 0xFF00FF00}, {size, size, 0xFFFFFFFF}, {0, size, 0xFFFF0000}};
        for (const auto& corner : corners) {
            for (const char* e = elements; *e; ++e) {
                if (*e == 'p')
                    Call("vertex_position", {Real(buffer), Real(corner.x), Real(corner.y)});
                else if (*e == 'c')
                    Call("vertex_argb", {Real(buffer), Real(corner.colour)});
                else if (*e == 't')
                    Call("vertex_texcoord", {Real(buffer), Real(0.5), Real(0.5)});
                else
                    Call("vertex_float2", {Real(buffer), Real(corner.x / size), Real(corner.y / size)});
            }
        }
        Call("vertex_end", {Real(buffer)});
        return buffer;
    }

    // Makes a new surface on every call, so two results can be compared without one drawing over
    // the other. A texture of -1 means none.
    std::vector<uint32_t> Draw(int32_t buffer, int32_t texture)
    {
        const int32_t surface = Target();
        Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLELIST), Real(texture)});
        return Finish(surface);
    }

    VertexScope scope;
    ErrorCapture errors;
};

// Draws each buffer before and after freezing it and expects identical pixels, with and without a
// texture.
TEST_F(VertexDraw, AFrozenBufferDrawsTheSamePixelsAsItsCopyInTheBatch)
{
    const uint32_t blue = Rgba(0, 0, 255);
    const int32_t page = GR_Texture_CreateFromData(1, 1, reinterpret_cast<const uint8_t*>(&blue), 4);
    const struct {
        const char* name;
        std::initializer_list<const char*> adds;
        const char* elements;
        int32_t texture;
    } cases[] = {
        {"position and colour", {"vertex_format_add_position", "vertex_format_add_colour"}, "pc", -1},
        {"textured",
         {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"},
         "pct",
         page},
    };
    for (const auto& c : cases) {
        const int32_t buffer = Quad(MakeFormat(c.adds), c.elements);
        const std::vector<uint32_t> batched = Draw(buffer, c.texture);
        EXPECT_EQ(Number(Call("vertex_freeze", {Real(buffer)})), 0) << c.name;
        // Freezing gives up the CPU copy, so the second draw cannot be fed from it and has to come
        // from the GPU buffer.
        EXPECT_EQ(VertexBuffer_Get(buffer)->data, nullptr) << c.name;
        // Taken after the batched draw has been flushed. The frozen draw, including the flush in
        // Finish, must leave the count as it is.
        const int64_t draws = g_VertexBatch.drawCalls;
        EXPECT_EQ(Draw(buffer, c.texture), batched) << c.name << log.Text();
        EXPECT_EQ(g_VertexBatch.drawCalls, draws) << "a frozen buffer draws apart from the batch";
        // Two empty images would also be equal, so the batched one must differ from the cleared
        // target.
        EXPECT_NE(batched, std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 0, 0))) << c.name;
        if (c.texture < 0)
            continue;
        // Red and green are the low two bytes of a pixel. The texture multiplies the corner
        // colours by (0, 0, 255), so a white corner becomes (0, 0, 255) and the mask gives 0.
        for (uint32_t pixel : batched)
            EXPECT_EQ(pixel & 0xFFFFu, 0u) << "the blue texture leaves only blue: " << std::hex << pixel;
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
    // A failed draw is reported in the log and not as a script error, so both are searched.
    EXPECT_EQ(log.Text().find("Draw failed"), std::string::npos) << log.Text();
}

// First checks that a frozen buffer rejects fans, refilling, a second freeze and copying, then
// what a submit does after the device is recreated. The expected error texts all differ, so a call
// that raised nothing would leave the previous text in Last and fail.
TEST_F(VertexDraw, AFrozenBufferRefusesFansAndDrawsNothingOnceItsGPUCopyIsGone)
{
    const int32_t buffer = Quad(MakeFormat({"vertex_format_add_position", "vertex_format_add_colour"}), "pc");
    ASSERT_EQ(Number(Call("vertex_freeze", {Real(buffer)})), 0);
    Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLEFAN), Real(-1)});
    EXPECT_EQ(errors.Last(), "vertex_submit: Primitive type error.");
    // Passes the buffer's own format, so the refusal comes from the frozen state and not from a
    // format that does not fit.
    Call("vertex_begin", {Real(buffer), Real(VertexBuffer_Get(buffer)->format)});
    EXPECT_EQ(errors.Last(), "Illegal vertex buffer specified");
    Call("vertex_freeze", {Real(buffer)});
    EXPECT_EQ(errors.Last(), "vertex_freeze: Illegal vertex buffer specified.");
    Call("buffer_create_from_vertex_buffer", {Real(buffer), Real(1), Real(1)});
    EXPECT_EQ(errors.Last(), "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");

    // The frame in progress is ended before its device is replaced, and a new one is started
    // before anything is drawn again.
    End_Frame(false);
    GR_D3D_RecreateDevice();
    ASSERT_TRUE(GR_D3D_HasDevice());
    ASSERT_TRUE(Start_Frame());
    EXPECT_EQ(VertexBuffer_Get(buffer)->gpu, nullptr);
    // The submit adds nothing, so the black clear from Target is what remains.
    EXPECT_EQ(Draw(buffer, -1), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 0, 0)));
    // Repeats the failing submit so that the count below can show the message is not logged per
    // draw.
    Draw(buffer, -1);
    EXPECT_EQ(DrawOccurrences(log.Text(), "vertex_submit: frozen vertex buffer has lost its GPU data\n"), 1u)
        << log.Text();
    EXPECT_TRUE(VertexBuffer_Get(buffer)->frozen) << "it is not frozen again from nothing";
}

// A texture argument may be a pointer from surface_get_texture, a page number or -1. The quad's
// vertices are white, as the untextured case shows, so a textured draw gives the plain colour of
// its texture.
TEST_F(VertexDraw, ASubmitTakesEveryTextureValueAGameCanGet)
{
    int32_t id;
    if (!Function_Find("surface_get_texture", &id))
        InitGraphicFunctions();
    const int32_t format = MakeFormat(
        {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const int32_t buffer = TexturedQuad(format, float(kDrawSize));
    const int32_t blueSurface = Surface_Create(2, 2, -1);
    // Paints the source surface blue, then gives the target back before the surface is used as a
    // texture.
    ASSERT_TRUE(Surface_SetTarget(0, blueSurface));
    GR_Draw_Clear(Rgba(0, 0, 255));
    Surface_ResetTarget();
    const Val pointer = Call("surface_get_texture", {Real(blueSurface)});
    // The value must be a pointer, otherwise the first case would only repeat the page number
    // case.
    ASSERT_EQ(RValue_Kind(&pointer.v), VALUE_PTR);
    const uint32_t green = Rgba(0, 255, 0);
    const int32_t page = GR_Texture_CreateFromData(1, 1, reinterpret_cast<const uint8_t*>(&green), 4);
    const struct {
        const char* what;
        Val texture;
        uint32_t shown;
    } cases[] = {
        {"a surface's texture", pointer, Rgba(0, 0, 255)},
        {"a page number", Real(page), Rgba(0, 255, 0)},
        {"no texture", Real(-1), Rgba(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const int32_t surface = Target();
        Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLELIST), c.texture});
        EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kDrawSize * kDrawSize, c.shown)) << c.what;
        EXPECT_TRUE(errors.Messages().empty()) << c.what << ": " << errors.Last();
    }
    // The pointer has to resolve with the checks switched off as well.
    VertexBuffer_SetChecked(false);
    const int32_t surface = Target();
    Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLELIST), pointer});
    EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 0, 255))) << "release mode";
}

TEST_F(VertexDraw, AListsVerticesPastItsLastPrimitiveStayOutOfTheNextBuffer)
{
    const int32_t format = MakeFormat(
        {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // Six vertices make two triangles or three lines, so 7 and 8 vertices leave 1 and 2 over in a
    // triangle list, and 7 leave 1 over in a line list.
    for (const auto& [kind, extra] : {std::pair{PRIM_TRIANGLELIST, 1}, {PRIM_TRIANGLELIST, 2}, {PRIM_LINELIST, 1}}) {
        const int32_t stray = TexturedQuad(format, float(kDrawSize), 6 + extra);
        const int32_t whole = TexturedQuad(format, float(kDrawSize));
        const int32_t surface = Target();
        Call("vertex_submit", {Real(stray), Real(kind), Real(-1)});
        // Submitted without a flush in between. A leftover vertex kept in a triangle batch would
        // become the first corner of this buffer's first triangle and shift all the corners after
        // it.
        Call("vertex_submit", {Real(whole), Real(PRIM_TRIANGLELIST), Real(-1)});
        EXPECT_EQ(Finish(surface), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(255, 255, 255)))
            << kind << " with " << extra << " more";
        // Leaving the extra vertices out applies to what is drawn; the buffer still reports 7 or
        // 8.
        EXPECT_EQ(Number(Call("vertex_get_number", {Real(stray)})), 6 + extra) << "the buffer keeps them";
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// Release mode appends each value at its own size: values smaller than their
// elements leave fewer bytes than the vertices counted, a buffer begun again
// in a smaller format counts its vertices under the larger one it had.
TEST_F(VertexDraw, SubmitsAndFreezesReadOnlyTheBytesWritten)
{
    const int32_t wide = MakeFormat({"vertex_format_add_position_3d", "vertex_format_add_colour",
                                     "vertex_format_add_texcoord", "vertex_format_add_normal"});
    const int32_t narrow = MakeFormat({"vertex_format_add_colour"});
    // Past the 256 bytes the buffer starts with, as it grows by half.
    constexpr int32_t kVertices = 200;
    // Writes one float for each of the four elements, whatever its size, which needs the checks
    // off. That is 800 floats or 3200 bytes; at a stride of 36 bytes they hold 88 whole vertices,
    // although 200 were counted.
    auto shortWrites = [&](int32_t buffer) {
        Call("vertex_begin", {Real(buffer), Real(wide)});
        VertexBuffer_SetChecked(false);
        for (int32_t i = 0; i < kVertices * 4; ++i)
            Call("vertex_float1", {Real(buffer), Real(0)});
        VertexBuffer_SetChecked(true);
        Call("vertex_end", {Real(buffer)});
    };
    // The empty first pass gives the buffer the wide format. The second pass is left without
    // vertex_end, so 200 colours of 4 bytes are counted as vertices of the wide format: 800 bytes,
    // or 22 whole vertices at a stride of 36.
    auto reformatted = [&](int32_t buffer) {
        Call("vertex_begin", {Real(buffer), Real(wide)});
        Call("vertex_end", {Real(buffer)});
        Call("vertex_begin", {Real(buffer), Real(narrow)});
        for (int32_t i = 0; i < kVertices; ++i)
            Call("vertex_argb", {Real(buffer), Real(0)});
    };
    const int32_t stride = VertexFormat_Find(wide)->stride;
    // The two lambdas have different types, so they are wrapped in one std::function type to share
    // a list.
    for (const auto& fill : {std::function<void(int32_t)>(shortWrites), std::function<void(int32_t)>(reformatted)}) {
        for (const bool checked : {true, false}) {
            const int32_t buffer = int32_t(Number(Call("vertex_create_buffer_ext", {Real(256)})));
            fill(buffer);
            const VertexBuffer* record = VertexBuffer_Get(buffer);
            // The division drops a vertex that was written in part. This is the limit that the
            // copy and the freeze are held to below.
            const int32_t whole = int32_t(record->position / uint32_t(stride));
            EXPECT_EQ(VertexBuffer_WrittenVertices(*record, uint32_t(stride)), whole);
            VertexBuffer_SetChecked(checked);
            const int32_t surface = Target();
            // The pixels are not compared. The submit is here for how far it reads, with the
            // checks on and off.
            Call("vertex_submit", {Real(buffer), Real(PRIM_TRIANGLELIST), Real(-1)});
            Finish(surface);
            const Val copy = Call("buffer_create_from_vertex_buffer", {Real(buffer), Real(1), Real(1)});
            EXPECT_EQ(Number(Call("buffer_get_size", {copy})), double(whole) * stride);
            Call("buffer_delete", {copy});
            Call("vertex_freeze", {Real(buffer)});
            // Switched back on before the next round fills its buffer.
            VertexBuffer_SetChecked(true);
            // The freeze may be refused, depending on the fill and the checks, so the count is
            // compared when it went through.
            if (record->frozen) {
                EXPECT_EQ(record->vertexCount, whole);
            }
        }
    }
}

// A vertex stage that paints its second texture coordinate.
lxdata::ShaderStageDesc SecondUVVertexStage()
{
    lxdata::ShaderStageDesc stage = PassVertexStage(true);
    // Index 1 is what the body reads as TEXCOORD1, next to the first coordinate the base stage
    // already has.
    stage.inputs.push_back({"TEXCOORD", 1, "vec2"});
    // The second coordinate becomes red and green. COLOR0 is multiplied by zero, which keeps that
    // input referenced without changing the colour.
    stage.body = "out vec4 v_colour;\nout vec2 v_uv;\nvoid main()\n{\n"
                 "    gl_Position = lx_Matrices(4) * vec4(POSITION0, 1.0);\n"
                 "    v_colour = vec4(TEXCOORD1, COLOR0.b * 0.0, 1.0);\n    v_uv = TEXCOORD0;\n}\n";
    return stage;
}

lxdata::ShaderStageDesc VertexColourPixelStage()
{
    lxdata::ShaderStageDesc stage;
    // Declares v_uv to match the vertex stage's outputs, though the colour does not depend on it.
    stage.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n    target = v_colour;\n}\n";
    return stage;
}

TEST_F(VertexDraw, ASecondTextureCoordinateFeedsAGameShader)
{
    LoadedShaders shaders({Shader("second uv", SecondUVVertexStage(), VertexColourPixelStage())});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr) << log.Text();
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    // A custom element with texture coordinate usage, added after the ordinary one, becomes the
    // second coordinate of the vertex.
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT2), Real(VERTEX_USAGE_TEXCOORD)});
    const int32_t format = int32_t(Number(Call("vertex_format_end")));
    // The first coordinate is 0.5 at every corner, so a shader fed from it would paint a flat
    // middle tone and fail the limits below.
    const int32_t buffer = Quad(format, "pctu");
    Call("shader_set", {Real(0)});
    const std::vector<uint32_t> pixels = Draw(buffer, -1);
    // Red grows to the right and green downwards, from the second coordinate.
    EXPECT_LT(pixels[0] & 0xFF, 0x20u) << log.Text();
    // Pixel 7 is the top right one. Its centre lies at 7.5 / 8 = 0.94, about 239 of 255 and above
    // 0xE0 (224); the first pixel's 0.5 / 8 gives about 16, below 0x20 (32).
    EXPECT_GT(pixels[kDrawSize - 1] & 0xFF, 0xE0u);
    EXPECT_LT((pixels[kDrawSize - 1] >> 8) & 0xFF, 0x20u);
    // Index 7 * 8 = 56 is the bottom left pixel, where green is high.
    EXPECT_GT((pixels[(kDrawSize - 1) * kDrawSize] >> 8) & 0xFF, 0xE0u);
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// The shader wants two texture coordinates and the format has none. The mismatch goes to the log,
// once over two draws, and raises no script error.
TEST_F(VertexDraw, AFormatTheShaderCannotTakeDrawsNothingAndSaysSoOnce)
{
    LoadedShaders shaders({Shader("second uv", SecondUVVertexStage(), VertexColourPixelStage())});
    const int32_t buffer = Quad(MakeFormat({"vertex_format_add_position", "vertex_format_add_colour"}), "pc");
    Call("shader_set", {Real(0)});
    EXPECT_EQ(Draw(buffer, -1), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 0, 0)));
    Draw(buffer, -1);
    EXPECT_EQ(DrawOccurrences(log.Text(),
                              "Could not generate input layout (is there a mismatch between your shader and "
                              "vertex format?)\n"),
              1u)
        << log.Text();
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

TEST_F(VertexDraw, FormatsWithoutColourNeedAGameShader)
{
    LoadedShaders shaders({Shader("colour", PassVertexStage(false), ColourPixelStage())});
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_custom", {Real(VERTEX_TYPE_FLOAT4), Real(VERTEX_USAGE_COLOUR)});
    const int32_t format = int32_t(Number(Call("vertex_format_end")));
    const int32_t positionOnly = MakeFormat({"vertex_format_add_position"});
    const int32_t buffer = int32_t(Number(Call("vertex_create_buffer")));
    Call("vertex_begin", {Real(buffer), Real(positionOnly)});
    Call("vertex_position", {Real(buffer), Real(0), Real(0)});
    Call("vertex_end", {Real(buffer)});
    // No shader is set yet, so the built-in drawing has to handle the format and refuses it for
    // lack of a colour.
    Call("vertex_submit", {Real(buffer), Real(PRIM_POINTLIST), Real(-1)});
    EXPECT_EQ(errors.Last(),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
              "position and colour)");
    // Cleared so that the empty check further down covers just the submits made with the shader
    // set.
    errors.Clear();
    Call("shader_set", {Real(0)});
    // Sets u_colour to opaque green. The vertices below are white, so a green image shows that the
    // colour comes from the uniform.
    Call("shader_set_uniform_f",
         {Call("shader_get_uniform", {Real(0), Str("u_colour")}), Real(0), Real(1), Real(0), Real(1)});
    const int32_t colourBuffer = int32_t(Number(Call("vertex_create_buffer")));
    Call("vertex_begin", {Real(colourBuffer), Real(format)});
    const float size = float(kDrawSize);
    const float quad[][2] = {{0, 0}, {size, 0}, {0, size}, {size, 0}, {size, size}, {0, size}};
    for (const auto& corner : quad) {
        Call("vertex_position_3d", {Real(colourBuffer), Real(corner[0]), Real(corner[1]), Real(0)});
        Call("vertex_float4", {Real(colourBuffer), Real(1), Real(1), Real(1), Real(1)});
    }
    Call("vertex_end", {Real(colourBuffer)});
    // The same position-only buffer that was refused above, now accepted because a shader is set.
    Call("vertex_submit", {Real(buffer), Real(PRIM_POINTLIST), Real(-1)});
    EXPECT_TRUE(errors.Messages().empty()) << "a game shader takes any format: " << errors.Last();
    EXPECT_EQ(Draw(colourBuffer, -1), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 255, 0))) << log.Text();
}

TEST_F(VertexDraw, AThreeDFormatDrawsWithTheLitPairWhileLightingIsOn)
{
    const int32_t format = MakeFormat({"vertex_format_add_position_3d", "vertex_format_add_normal",
                                       "vertex_format_add_colour", "vertex_format_add_texcoord"});
    const int32_t buffer = int32_t(Number(Call("vertex_create_buffer")));
    Call("vertex_begin", {Real(buffer), Real(format)});
    const float size = float(kDrawSize);
    const float quad[][2] = {{0, 0}, {size, 0}, {0, size}, {size, 0}, {size, size}, {0, size}};
    for (const auto& corner : quad) {
        Call("vertex_position_3d", {Real(buffer), Real(corner[0]), Real(corner[1]), Real(0)});
        Call("vertex_normal", {Real(buffer), Real(0), Real(0), Real(-1)});
        // With red in the lowest byte, 0xFF00FFFF is red 255, green 255 and blue 0: the yellow
        // expected from the unlit draw.
        Call("vertex_argb", {Real(buffer), Real(0xFF00FFFF)});
        Call("vertex_texcoord", {Real(buffer), Real(0), Real(0)});
    }
    Call("vertex_end", {Real(buffer)});
    EXPECT_EQ(Draw(buffer, -1), std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(255, 255, 0))) << log.Text();
    LightTable_SetLighting(true);
    // Draw flushes before it returns, so the vertices are drawn while lighting is still on. It is
    // switched off right after, before the result is checked.
    const std::vector<uint32_t> lit = Draw(buffer, -1);
    LightTable_SetLighting(false);
    EXPECT_EQ(lit, std::vector<uint32_t>(kDrawSize * kDrawSize, Rgba(0, 0, 0))) << "no lights: only the black ambient";
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

}  // namespace
