// Filters on an offscreen device: a single-layer filter redirects its layer
// into a pooled surface and composites it back through its shader; a
// full-target filter passes everything drawn so far through it.
#include <cstring>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Event_Context.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader_Use.h"
#include "Platform/MemoryManager.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/ShaderTestSupport.h"

namespace filterhosttest {

using namespace drawtest;
using namespace shadertest;

// Colours drawn here keep red in the low byte, so the room's 0xFF0000 is blue.
constexpr uint32_t kRed = 0x0000FF;
// The default tint of ones leaves colours unscaled. g_Noise has no default, so the host has no
// such member until a test adds one. It is the second parameter, which makes its index in
// paramHandles 1.
constexpr const char* kSwapJson = R"({"name":"fx_swap","type":"filter","parameters":[
  {"name":"g_Tint","type":"float","elements":4,"defaults":[1,1,1,1]},
  {"name":"g_Noise","type":"sampler","elements":1,"options":"repeat|filter"}]})";

// Samples its base texture with red and green swapped, times g_Tint.
lxdata::ShaderDesc SwapShader()
{
    lxdata::ShaderStageDesc pixel;
    pixel.samplers = {{"sampler__lx_BaseTexture", 0}, {"g_Noise", 1}};
    // The host fills these constants by name: the texel size of the target, and for a sampler
    // parameter its name plus "Dimensions".
    pixel.buffers = {{"lx_PSBuffer",
                      0,
                      {Member("g_Tint", 4), Member("lx_pSurfaceTexelSize", 2), Member("g_NoiseDimensions", 2)},
                      {}}};
    // Red (1,0,0,1) becomes (0,1,0,1), while blue has neither red nor green and stays as it is.
    // The noise is multiplied by 0.0 so that it adds nothing to the colour yet is still used, as a
    // GLSL compiler may drop a sampler that is never read.
    pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n"
                 "    target = texture(sampler__lx_BaseTexture, v_uv).grba * g_Tint"
                 " + texture(g_Noise, v_uv) * 0.0;\n}\n";
    return Shader("fx_swap_shader", PassVertexStage(true), pixel);
}

lxdata::ObjectDesc RedSquare()
{
    // Event type 8 with subtype 0 is the draw event, the same pair that a test below sets by hand
    // when it calls the layer hooks directly.
    return ObjectNamed("red", {On(8, 0, [](CInstance* self, VXObjectBase*) {
                           FillRect(self->x, self->y, self->x + 3, self->y + 3, kRed);
                       })});
}

class FilterHosts : public DrawStageTest {
protected:
    // The room: blue, and a red square at (0, 0) on instance layer 1.
    void StartRoom(int32_t width, int32_t height)
    {
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = width;
        room.height = height;
        room.colour = 0xFF0000;
        room.instances = {Placed(0, 100001)};
        room.layers = {InstanceLayer(1, 0, {100001})};
        StartGame(HeaderOfSize(width, height), {RedSquare()}, {room}, {SolidSprite{{Rgba(0, 0, 255)}}});
        // The description goes straight into the manager under "fx_swap", which is the name
        // AddFilter creates from, so StartRoom has to run before AddFilter.
        auto* info = static_cast<EffectInfo*>(LX_ALLOC(sizeof(EffectInfo), true));
        EffectInfo_FromJson(info, kSwapJson);
        EffectsManager_AddInfo(String_Duplicate("fx_swap"), info);
    }

