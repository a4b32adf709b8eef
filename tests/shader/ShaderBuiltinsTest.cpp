// The shader builtins through the builtin table and the uniform writer under
// them, on an offscreen device with shaders from the writer.
#include <cstring>

#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Shader/Shader_Services.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace gfxtest;
using namespace shadertest;

// Gives every test a live device with the shader and 3D builtins registered. The tests go mostly
// through Call, as a script would, then look at the globals and constant buffers behind the
// builtins.
class ShaderBuiltins : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        // The lookup by name skips registration when an earlier test in the same process has
        // already done it; id only receives the result and is not read.
        if (!Function_Find("shader_set", &id))
            InitShaderFunctions();
        if (!Function_Find("draw_light_enable", &id))
            Graphics3D_Init();
    }
    // The current shader and the light table are global, so both are put back here, while the
    // device still exists, before the base class takes it down.
    void TearDown() override
    {
        Shader_Reset();
        LightTable_Reset();
        DeviceTest::TearDown();
    }

    // Reserves one vertex of a plain batch, so that a flush shows.
    static void PendingVertex() { VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_COLOUR, 3); }

    // Handles are script numbers, hence the double. The result is -1 when the shader index is
    // illegal or the shader could not be made, and several tests pass it straight on to a setter.
    double Uniform(int32_t shader, const char* name)
    {
        return Number(Call("shader_get_uniform", {Real(shader), Str(name)}));
    }

    // As a member it exists before SetUp runs and outlives TearDown. Messages pile up during a
    // test, so a test that compares the whole list calls Clear first.
    ErrorCapture errors;
};

// The member order matters to the tests: "after" follows "pair", "rowMatrix" follows
// "columnMatrix" and "tail" follows "rowMatrix", so a write that runs past its constant shows up
// in the neighbour. Moving a member weakens those checks.
lxdata::ShaderDesc Members(const std::string& name, uint32_t kind = 4)
{
    lxdata::ShaderMemberDesc columnMatrix = Member("columnMatrix", 4, 4);
    // The class code is what sets this matrix apart from "rowMatrix", which has the same size; the
    // transposing test depends on the difference.
    columnMatrix.classCode = 5;
    return ShaderWithPixelMembers(name,
                                  {Member("pair", 2, 1, 2), Member("after", 4), Member("vector", 4), Member("count", 1),
                                   columnMatrix, Member("rowMatrix", 4, 4), Member("tail", 4)},
                                  kind);
}

TEST_F(ShaderBuiltins, TheFamilyRegistersItsNamesInOrder)
{
    // Each row is a name and its argument count. The two setters with -1 take a varying number of
    // values: the tests below call them with anything from one to seven arguments.
    const FamilyRow family[] = {
        {"shader_set", 1},
        {"shader_reset", 1},
        {"shader_current", 0},
        {"shader_get_name", 1},
        {"shader_get_uniform", 2},
        {"shader_get_sampler_index", 2},
        {"shader_is_compiled", 1},
        {"shaders_are_supported", 0},
        {"shader_set_uniform_f", -1},
        {"shader_set_uniform_i", -1},
        {"shader_set_uniform_f_array", 2},
        {"shader_set_uniform_i_array", 2},
        {"shader_set_uniform_matrix", 1},
        {"shader_set_uniform_matrix_array", 2},
        {"texture_set_stage", 2},
        {"texture_get_texel_width", 1},
        {"texture_get_texel_height", 1},
    };
    EXPECT_TRUE(RegisteredInOrder(family));
}

