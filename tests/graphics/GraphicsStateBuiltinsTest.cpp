// Colour, GPU state, matrix and light builtins through the builtin table.
#include <cmath>
#include <cstring>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

// Checks script-facing graphics builtins by calling them by name and comparing what the matching
// getters, the render state manager or the light table then hold. The tests share global state:
// render and sampler states, the matrix stack, the lights and the draw colour's alpha. SetUp puts
// the first three back before each test, so a test may count on the defaults and need not undo its
// own changes to them. Refused calls are checked through the message they leave in the error
// capture, which keeps growing during a test unless it is cleared.
class GraphicsBuiltins : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        int32_t id;
        // The table may already hold these builtins from an earlier test, so they are registered
        // only when one of them is not found.
        if (!Function_Find("make_colour_rgb", &id)) {
            InitGraphicFunctions();
            Graphics3D_Init();
        }
        g_RenderStateManager.SetDefaults();
        g_RenderStateManager.depth = 0;
        LightTable_Reset();
        // Goes through the builtin table, so it has to follow the registration above.
        Call("matrix_stack_clear");
    }
};

// Anything but an array gives an empty list, which then fails to match the expected one.
std::vector<double> Reals(const Val& value)
{
    std::vector<double> out;
    if (value.Kind() != VALUE_ARRAY)
        return out;
    for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i)
        out.push_back(RValue_GetReal(&value.v.arr->items[i]));
    return out;
}

// The parameter is a reference to exactly 16 floats, so an array of another size does not compile.
Val Reals16(const float (&m)[16])
{
    Val a = ArrayOf({});
    for (int32_t i = 0; i < 16; ++i) {
        // Array_SetElement takes an address, so the element needs a named value.
        const Val element = Real(m[i]);
        Array_SetElement(&a.v, &element.v, nullptr, i);
    }
    return a;
}

// Red is the low byte and blue the third: blue 255 is 255 x 65536 = 16711680. Hue, saturation and
// value run from 0 to 255, so hue 85 is a third of the circle, green, and hue 255 is back at red.
TEST_F(GraphicsBuiltins, ColoursPackTakeApartAndBlend)
{
    struct ColourCase {
        const char* name;
        std::initializer_list<Val> args;
        double expected;
    };
    // Making an RGB colour does not clamp: red 300 stays 300 and spills into the green byte. HSV
    // input is clamped, so saturation -40 acts as 0 and gives white. Taking apart reads a byte, so
    // red of -2 (0xFFFFFFFE) is 0xFE = 254.
    const ColourCase cases[] = {
        {"make_colour_rgb", {Real(255), Real(0), Real(0)}, 255},
        {"make_color_rgb", {Real(0), Real(0), Real(255)}, 16711680},
        {"make_colour_rgb", {Real(300), Real(0), Real(0)}, 300},
        {"make_colour_hsv", {Real(0), Real(0), Real(255)}, 16777215},
        {"make_colour_hsv", {Real(0), Real(255), Real(255)}, 255},
        {"make_colour_hsv", {Real(85), Real(255), Real(255)}, 65280},
        {"make_colour_hsv", {Real(255), Real(255), Real(255)}, 255},
        {"make_colour_hsv", {Real(0), Real(-40), Real(255)}, 16777215},
        {"colour_get_hue", {Real(65280)}, 85},
        {"colour_get_value", {Real(16777215)}, 255},
        {"colour_get_saturation", {Real(0x808080)}, 0},
        {"colour_get_red", {Real(-2)}, 254},
        {"color_get_green", {Real(0x123456)}, 0x34},
        {"colour_get_blue", {Real(0x123456)}, 0x12},
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(0.5)}, 0x808080},
        {"merge_colour", {Real(0x010203), Real(0xFFFFFF), Real(0)}, 0x010203},
        {"merge_colour", {Real(0x010203), Real(0xFFFFFF), Real(1)}, 0xFFFFFF},
        // 253 x 0.5 = 126.5: halves go to the even 126.
        {"merge_colour", {Real(0), Real(253), Real(0.5)}, 126},
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(Number(Call(c.name, c.args)), c.expected) << c.name;
}