    // The filter on layer 1.
    FilterHost* AddFilter(bool singleLayer)
    {
        // Creation needs fx_swap_shader, so the tests load their shaders before they call this;
        // without the shader the result is null.
        EffectInstance* instance = EffectInstance_Create("fx_swap");
        if (!instance)
            return nullptr;
        // The parameter is read as raw data of the given type, and a bool is a single byte.
        const uint8_t single = singleLayer ? 1 : 0;
        EffectInstance_SetParameterFromData(instance, "lxAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &single);
        RValue value;
        value.obj = instance;
        value.flags = 0;
        value.kind = VALUE_OBJECT;
        // From here the layer's value keeps the instance alive. The pointer returned below does
        // not, so it is good for as long as the effect stays on the layer.
        Layer_SetEffect(Layer_FindByID(Room_Current, 1), &value);
        return static_cast<FilterHost*>(instance->Struct());
    }
};

TEST_F(FilterHosts, ASingleLayerFilterChangesOnlyItsLayer)
{
    // Without a software device the test is skipped, not failed, and this comes before anything
    // that needs graphics.
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartRoom(8, 8);
    LoadedShaders shaders({SwapShader()});
    // A shader that failed to compile shows up here with its text, not later as wrong pixels.
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr);
    ASSERT_NE(AddFilter(true), nullptr);
    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 0, 255), {{0, 0, 3, 3, Rgba(0, 255, 0)}}}), "");
    EXPECT_EQ(g_EffectsManager.poolCount, 1);
    // The surface stays in the pool for reuse but is no longer claimed once the layer has been
    // composited.
    EXPECT_FALSE(g_EffectsManager.pool[0]->inUse);
}

TEST_F(FilterHosts, LayerEndLeavesTheTargetStackAndRenderStateAsLayerBeginFoundThem)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartRoom(8, 8);
    LoadedShaders shaders({SwapShader()});
    FilterHost* host = AddFilter(true);
    ASSERT_NE(host, nullptr);
    // The hooks are called here outside DrawRoom, so the current event is set by hand to the draw
    // event and put back at the end for the tests that follow.
    const int32_t savedType = Run_CurrentEventType, savedSubtype = Run_CurrentEventSubtype;
    Run_CurrentEventType = 8;
    Run_CurrentEventSubtype = 0;
    // A target of the test's own is set before the snapshots, so LayerEnd has to return to that
    // surface and not merely to the default target.
    const int32_t target = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    const int32_t stack = g_Surfaces.stackCount;
    const RenderStateSet states = g_RenderStateManager.current;
    const int32_t stateDepth = g_RenderStateManager.depth;

    FilterHost_LayerBegin(host, 1);
    EXPECT_GE(host->tempSurface, 0);
    EXPECT_EQ(Surface_GetTarget(), host->tempSurface);
    // Drawn between the two hooks, the square lands in the temporary surface, and LayerEnd then
    // draws that surface onto `target`.
    FillRect(0, 0, 3, 3, kRed);
    FilterHost_LayerEnd(host, 1);

    // -1 means that the host holds no surface.
    EXPECT_EQ(host->tempSurface, -1);
    EXPECT_EQ(Surface_GetTarget(), target);
    EXPECT_EQ(g_Surfaces.stackCount, stack);
    EXPECT_EQ(g_RenderStateManager.depth, stateDepth);
    EXPECT_EQ(memcmp(&g_RenderStateManager.current, &states, sizeof(states)), 0);
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
    Surface_ResetTarget();
    Surface_Free(target, false);
    Run_CurrentEventType = savedType;
    Run_CurrentEventSubtype = savedSubtype;
}

TEST_F(FilterHosts, AFullTargetFilterReusesOnePooledSurfaceAcrossFrames)
{
    if (!OpenDevice(640, 480))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartRoom(640, 480);
    LoadedShaders shaders({SwapShader()});
    ASSERT_NE(AddFilter(false), nullptr);
    DrawRoom();
    const Pixels pixels = ApplicationSurface();
    EXPECT_EQ(pixels.At(1, 1), Rgba(0, 255, 0)) << "red became green";
    EXPECT_EQ(pixels.At(100, 100), Rgba(0, 0, 255)) << "blue stays blue";
    ASSERT_EQ(g_EffectsManager.poolCount, 1);
    // A copy, not a pointer, because the pool entry is gone by the end of the test while its
    // surface id is still needed for the last checks.
    const TempSurface pooled = *g_EffectsManager.pool[0];
    EXPECT_EQ(pooled.width, 640);
    EXPECT_EQ(pooled.height, 480);
    EXPECT_FALSE(pooled.inUse) << "given back in the same call";

    // Surface ids are handed out from this counter, so an unchanged value after the next frame
    // proves that the pooled surface was used again.
    const int32_t nextSurfaceId = g_Surfaces.nextId;
    EffectsManager_Step(nullptr);
    DrawRoom();
    EXPECT_EQ(g_Surfaces.nextId, nextSurfaceId) << "no surface made by the next frame";
    EXPECT_EQ(g_EffectsManager.poolCount, 1);
    EXPECT_EQ(g_EffectsManager.pool[0]->surface, pooled.surface);

    // The second DrawRoom was the last to request the surface. It outlasts the next two steps and
    // is freed by the third, which also empties the pool.
    EffectsManager_Step(nullptr);
    EffectsManager_Step(nullptr);
    EXPECT_TRUE(Surface_Exists(pooled.surface)) << "released one step ago";
    EffectsManager_Step(nullptr);
    EXPECT_FALSE(Surface_Exists(pooled.surface)) << "not requested for two steps";
    EXPECT_EQ(g_EffectsManager.poolCount, 0);
}