TEST_F(ShaderBuiltins, IllegalHandlesAreReported)
{
    // One shader is loaded, so index 0 is the only legal one and 1 is the first past the end.
    LoadedShaders shaders({Members("members")});
    Call("shader_set", {Real(1)});
    EXPECT_EQ(errors.Last(), "Illegal shader handle");
    EXPECT_EQ(Number(Call("shader_current")), -1);
    // The name lookup answers with undefined and a message that carries the index, where the other
    // builtins here return a number and share one message.
    EXPECT_TRUE(Call("shader_get_name", {Real(4)}).IsUndefined());
    EXPECT_EQ(errors.Last(), "Illegal shader index 4");
    EXPECT_EQ(Text(Call("shader_get_name", {Real(0)})), "members");
    // Cleared so that the list compared below holds exactly one message for each of the next three
    // calls.
    errors.Clear();
    EXPECT_EQ(Number(Call("shader_get_uniform", {Real(-1), Str("pair")})), -1);
    EXPECT_EQ(Number(Call("shader_get_sampler_index", {Real(2), Str("pair")})), -1);
    EXPECT_EQ(Number(Call("shader_is_compiled", {Real(1)})), 0);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>(3, "Illegal shader handle"));
    EXPECT_EQ(Number(Call("shader_is_compiled", {Real(0)})), 1);
    EXPECT_EQ(Number(Call("shaders_are_supported")), 1);
}

TEST_F(ShaderBuiltins, ChoosingTheShaderAppliesOnlyAChange)
{
    LoadedShaders shaders({Members("first"), Members("second")});
    // The draw call count runs on from earlier work, so the test compares against its value at the
    // start rather than against zero.
    const int64_t draws = g_VertexBatch.drawCalls;
    PendingVertex();
    Call("shader_set", {Real(0)});
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(0));
    // PendingVertex leaves the count at 3. A count of 0 therefore means the batch was flushed, and
    // 3 means it was left alone.
    EXPECT_EQ(g_VertexBatch.count, 0) << "applying flushes the batch";
    EXPECT_EQ(g_VertexBatch.drawCalls, draws + 1);
    PendingVertex();
    Call("shader_set", {Real(0)});
    EXPECT_EQ(g_VertexBatch.count, 3) << "the pending shader again applies nothing";
    EXPECT_EQ(Number(Call("shader_current")), 0);
    // Index -1 is a legal way to choose no shader: no error is reported, and the base texture
    // stage goes back to 0.
    Call("shader_set", {Real(-1)});
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    EXPECT_EQ(g_BaseTextureStage, 0);
    EXPECT_EQ(g_VertexBatch.count, 0);
    PendingVertex();
    // No shader is current at this point, yet the batch is flushed. That is the difference from
    // shader_set, which skips the flush when nothing changes.
    Call("shader_reset", {Real(0)});
    EXPECT_EQ(g_VertexBatch.count, 0) << "reset flushes even with nothing pending";
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    Call("shader_set", {Real(1)});
    // The argument does not pick a shader: shader 1 is current, 0 is passed, and shader 1 is still
    // dropped.
    Call("shader_reset", {Real(0)});
    EXPECT_EQ(Number(Call("shader_current")), -1);
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    EXPECT_TRUE(errors.Messages().empty());
}

struct ReportedContext {
    bool fragment = false;
    std::string name;
};
// The hook installed below is a lambda without captures, so it needs a global to leave its
// arguments in.
ReportedContext g_ReportedContext;

TEST_F(ShaderBuiltins, ApplyingAShaderThatCannotBeMadeReportsItsText)
{
    lxdata::ShaderDesc broken = Members("broken");
    // Only the pixel stage gets bytecode that this device cannot use, so the report must name the
    // fragment side and not the vertex side.
    broken.pixel->bytecode = lxdata::ShaderDirect3DBytecode();
    LoadedShaders shaders({broken});
    // The whole service table is copied and put back right after the one call, before any
    // expectation runs, so the hook cannot reach later tests.
    const ShaderServices saved = g_ShaderServices;
    g_ShaderServices.setErrorContext = [](bool fragment, const char* name) { g_ReportedContext = {fragment, name}; };
    Call("shader_set", {Real(0)});
    g_ShaderServices = saved;
    EXPECT_EQ(errors.Last(), "Pixel shader not compatible with this device");
    EXPECT_TRUE(g_ReportedContext.fragment);
    EXPECT_EQ(g_ReportedContext.name, "broken");
    // A shader that could not be made still becomes the current one. Scripts can tell by
    // shader_is_compiled returning 0, and its uniforms all look up as -1.
    EXPECT_EQ(Shader_GetCurrent(), Shader_Get(0));
    EXPECT_EQ(Number(Call("shader_is_compiled", {Real(0)})), 0);
    EXPECT_EQ(Number(Call("shader_get_uniform", {Real(0), Str("pair")})), -1);
}

