// Layer filters as a game changes them through the builtins, frame after
// frame on an offscreen device: from a Draw event of the filtered layer, with
// parameters the filter cannot use, from a parameter's valueOf while the pass
// runs, and under a camera with a view matrix of its own or a view port.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"
#include "tests/support/TestValues.h"

namespace layereffectchanges {

using namespace drawtest;

constexpr uint32_t kRoomBlue = 0xFF0000;
constexpr uint32_t kSquareRed = 0x0000FF;
constexpr uint32_t kBlue = Rgba(0, 0, 255);
constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kGreen = Rgba(0, 255, 0);
constexpr int32_t kLayer = 1;
constexpr const char* kSwapJson = R"({"name":"fx_swap","type":"filter","parameters":[
  {"name":"g_Tint","type":"float","elements":4,"defaults":[1,1,1,1]}]})";

// Samples its base texture with red and green swapped, times g_Tint.
lxdata::ShaderDesc SwapShader()
{
    lxdata::ShaderStageDesc pixel;
    pixel.samplers = {{"sampler__lx_BaseTexture", 0}};
    pixel.buffers = {{"lx_PSBuffer", 0, {shadertest::Member("g_Tint", 4)}, {}}};
    pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n"
                 "    target = texture(sampler__lx_BaseTexture, v_uv).grba * g_Tint;\n}\n";
    return shadertest::Shader("fx_swap_shader", shadertest::PassVertexStage(true), pixel);
}

// A swapping filter, for its own layer alone when asked.
Val Swap(bool singleLayer)
{
    Val fx = Call("fx_create", {Str("fx_swap")});
    if (singleLayer)
        Call("fx_set_single_layer", {fx, Real(1)});
    return fx;
}

// What the square's Draw event does after drawing it.
std::function<void()> g_AfterSquare;

class LayerEffectChanges : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        RegisterGameFamilies();
        int32_t id;
        if (!Function_Find("view_get_camera", &id))
            Camera_RegisterBuiltins();
        if (!Function_Find("matrix_build_lookat", &id))
            Graphics3D_Init();
        if (Variable_BuiltIn_Find("view_xport") < 0)
            Variable_BuiltIn_Init();
    }

    void TearDown() override
    {
        g_AfterSquare = nullptr;
        DrawStageTest::TearDown();
    }

    // A blue room whose instance layer 1 holds a red 4 x 4 square at (x, y),
    // drawn by its Draw event; false (the test skipped) without a device.
    bool Start(int32_t windowWidth, int32_t windowHeight, int32_t x, int32_t y,
               std::vector<lxdata::RoomViewDesc> views = {})
    {
        if (!OpenDevice(windowWidth, windowHeight))
            return false;
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = windowWidth;
        room.height = windowHeight;
        room.colour = kRoomBlue;
        room.flags = views.empty() ? 0 : 1;
        room.views = std::move(views);
        room.instances = {Placed(0, 100001, x, y)};
        room.layers = {InstanceLayer(kLayer, 0, {100001})};
        startShaders = {SwapShader()};
        startEffects = {{"fx_swap", kSwapJson}};
        lxdata::ObjectDesc square = ObjectNamed("square",
                                                {On(EVENT_DRAW, 0,
                                                    [](CInstance* self, VXObjectBase*) {
                                                        FillRect(self->x, self->y, self->x + 3, self->y + 3,
                                                                 kSquareRed);
                                                        if (g_AfterSquare)
                                                            g_AfterSquare();
                                                    }),
                                                 On(EVENT_OTHER, 10, [](CInstance*, VXObjectBase*) {})});
        StartGame(HeaderOfSize(windowWidth, windowHeight), {square}, {room});
        errors.Clear();
        return true;
    }

    // A frame's layer effects step and draw stage.
    static void Frame()
    {
        EffectsManager_Step(nullptr);
        DrawRoom();
    }

    static bool PoolInUse()
    {
        for (int32_t i = 0; i < g_EffectsManager.poolCount; ++i) {
            if (g_EffectsManager.pool[i]->inUse)
                return true;
        }
        return false;
    }
};

struct DrawEventChange {
    const char* name;
    std::function<void()> change;
    uint32_t square[4];  // in frames 1 to 4
};

class FilterChangedInItsLayersDraw : public LayerEffectChanges, public testing::WithParamInterface<DrawEventChange> { };