// NaN and values past every integer stay within the colour's ranges: NaN
// counts as the low end of a clamp and a blend past 32 bits keeps no low bits.
TEST_F(GraphicsBuiltins, NaNAndExtremesStayWithinTheColourRanges)
{
    // A NaN hue becomes 0, which at full saturation is red, 255. A NaN saturation becomes 0 and
    // gives white, and a NaN value gives black. Infinity clamps to 255 in all three places, which
    // is red again.
    const struct {
        const char* name;
        std::initializer_list<Val> args;
        double expected;
    } cases[] = {
        {"make_colour_hsv", {Real(NAN), Real(255), Real(255)}, 255},
        {"make_colour_hsv", {Real(255), Real(NAN), Real(255)}, 16777215},
        {"make_colour_hsv", {Real(NAN), Real(NAN), Real(NAN)}, 0},
        {"make_colour_hsv", {Real(INFINITY), Real(INFINITY), Real(INFINITY)}, 255},
        {"make_colour_hsv", {Real(-INFINITY), Real(1e300), Real(255)}, 255},
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(NAN)}, 0},
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(1e30)}, 0},
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(-INFINITY)}, 0},
        // 255 x 2 = 510 keeps its low byte 0xFE; 255 x 2^24 is a multiple of 256.
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(2)}, 0xFEFEFE},
        {"merge_colour", {Real(0), Real(0xFFFFFF), Real(16777216)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Number(Call(c.name, c.args)), c.expected) << c.name;
    // The alpha given and the alpha stored: values outside 0 to 1 clamp to the nearer end and NaN
    // goes to 0.
    const std::pair<double, double> alphas[] = {{NAN, 0}, {INFINITY, 1}, {-INFINITY, 0}, {1e300, 1}};
    for (const auto& [given, stored] : alphas) {
        Call("draw_set_alpha", {Real(given)});
        EXPECT_EQ(Number(Call("draw_get_alpha")), stored) << given;
        // The stored alpha is 0 or 1 here, so the byte is exactly 0 or 255 and no rounding enters
        // the comparison.
        EXPECT_EQ(Colour_AlphaToByte(float(given)), uint32_t(stored * 255)) << given;
    }
    // SetUp does not set the alpha, so full opacity is put back for the tests that follow,
    // whichever row came last.
    Call("draw_set_alpha", {Real(1)});
}

TEST_F(GraphicsBuiltins, StartUpStateReadsTheDefaults)
{
    // No setter runs before these reads; they see what SetDefaults wrote in SetUp.
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 0);
    EXPECT_EQ(Number(Call("gpu_get_zfunc")), 4);
    EXPECT_EQ(Reals(Call("gpu_get_colourwriteenable")), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Number(Call("gpu_get_tex_max_aniso")), 16);
    EXPECT_EQ(Number(Call("gpu_get_tex_max_mip")), 16);
}