TEST_F(ShaderBuiltins, UniformValuesLandInTheirConstant)
{
    LoadedShaders shaders({Members("members")});
    Call("shader_set", {Real(0)});
    const double vector = Uniform(0, "vector");
    // Six values go to a four-float constant: 1 to 4 are stored, 5 and 6 are dropped without an
    // error.
    Call("shader_set_uniform_f", {Real(vector), Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)});
    EXPECT_EQ(ConstantFloats(0, "vector"), (std::vector<float>{1, 2, 3, 4})) << "four values at most";
    Call("shader_set_uniform_f", {Real(vector)});
    EXPECT_EQ(ConstantFloats(0, "vector"), (std::vector<float>{1, 2, 3, 4})) << "the handle alone sets nothing";
    // Fewer values than the constant holds change only the leading components, so {1, 2, 3, 4}
    // becomes {9, 2, 3, 4}.
    Call("shader_set_uniform_f", {Real(vector), Real(9)});
    EXPECT_EQ(ConstantFloats(0, "vector"), (std::vector<float>{9, 2, 3, 4}));
    // The fraction is cut off towards zero: -7.9 is stored as -7, not -8.
    Call("shader_set_uniform_i", {Real(Uniform(0, "count")), Real(-7.9)});
    int32_t count;
    // The constant holds integer bits, so the bytes are copied into an int32_t instead of being
    // read as a float.
    memcpy(&count, ConstantBytes(0, "count").data(), 4);
    EXPECT_EQ(count, -7);
    Call("shader_set_uniform_f_array", {Real(vector), ArrayOf({Real(5), Real(6)})});
    EXPECT_EQ(ConstantFloats(0, "vector"), (std::vector<float>{5, 6, 3, 4}));
    // The integer setter does not look at the constant's own type. The bits of 1 and 2 land in a
    // float vector unconverted, which is why they are read back as ints; 2.5 is cut to 2.
    Call("shader_set_uniform_i_array", {Real(vector), ArrayOf({Real(1), Real(2.5)})});
    const std::vector<uint8_t> bytes = ConstantBytes(0, "vector");
    int32_t ints[2];
    memcpy(ints, bytes.data(), 8);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    // A missing uniform looks up as -1, so a script that passes the result on unchecked must get
    // no error. 99 stands for a handle past the last constant.
    Call("shader_set_uniform_f", {Real(-1), Real(1)});
    Call("shader_set_uniform_f", {Real(99), Real(1)});
    EXPECT_TRUE(errors.Messages().empty()) << "handles that name nothing are accepted";
}

TEST_F(ShaderBuiltins, ArrayFormsCheckTheirArray)
{
    LoadedShaders shaders({Members("members")});
    Call("shader_set", {Real(0)});
    const double rowMatrix = Uniform(0, "rowMatrix");
    // These three vertices stay pending through all the refused calls below; only the call that
    // really writes may flush them.
    PendingVertex();
    Call("shader_set_uniform_f_array", {Real(rowMatrix), Real(3)});
    EXPECT_EQ(errors.Last(), "Illegal argument type");
    EXPECT_EQ(g_VertexBatch.count, 3) << "a wrong argument flushes nothing";
    errors.Clear();
    Call("shader_set_uniform_f_array", {Real(rowMatrix), ArrayOf({})});
    EXPECT_EQ(errors.Last(), "Illegal array count");
    EXPECT_EQ(g_VertexBatch.count, 3) << "nothing written, so nothing drawn";
    // The two arrays sit on either side of the 16 elements of one matrix: fifteen is one short,
    // twenty has four to spare.
    Val fifteen = ArrayOf({});
    Val twenty = ArrayOf({});
    for (int32_t i = 0; i < 20; ++i) {
        const Val element = Real(i + 1);
        if (i < 15)
            Array_SetElement(&fifteen.v, &element.v, nullptr, i);
        Array_SetElement(&twenty.v, &element.v, nullptr, i);
    }
    errors.Clear();
    // An incomplete matrix is refused as a whole: none of the 15 values are written, so the
    // constant keeps its 16 zeros.
    Call("shader_set_uniform_matrix_array", {Real(rowMatrix), fifteen});
    EXPECT_EQ(errors.Last(), "Illegal array count");
    EXPECT_EQ(ConstantFloats(0, "rowMatrix"), std::vector<float>(16, 0.0f));
    errors.Clear();
    // Twenty elements make one whole matrix. Elements 1 to 16 are stored and the last four are
    // ignored without an error.
    Call("shader_set_uniform_matrix_array", {Real(rowMatrix), twenty});
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(g_VertexBatch.count, 0) << "a change draws the pending quads first";
    std::vector<float> first(16);
    for (int32_t i = 0; i < 16; ++i)
        first[size_t(i)] = float(i + 1);
    EXPECT_EQ(ConstantFloats(0, "rowMatrix"), first);
}

