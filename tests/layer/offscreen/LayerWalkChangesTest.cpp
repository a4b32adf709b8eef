// What a Draw event does to the layers while the Draw walk runs: moving its
// own layer with layer_depth takes effect for the next walk, and a layer's
// shader changed meanwhile is still reset when the walk leaves the layer.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Files/Room/Room_Draw.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/ShaderTestSupport.h"
#include "tests/support/TestValues.h"

namespace layerwalkchanges {

using namespace drawtest;

constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kGreen = Rgba(0, 255, 0);
constexpr uint32_t kBlack = Rgba(0, 0, 0);
// Draws in one frame past which a Draw event stops moving layers, so that a
// walk that never ends shows as a failure.
constexpr int32_t kDrawsCap = 12;

// Per instance id, what its Draw event does once it has logged itself.
std::function<void(CInstance*)> g_OnDraw;

class LayerWalkChanges : public DrawStageTest {
protected:
    void TearDown() override
    {
        g_OnDraw = nullptr;
        DrawStageTest::TearDown();
    }

    // Instance 100001 on layer 1 (depth -10, the front), 100002 on layer 2 (depth 10).
    bool StartTwoLayers() { return StartLayers({-10, 10}); }

    // Layer i + 1 at depths[i], holding instance 100001 + i.
    bool StartLayers(const std::vector<int32_t>& depths)
    {
        if (!OpenDevice(8, 8))
            return false;
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = room.height = 8;
        room.colour = 0;
        for (int32_t i = 0; i < int32_t(depths.size()); ++i) {
            room.instances.push_back(Placed(0, 100001 + i));
            room.layers.push_back(InstanceLayer(i + 1, depths[size_t(i)], {100001 + i}));
        }
        lxdata::ObjectDesc logger = ObjectNamed("logger", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                                    g_TestEvents.log.push_back(std::to_string(self->id));
                                                    if (g_OnDraw)
                                                        g_OnDraw(self);
                                                })});
        StartGame(HeaderOfSize(8, 8), {logger}, {room});
        return true;
    }

    // The Draw events of one frame, in their order.
    std::vector<std::string> FrameDraws()
    {
        g_TestEvents.log.clear();
        DrawRoom();
        return g_TestEvents.log;
    }
};

double DepthOf(int32_t layer)
{
    return Number(Call("layer_get_depth", {Real(layer)}));
}

int32_t LayerOf(const CInstance* instance)
{
    return instance->id == 100001 ? 1 : 2;
}

TEST_F(LayerWalkChanges, TheFrontLayerSentBehindFromItsDrawEventIsDrawnOnceAndBehindFromTheNextFrame)
{
    if (!StartTwoLayers())
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    bool moved = false;
    g_OnDraw = [&](CInstance* self) {
        if (moved || self->id != 100001)
            return;
        moved = true;
        Call("layer_depth", {Real(1), Real(20)});
        EXPECT_EQ(DepthOf(1), 20.0) << "the depth is the new one at once";
    };
    EXPECT_EQ(FrameDraws(), (std::vector<std::string>{"100002", "100001"}));
    EXPECT_EQ(FrameDraws(), (std::vector<std::string>{"100001", "100002"}));
}

// Layers at 0, 10, 20 and 30; the front one's Draw event sends it to 35 and
// the next to 40, and makes a layer at 25: from the next frame each is in
// its depth's place.
TEST_F(LayerWalkChanges, LayersMovedAndMadeTogetherInADrawEventTakeTheirPlacesAfterTheWalk)
{
    if (!StartLayers({0, 10, 20, 30}))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    bool moved = false;
    g_OnDraw = [&](CInstance* self) {
        if (moved || self->id != 100001)
            return;
        moved = true;
        Call("layer_depth", {Real(1), Real(35)});
        Call("layer_depth", {Real(2), Real(40)});
        Call("layer_create", {Real(25)});
    };
    EXPECT_EQ(FrameDraws(), (std::vector<std::string>{"100004", "100003", "100002", "100001"}));
    EXPECT_EQ(FrameDraws(), (std::vector<std::string>{"100002", "100001", "100004", "100003"}));
    const Val layers = Call("layer_get_all");
    std::vector<double> depths;
    for (int32_t i = 0; i < int32_t(Number(Call("array_length", {layers}))); ++i)
        depths.push_back(DepthOf(int32_t(Number(Call("array_get", {layers, Real(i)})))));
    EXPECT_EQ(depths, (std::vector<double>{20, 25, 30, 35, 40}));
}

TEST_F(LayerWalkChanges, TwoLayersEachSendingItselfBehindTheOtherAtEveryDrawDrawOnceAFrame)
{
    if (!StartTwoLayers())
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    g_OnDraw = [](CInstance* self) {
        if (g_TestEvents.log.size() > size_t(kDrawsCap))
            return;
        const int32_t own = LayerOf(self);
        Call("layer_depth", {Real(own), Real(DepthOf(3 - own) + 1)});
    };
    for (int32_t frame = 0; frame < 2; ++frame) {
        std::vector<std::string> draws = FrameDraws();
        std::sort(draws.begin(), draws.end());
        EXPECT_EQ(draws, (std::vector<std::string>{"100001", "100002"})) << "frame " << frame + 1;
    }
}

// A swapping shader on the back layer, taken off it by its own Draw event:
// the front layer's red square is drawn without it.
TEST_F(LayerWalkChanges, ALayersShaderTakenOffWhileItDrawsIsResetWhenTheLayerEnds)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::ShaderStageDesc pixel;
    pixel.samplers = {{"sampler__lx_BaseTexture", 0}};
    pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n"
                 "    target = texture(sampler__lx_BaseTexture, v_uv).grba;\n}\n";
    startShaders = {shadertest::Shader("swap", shadertest::PassVertexStage(true), pixel)};
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = room.height = 8;
    room.colour = 0;
    room.instances = {Placed(0, 100001, 0, 0), Placed(1, 100002, 4, 4)};
    room.layers = {InstanceLayer(1, 10, {100001}), InstanceLayer(2, 0, {100002})};
    lxdata::ObjectDesc back = ObjectNamed("back", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                              Call("draw_sprite", {Real(0), Real(0), Real(self->x), Real(self->y)});
                                              Call("layer_shader", {Real(1), Real(-1)});
                                          })});
    lxdata::ObjectDesc front = ObjectNamed("front");
    front.sprite = 0;
    StartGame(HeaderOfSize(8, 8), {back, front}, {room}, {{{kRed}}});
    Call("layer_shader", {Real(1), Real(0)});
    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {kBlack, {{0, 0, 3, 3, kGreen}, {4, 4, 7, 7, kRed}}}), "");
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

}  // namespace layerwalkchanges