TEST_F(GraphicsBuiltins, BlendModesAndTheirReadBack)
{
    // The factor pair (5, 6) reads back as mode 0, although it was given as factors and not as a
    // mode.
    Call("gpu_set_blendmode_ext", {Real(5), Real(6)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 0);
    // The alpha pair (5, 2) differs from the colour pair (5, 6). No single mode describes that, so
    // the mode reads back as -1.
    Call("gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(5), Real(2)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), -1);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SEPARATEALPHABLENDENABLE), 1u);
    // Starts from the state that reads -1, so a result of 0 shows that the unknown mode was
    // applied and not ignored.
    Call("gpu_set_blendmode", {Real(7)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 0) << "an unknown mode acts as mode 0";
    Call("gpu_set_blendmode", {Real(3)});
    // Mode 3 is kept as the factors (1, 4), written to both the colour and the alpha pair.
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext_sepalpha")), (std::vector<double>{1, 4, 1, 4}));
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 3);
}

TEST_F(GraphicsBuiltins, ArrayFormsAndTheirLimits)
{
    Call("gpu_set_blendmode_ext", {ArrayOf({Real(2), Real(4), Real(9)})});
    // Has to come before the calls below, which add messages on purpose.
    EXPECT_TRUE(m_errors.Messages().empty()) << "three values are enough for two";
    EXPECT_EQ(Number(Call("gpu_get_blendmode_src")), 2);
    // A short array is refused, while the longer one above was accepted and its extra value
    // ignored.
    Call("gpu_set_colourwriteenable", {ArrayOf({Real(1), Real(0), Real(1)})});
    EXPECT_EQ(m_errors.Last(), "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    Call("gpu_set_colourwriteenable", {ArrayOf({Real(1), Real(0), Real(1), Real(0)})});
    EXPECT_EQ(Reals(Call("gpu_get_colorwriteenable")), (std::vector<double>{1, 0, 1, 0}));
    Call("gpu_set_zfunc", {Real(1), Real(2)});
    EXPECT_EQ(m_errors.Last(), "gpu_set_zfunc() - should be passed a single parameter");
    Call("gpu_set_blendenable");
    EXPECT_EQ(m_errors.Last(),
              "gpu_set_blendenable() - wrong number of parameters (takes a single true\f"
              "alse parameter)");
}

TEST_F(GraphicsBuiltins, FogKeepsItsValuesWhileDisabled)
{
    Call("gpu_set_fog", {Real(1), Real(255), Real(0), Real(100)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 0, 100}));
    // Switching fog off changes only the first value. The colour, start and end passed here (0, 5,
    // 6) are dropped and those of the earlier call remain.
    Call("gpu_set_fog", {Real(0), Real(0), Real(5), Real(6)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{0, 4278190335.0, 0, 100}));
}

TEST_F(GraphicsBuiltins, SamplerStagesAndRanges)
{
    // Stage 9 does not exist: the setter does nothing and reports no error. The getter below
    // answers -1 for stage 8, so 7 is the last stage.
    Call("gpu_set_texrepeat_ext", {Real(9), Real(1)});
    EXPECT_TRUE(m_errors.Messages().empty());
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_bias_ext", {Real(8)})), -1);
    Call("gpu_set_texrepeat_ext", {Real(3), Bool(true)});
    EXPECT_EQ(Number(Call("gpu_get_texrepeat_ext", {Real(3)})), 1);
    // Only stage 3 was changed, so the form without a stage still reads the default.
    EXPECT_EQ(Number(Call("gpu_get_texrepeat")), 0);
    // The form without a stage writes the others too, which is checked on the last one, stage 7.
    Call("gpu_set_tex_mip_bias", {Real(-0.5)});
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_bias_ext", {Real(7)})), -0.5);
    Call("gpu_set_tex_max_aniso", {Real(0)});
    EXPECT_EQ(Number(Call("gpu_get_tex_max_aniso_ext", {Real(5)})), 16) << "a value outside 1..16 writes nothing";
}

TEST_F(GraphicsBuiltins, StateMapRoundTripsAndAppliesByKey)
{
    const Val map = Call("gpu_get_state");
    CDS_Map* state = DsMap_Get(int32_t(Number(map)));
    ASSERT_NE(state, nullptr);
    // Pins the number of keys in the map; adding or removing a state key changes it.
    EXPECT_EQ(state->Size(), 98);
    // A copy from before the round trip. Comparing the bytes covers the whole set without naming
    // its members.
    const RenderStateSet before = g_RenderStateManager.current;
    Call("gpu_set_state", {map});
    EXPECT_EQ(memcmp(&before, &g_RenderStateManager.current, sizeof before), 0);

    // The values come in threes: key, number and text, with a null text where the number is meant.
    // The digit at the end of a key is the sampler stage, so magfilter3 is stage 3.
    const int32_t keys = DsMap_CreateFromPairs(3, "zfunc", 7.0, nullptr, "magfilter3", 0.0, nullptr, "MagFilter0", 0.0,
                                               nullptr);
    DsMap_AddDouble(keys, "minfilter", 0.0);
    Call("gpu_set_state", {Real(keys)});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZFUNC), 7u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, SS_MAGFILTER), 0u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SS_MAGFILTER), 1u) << "MagFilter0 matches nothing";
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SS_MINFILTER), 0u) << "a stem alone is stage 0";
    DsMap_Destroy(keys);
    // gpu_get_state makes a new map on each call and leaves it to the caller to destroy.
    DsMap_Destroy(int32_t(Number(map)));
    Call("gpu_set_state", {Real(99999)});
    EXPECT_EQ(m_errors.Last(), "gpu_set_state() - ds_map index is invalid");
}