TEST_F(ShaderBuiltins, ArrayElementsTakeARegisterEachAndNeverPassTheConstant)
{
    LoadedShaders shaders({Members("members")});
    Call("shader_set", {Real(0)});
    const double pair = Uniform(0, "pair");
    // Fills the constant right behind "pair" with a known value, so that a write past the end of
    // "pair" would change a 7.
    Call("shader_set_uniform_f", {Real(Uniform(0, "after")), Real(7), Real(7), Real(7), Real(7)});
    // The constant spans six floats: four for the register of element 0, two of them padding, and
    // two for element 1, whose register is not filled up.
    Call("shader_set_uniform_f", {Real(pair), Real(1), Real(2), Real(3)});
    // float2[2]: element 0 in register 0, the third float at the start of register 1.
    EXPECT_EQ(ConstantFloats(0, "pair"), (std::vector<float>{1, 2, 0, 0, 3, 0}));
    const float five[] = {10, 11, 12, 13, 14};
    // Element 0 takes 10 and 11, element 1 takes 12 and 13. The fifth value has no place left and
    // is dropped, and the call still returns true.
    EXPECT_TRUE(Shader_SetUniformF(int32_t(pair), 5, five));
    EXPECT_EQ(ConstantFloats(0, "pair"), (std::vector<float>{10, 11, 0, 0, 12, 13}));
    EXPECT_EQ(ConstantFloats(0, "after"), (std::vector<float>{7, 7, 7, 7})) << "the neighbour is untouched";
    // The size complaints go to the debug console and not through the error capture, so the
    // console's text is collected from here on.
    TestConsole messages{g_pDebugConsole};
    const float six[] = {1, 1, 1, 1, 1, 1};
    // A true result does not mean that values were stored. Six values are too many and one is too
    // few for a float2, and both calls leave the constant as it was.
    EXPECT_TRUE(Shader_SetUniformF(int32_t(pair), 6, six));
    EXPECT_TRUE(Shader_SetUniformF(int32_t(pair), 1, six));
    EXPECT_EQ(messages.Text(),
              "Trying to set too much data for shader uniform pair...\n"
              "Trying to set too little data for shader uniform pair...\n");
    EXPECT_EQ(ConstantFloats(0, "pair"), (std::vector<float>{10, 11, 0, 0, 12, 13}));
}

