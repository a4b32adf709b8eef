// A layer drawn under a game shader on an offscreen device.
#include "Files/Layer/Layer.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Shader/Shader_Use.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/ShaderTestSupport.h"

namespace {

using namespace drawtest;
using namespace shadertest;

using ShaderLayer = DrawStageTest;

// A background without a sprite fills the target with one quad; under a game
// shader that samples its base texture the quad carries the white page, so
// the colour comes through unchanged.
TEST_F(ShaderLayer, ABackgroundWithoutASpriteFillsTheTarget)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = room.height = 8;
    room.colour = 0;
    lxdata::LayerDesc background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 100;
    background.background.sprite = -1;
    background.background.colour = 0xFF00FF00;
    room.layers = {background};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("none")}, {room});
    LoadedShaders shaders({Shader("textured", PassVertexStage(true), BaseTexturePixelStage(0))});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr);
    Layer_FindByID(Room_Current, 1)->shader = 0;
    DrawRoom();
    EXPECT_EQ(Shader_GetCurrent(), nullptr) << "the layer resets its shader";
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 255, 0), {}}), "");
}

}  // namespace