TEST_F(GraphicsBuiltins, MatrixBuildMatchesTheWorkedExample)
{
    // The arguments are position (10, 20, 30), rotation (30, 45, 60) in degrees and scale (2, 3,
    // 5).
    const std::vector<double> m = Reals(
        Call("matrix_build", {Real(10), Real(20), Real(30), Real(30), Real(45), Real(60), Real(2), Real(3), Real(5)}));
    // The position fills the last row. The first three columns have the lengths 2, 3 and 5, so the
    // scale applies after the rotation: 1.31948² + 1.5² + 0.09473² = 4 = 2².
    const double expected[16] = {1.31948,  -1.30679, 3.06186, 0, 1.5, 1.29904, -2.5, 0,
                                 -0.09473, 2.36745,  3.06186, 0, 10,  20,      30,   1};
    // Stops the test before the loop indexes a list that is too short.
    ASSERT_EQ(m.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-4) << i;
    EXPECT_EQ(Reals(Call("matrix_transform_vertex", {Call("matrix_build_identity"), Real(1), Real(2), Real(3)})),
              (std::vector<double>{1, 2, 3}));
    Call("matrix_multiply", {ArrayOf({Real(1)}), ArrayOf({Real(1)})});
    EXPECT_EQ(m_errors.Last(), "Illegal matrix expected array with 16 elements");
    // A width of 0 has no orthographic projection and gives the identity, whereas the perspective
    // builder below returns undefined and reports an error.
    const Val ortho = Call("matrix_build_projection_ortho", {Real(0), Real(10), Real(1), Real(2)});
    EXPECT_EQ(Reals(ortho), Reals(Call("matrix_build_identity")));
    const Val none = Call("matrix_build_projection_perspective", {Real(0), Real(10), Real(1), Real(2)});
    EXPECT_EQ(none.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Last(), "matrix_build_projection_perspective() - can't have width or height of zero");
}

TEST_F(GraphicsBuiltins, MatrixStackPushesProductsAndStopsAtFifty)
{
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    Call("matrix_stack_push", {Reals16(scale)});
    // The stack starts at the identity, so the first product is the pushed matrix itself.
    EXPECT_EQ(Reals(Call("matrix_stack_top")), Reals(Reals16(scale)));
    Call("matrix_stack_push", {Reals16(move)});
    // N x M: the new matrix applies first, so its translation is scaled.
    EXPECT_EQ(Reals(Call("matrix_stack_top"))[12], 10);
    Call("matrix_stack_clear");
    // A push without an argument takes a place as well: fifty fit on a cleared stack and the next
    // one is refused.
    for (int i = 0; i < 50; ++i)
        Call("matrix_stack_push");
    EXPECT_TRUE(m_errors.Messages().empty());
    Call("matrix_stack_push");
    EXPECT_EQ(m_errors.Last(), "matrix_stack_push() - stack is full");
    Call("matrix_stack_clear");
    // Replaces the top without adding an entry. The pop then takes the last entry, which leaves an
    // empty stack whose top reads as the identity and not as the scale.
    Call("matrix_stack_set", {Reals16(scale)});
    Call("matrix_stack_pop");
    EXPECT_EQ(Number(Call("matrix_stack_is_empty")), 1);
    EXPECT_EQ(Reals(Call("matrix_stack_top")), Reals(Call("matrix_build_identity")));
}

TEST_F(GraphicsBuiltins, LightsKeepTheirScriptSideCopy)
{
    EXPECT_EQ(Reals(Call("draw_light_get", {Real(5)})), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
    // The direction is stored reversed and at length one: (0, 0, -2) becomes (0, 0, 1) in the
    // third to fifth values. Defining a light does not switch it on, so the first value stays 0.
    Call("draw_light_define_direction", {Real(2), Real(0), Real(0), Real(-2), Real(255)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Real(2)})), (std::vector<double>{0, 0, 0, 0, 1, 1, 4278190335.0}));
    Call("draw_light_enable", {Real(2), Bool(true)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Real(2)}))[0], 1);
    Call("draw_light_define_point", {Real(0), Real(10), Real(20), Real(30), Real(100), Real(0)});
    // The second value tells a point light (1) from a directional one (0). Colour 0 gains full
    // alpha and reads 0xFF000000 = 4278190080.
    EXPECT_EQ(Reals(Call("draw_light_get", {Real(0)})), (std::vector<double>{0, 1, 10, 20, 30, 100, 4278190080.0}));
    // Redefines light 0, which was a point light at x = 10, so the old position must be gone
    // afterwards.
    Call("draw_light_define_direction", {Real(0), Real(1), Real(0), Real(0), Real(0)});
    EXPECT_EQ(LightTable.lights[0].positionRange[0], 0.0f) << "a directional light has no position";
    EXPECT_EQ(Number(Call("draw_light_get_ambient")), 4294967295.0);
    // The ambient colour comes back as given, without the alpha that the light colours gain.
    Call("draw_light_define_ambient", {Real(8421504)});
    EXPECT_EQ(Number(Call("draw_light_get_ambient")), 8421504);
    for (double index : {8.0, -1.0}) {
        // Both indices give the same message, so one left by the first would hide a silent second
        // call.
        m_errors.Clear();
        Call("draw_light_enable", {Real(index), Bool(true)});
        EXPECT_EQ(m_errors.Last(), "Light index out of range - must be between 0 and 7 (inclusive)");
    }
}

}  // namespace