TEST_F(ShaderBuiltins, Kind1ShadersTakeClass5MatricesTransposed)
{
    std::vector<float> matrix(16);
    std::vector<float> transposed(16);
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t k = 0; k < 4; ++k) {
            // The value spells its own place: row 1, column 2 is 12, at index 6 in matrix and at
            // index 9 in transposed.
            matrix[size_t(r * 4 + k)] = float(r * 10 + k);
            transposed[size_t(k * 4 + r)] = float(r * 10 + k);
        }
    }
    // The stored vector is held by reference, so matrix and transposed must outlive the table of
    // cases.
    struct Case {
        uint32_t kind;
        const char* constant;
        const std::vector<float>& stored;
    };
    // Only kind 1 together with class code 5 transposes. The other two cases change one condition
    // each and expect the matrix as given.
    const Case cases[] = {
        {1, "columnMatrix", transposed},
        {1, "rowMatrix", matrix},
        {4, "columnMatrix", matrix},
    };
    for (const Case& c : cases) {
        // Loading anew for each case starts the constants at zero, which the checks on the
        // neighbours rely on.
        LoadedShaders shaders({Members("matrices", c.kind)});
        Call("shader_set", {Real(0)});
        // Two matrices are offered to a constant with room for one; the second must be dropped,
        // not written into what follows.
        std::vector<float> two = matrix;
        two.insert(two.end(), matrix.begin(), matrix.end());
        EXPECT_TRUE(Shader_SetUniformMatrix(int32_t(Uniform(0, c.constant)), 2, two.data()));
        EXPECT_EQ(ConstantFloats(0, c.constant), c.stored) << c.kind << " " << c.constant;
        EXPECT_EQ(ConstantFloats(0, "tail"), std::vector<float>(4, 0.0f)) << "one matrix fits, no more";
        // For "columnMatrix" the direct neighbour is "rowMatrix". In the other case "rowMatrix" is
        // the target itself, so it cannot be expected to stay zero.
        if (std::string(c.constant) == "columnMatrix") {
            EXPECT_EQ(ConstantFloats(0, "rowMatrix"), std::vector<float>(16, 0.0f)) << "one matrix fits, no more";
        }
        // Drops the current shader before the loaded shaders go out of scope at the end of the
        // iteration.
        Call("shader_reset", {Real(0)});
    }
}

TEST_F(ShaderBuiltins, SettersNeedACurrentShaderWithTheConstant)
{
    LoadedShaders shaders({Members("members")});
    const float one[4] = {1, 0, 0, 0};
    // Handle 0 is fine once a shader is current, so the failure here comes only from there being
    // none.
    EXPECT_FALSE(Shader_SetUniformFValues(0, 1, one)) << "no shader current";
    Call("shader_set", {Real(0)});
    EXPECT_FALSE(Shader_SetUniformFValues(-1, 1, one));
    // Legal handles run from 0 to constantCount - 1. Both values just outside are refused and the
    // last one inside is accepted.
    EXPECT_FALSE(Shader_SetUniformFValues(D3DOf(0)->constantCount, 1, one));
    EXPECT_TRUE(Shader_SetUniformFValues(D3DOf(0)->constantCount - 1, 1, one));
}