TEST_F(FilterHosts, ConstantsAndSamplersFollowTheTargetAndTheParameters)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartRoom(8, 8);
    LoadedShaders shaders({SwapShader()});
    FilterHost* host = AddFilter(false);
    ASSERT_NE(host, nullptr);
    // The real 0 is the index of the sprite made in StartRoom, whose size gives the 4 by 4
    // expected for g_NoiseDimensions.
    RValue sprite;
    RValue_SetReal(&sprite, 0);
    host->AddRValue("g_Noise", &sprite, EFFECT_MEMBER_FLAGS);
    const int32_t stage = host->paramHandles[1];
    ASSERT_GE(stage, 0);
    // SetConstants is called directly here, so the shader it writes to has to be set and applied
    // first.
    Shader_Set(Shader_Get(0));
    Shader_Apply();
    // A width and height of 0 have no finite texel size; the constant must come out as zeros
    // rather than as the result of a division by zero.
    FilterHost_SetConstants(host, 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(ConstantFloats(0, "lx_pSurfaceTexelSize"), (std::vector<float>{0.0f, 0.0f})) << "a size-0 target";
    EXPECT_EQ(ConstantFloats(0, "g_NoiseDimensions"), (std::vector<float>{4.0f, 4.0f}));
    EXPECT_EQ(ConstantFloats(0, "g_Tint"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    // "repeat" sets wrapping on both axes, and "filter" sets linear filtering for both magnifying
    // and minifying.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, SS_ADDRESSU), 0u) << "wrap";
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, SS_ADDRESSV), 0u) << "wrap";
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, SS_MAGFILTER), 1u) << "linear";
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, SS_MINFILTER), 1u) << "linear";
    Shader_Reset();
}

// An array parameter whose first item's valueOf empties the array: the
// constants are the items the array held when the pass began.
TEST_F(FilterHosts, AnArrayParametersItemThatEmptiesTheArrayLeavesTheItemsItHeld)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartRoom(8, 8);
    LoadedShaders shaders({SwapShader()});
    FilterHost* host = AddFilter(false);
    ASSERT_NE(host, nullptr);
    Val tint(ArrayOf({Real(0), Real(0.5), Real(0.5), Real(0.5)}));
    // Reading item 0 as a number runs this callback, which empties the array and returns 1. The
    // other three items must already have been taken by then to come out as 0.5.
    const ConvertingStruct emptying("valueOf", [&] {
        Array_Resize(tint.v.arr, 0);
        return Real(1);
    });
    // Replaces the 0 at the front, so the conversion that empties the array is the first one made.
    RValue_Copy(Array_GetItemPtr(tint.v.arr, 0), &static_cast<const Val&>(emptying).v);
    host->AddRValue("g_Tint", &tint.v, EFFECT_MEMBER_FLAGS);
    Shader_Set(Shader_Get(0));
    Shader_Apply();
    FilterHost_SetConstants(host, 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(ConstantFloats(0, "g_Tint"), (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f}));
    // The length of 0 proves that the callback ran, so the constants above were not read from an
    // untouched array.
    EXPECT_EQ(Array_GetLength(tint.v.arr), 0);
    Shader_Reset();
}

}  // namespace filterhosttest