TEST_P(FilterChangedInItsLayersDraw, LeavesEveryFrameWhole)
{
    const DrawEventChange& c = GetParam();
    if (!Start(8, 8, 2, 2))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Call("layer_set_fx", {Real(kLayer), Swap(true)});
    g_AfterSquare = c.change;
    for (int32_t frame = 0; frame < 4; ++frame) {
        Frame();
        EXPECT_EQ(Differences(ApplicationSurface(), {kBlue, {{2, 2, 5, 5, c.square[frame]}}}), "")
            << "frame " << frame + 1;
        EXPECT_EQ(g_Surfaces.stackCount, 0);
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    EXPECT_FALSE(PoolInUse()) << "the filter's surface goes back to the pool";
}

// A full-target swap turns the red square green from the frame after its replacement.
INSTANTIATE_TEST_SUITE_P(Changes, FilterChangedInItsLayersDraw,
                         testing::Values(DrawEventChange{"NothingChanged", nullptr, {kGreen, kGreen, kGreen, kGreen}},
                                         DrawEventChange{"Cleared",
                                                         [] { Call("layer_clear_fx", {Real(kLayer)}); },
                                                         {kGreen, kRed, kRed, kRed}},
                                         DrawEventChange{"ReplacedByAFullTargetFilter",
                                                         [] {
                                                             Call("layer_set_fx", {Real(kLayer), Swap(false)});
                                                         },
                                                         {kGreen, kGreen, kGreen, kGreen}}),
                         [](const testing::TestParamInfo<DrawEventChange>& param) {
                             return std::string(param.param.name);
                         });

class UnusableParameter : public LayerEffectChanges, public testing::WithParamInterface<int> { };

TEST_P(UnusableParameter, NeverEndsTheGameFromTheDraw)
{
    if (!Start(8, 8, 2, 2))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    const Val values[] = {Undefined(), Str("abc"), NewStruct()};
    const Val fx = Swap(true);
    Call("layer_set_fx", {Real(kLayer), fx});
    Call("fx_set_parameter", {fx, Str("g_Tint"), values[GetParam()]});
    errors.Clear();
    for (int32_t frame = 0; frame < 4; ++frame) {
        Frame();
        const Pixels pixels = ApplicationSurface();
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool outside = x < 2 || x > 5 || y < 2 || y > 5;
                ASSERT_TRUE(!outside || pixels.At(x, y) == kBlue) << x << "," << y << " in frame " << frame + 1;
            }
        }
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

// Undefined, a text that is no number, and a struct without valueOf.
INSTANTIATE_TEST_SUITE_P(Values, UnusableParameter, testing::Values(0, 1, 2));

// A parameter's valueOf runs while the filter's pass sets its constants: it
// takes the filter off its layer, asks for a collection and runs an event,
// after which the collector's stress mode collects at once.
TEST_F(LayerEffectChanges, AFilterTakenAwayAndCollectedInItsOwnPassLivesUntilThePassEnds)
{
    if (!Start(8, 8, 2, 2))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    int32_t ran = 0;
    CInstance* square = Instance_FindById(100001);
    const ConvertingStruct tint("valueOf", [&] {
        ++ran;
        Call("layer_clear_fx", {Real(kLayer)});
        Call("gc_collect");
        CallOn(square, square, "event_user", {Real(0)});
        return Real(1);
    });
    {
        const Val fx = Swap(true);
        Call("layer_set_fx", {Real(kLayer), fx});
        Call("fx_set_parameter", {fx, Str("g_Tint"), tint});
    }
    GC_SetStressMode(GC_STRESS_FULL);
    Frame();
    Frame();
    GC_SetStressMode(GC_STRESS_OFF);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Differences(ApplicationSurface(), {kBlue, {{2, 2, 5, 5, kRed}}}), "") << "no filter in frame 2";
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

// A square at room (8, 4) seen through view 0 (16 x 16 at the room's
// corner): its own view matrix looks at x 12, 4 to the right of the view's
// area, so the square shows at x 4; and the same view shown in the right half
// of a window whose left half shows view 1. A filtered layer shows where the
// others do.
struct ViewCase {
    const char* name;
    int32_t windowWidth;
    std::vector<lxdata::RoomViewDesc> views;
    bool ownViewMatrix;
    int32_t left;  // of the square on the screen; its top is 4
};

class FilteredLayerView : public LayerEffectChanges, public testing::WithParamInterface<ViewCase> { };

TEST_P(FilteredLayerView, IsTheViewEveryLayerIsSeenThrough)
{
    const ViewCase& c = GetParam();
    if (!Start(c.windowWidth, 16, 8, 4, c.views))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    if (c.ownViewMatrix) {
        const Val camera = Call("view_get_camera", {Real(0)});
        const Val matrix = Call(
            "matrix_build_lookat",
            {Real(12), Real(8), Real(-16000), Real(12), Real(8), Real(0), Real(0), Real(1), Real(0)});
        Call("camera_set_view_mat", {camera, matrix});
    }
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
        if (filtered)
            Call("layer_set_fx", {Real(kLayer), Swap(true)});
        Frame();
        const uint32_t colour = filtered ? kGreen : kRed;
        const Pixels pixels = ApplicationSurface();
        EXPECT_EQ(pixels.At(c.left, 4), colour);
        EXPECT_EQ(pixels.At(c.left - 1, 4), kBlue) << "the square's left edge";
        EXPECT_EQ(pixels.At(c.left + 3, 7), colour);
        EXPECT_EQ(pixels.At(c.left + 4, 7), kBlue);
        EXPECT_EQ(pixels.At(c.left, 3), kBlue);
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Views, FilteredLayerView,
                         testing::Values(ViewCase{"OwnViewMatrix", 16, {View(0, 0, 16, 16, 0, 0, 16, 16)}, true, 4},
                                         ViewCase{
                                             "PortInTheRightHalf",
                                             32,
                                             {View(0, 0, 16, 16, 16, 0, 16, 16), View(16, 0, 16, 16, 0, 0, 16, 16)},
                                             false,
                                             24}),
                         [](const testing::TestParamInfo<ViewCase>& param) { return std::string(param.param.name); });

}  // namespace layereffectchanges