TEST_F(ShaderBuiltins, ApplyingUploadsTheEngineConstants)
{
    lxdata::ShaderDesc lit = Members("lit");
    lit.vertex->buffers.push_back(
        {"lx_Lights",
         1,
         {Member("lx_Lights_Direction", 4, 1, 8), Member("lx_Lights_PosRange", 4, 1, 8),
          Member("lx_Lights_Colour", 4, 1, 8), Member("lx_AmbientColour", 4), Member("lx_LightingEnabled", 1)},
         {}});
    // The last member is lx_LightingEnabled. It is marked as an integer, and the test reads its
    // bytes back as an int32_t.
    lit.vertex->buffers[1].members.back().integer = true;
    LoadedShaders shaders({lit});
    for (int32_t i = 0; i < 8; ++i) {
        // Light i points along (i, 1, 0), so the directions differ from light to light. All of
        // this is set before a shader is current, so it is applying the shader that must upload
        // it.
        Call("draw_light_define_direction", {Real(i), Real(i), Real(1), Real(0), Real(0xFF8040)});
        Call("draw_light_enable", {Real(i), Real(1)});
    }
    Call("draw_light_enable", {Real(3), Real(0)});
    Call("draw_set_lighting", {Real(1)});
    // The top byte is alpha and the next one blue, with red lowest: 0x80FF0000 becomes red 0,
    // green 0, blue 1 and alpha 128/255.
    LightTable_SetAmbient(0x80FF0000);
    Matrix world = {};
    for (int32_t i = 0; i < 4; ++i)
        world.m[i][i] = 2.0f;
    Matrix_Set(MATRIX_WORLD, world);
    Call("shader_set", {Real(0)});
    const std::vector<float> colours = ConstantFloats(0, "lx_Lights_Colour");
    ASSERT_EQ(colours.size(), 32u);
    // Four floats per light: light 2 takes floats 8 to 11 and light 3, switched off above, takes
    // 12 to 15.
    const std::vector<float> lit2(colours.begin() + 8, colours.begin() + 12);
    const std::vector<float> off(colours.begin() + 12, colours.begin() + 16);
    EXPECT_EQ(off, std::vector<float>(4, 0.0f)) << "light 3 is off";
    // The colour 0xFF8040 has its red in the low byte: 0x40 is 64, giving 64/255, and the blue
    // byte 0xFF gives 1.
    EXPECT_FLOAT_EQ(lit2[0], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(lit2[2], 1.0f);
    EXPECT_EQ(ConstantFloats(0, "lx_Lights_Direction")[4 * 5], LightTable.lights[5].direction[0]);
    // Guards the comparison above: with a zero in the table, a constant that was not uploaded
    // would match as well.
    EXPECT_NE(LightTable.lights[5].direction[0], 0.0f);
    const std::vector<float> ambient = ConstantFloats(0, "lx_AmbientColour");
    EXPECT_EQ(ambient, (std::vector<float>{0, 0, 1, 128.0f / 255.0f}));
    int32_t lighting;
    memcpy(&lighting, ConstantBytes(0, "lx_LightingEnabled").data(), 4);
    EXPECT_EQ(lighting, 1);
    const std::vector<float> matrices = ConstantFloats(0, "lx_Matrices");
    // Five matrices of 16 floats. Index 2 * 16 + 5 = 37 below is m[1][1] of the third.
    ASSERT_EQ(matrices.size(), 80u);
    EXPECT_EQ(matrices[2 * 16 + 5], 2.0f) << "slot 2, the world matrix";
    world.m[1][1] = 3.0f;
    // The shader stays current and is not set again, so the change has to reach its constants
    // through Matrix_Set alone.
    Matrix_Set(MATRIX_WORLD, world);
    EXPECT_EQ(ConstantFloats(0, "lx_Matrices")[2 * 16 + 5], 3.0f) << "a new world matrix follows";
    // Only the handle is passed, no matrix. The 3 that turns up at index 5 is the one just put in
    // m[1][1] of the world matrix.
    Call("shader_set_uniform_matrix", {Real(Uniform(0, "rowMatrix"))});
    EXPECT_EQ(ConstantFloats(0, "rowMatrix")[5], 3.0f);
}

TEST_F(ShaderBuiltins, TextureValuesNameAPageOrNone)
{
    // The pixel values do not matter here; the test uses only the 8 by 4 size and the page number.
    const uint32_t white[8 * 4] = {};
    const int32_t page = GR_Texture_CreateFromData(8, 4, reinterpret_cast<const uint8_t*>(white),
                                                   int32_t(sizeof(white)));
    ASSERT_GE(page, 0);
    EXPECT_DOUBLE_EQ(Number(Call("texture_get_texel_width", {Real(page)})), 1.0 / 8);
    EXPECT_DOUBLE_EQ(Number(Call("texture_get_texel_height", {Real(page)})), 1.0 / 4);
    // A number that names no page gives a texel size of 1, on both sides of the range and without
    // an error.
    EXPECT_EQ(Number(Call("texture_get_texel_width", {Real(-1)})), 1);
    EXPECT_EQ(Number(Call("texture_get_texel_height", {Real(page + 1)})), 1);
    Call("texture_set_stage", {Real(2), Real(page)});
    EXPECT_EQ(g_StageTextures[2], GR_Texture_Get(page));
    // Stages -1 and 8 are accepted without an error, as the empty message list at the end shows.
    Call("texture_set_stage", {Real(-1), Real(page)});
    Call("texture_set_stage", {Real(8), Real(page)});
    Call("texture_set_stage", {Real(2), Real(-1)});
    EXPECT_EQ(g_StageTextures[2], nullptr);
    // A number past the pages that is no known page entry names no page.
    const double stranger = 123456789;
    EXPECT_EQ(Number(Call("texture_get_texel_width", {Real(stranger)})), 1);
    // Binds the page again first, so that the null pointer afterwards can only come from the
    // unknown number clearing the stage.
    Call("texture_set_stage", {Real(2), Real(page)});
    Call("texture_set_stage", {Real(2), Real(stranger)});
    EXPECT_EQ(g_StageTextures[2], nullptr);
    EXPECT_TRUE(errors.Messages().empty());
}

}  // namespace
