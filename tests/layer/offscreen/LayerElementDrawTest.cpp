// Background, sprite and tile elements made by the layer builtins, as the
// draw stage draws them: in the running room at once, in a stored room once
// that room starts.
#include "Files/Layer/Layer.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Run.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace drawtest;

constexpr uint32_t kElementRed = Rgba(255, 0, 0);
constexpr uint32_t kElementGreen = Rgba(0, 255, 0);
constexpr uint32_t kElementBlue = Rgba(0, 0, 255);
constexpr uint32_t kElementBlack = Rgba(0, 0, 0);
// Sprite 0 is a blue 4 x 4 square, sprite 1 a green one.
constexpr int32_t kBlueSprite = 0, kGreenSprite = 1;

lxdata::RoomDesc ElementRoom(int32_t width, int32_t height)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = width;
    room.height = height;
    // Colour 0 shows as black, so a room with no elements of its own reads back as kElementBlack.
    room.colour = 0;
    return room;
}

int32_t ElementDraws_Layer(int32_t depth, const char* name)
{
    return int32_t(Number(Call("layer_create", {Real(depth), Str(name)})));
}

// A background without a sprite on a deep layer: it fills the target with this colour.
void ElementDraws_FillBehind(uint32_t colour)
{
    const Val element = Call("layer_background_create", {Real(ElementDraws_Layer(100, "back")), Real(-1)});
    Call("layer_background_blend", {element, Real(colour)});
}

class ElementDraws : public DrawStageTest {
protected:
    // Returns false when no device opens, before any game is started, so a test must skip then and
    // make no layer calls.
    bool Start(int32_t rooms)
    {
        if (!OpenDevice(24, 16))
            return false;
        // The rooms are identical copies, so only what a test adds can make room 1 look different
        // from room 0.
        std::vector<std::optional<lxdata::RoomDesc>> descs(size_t(rooms), ElementRoom(24, 16));
        StartGame(HeaderOfSize(24, 16), {ObjectNamed("none")}, descs, {{{0xFFFF0000}}, {{0xFF00FF00}}});
        return true;
    }
    void TearDown() override
    {
        // The target room is global: a test that ends between setting and resetting it would
        // otherwise send the next test's layers to a stored room.
        Layer_TargetRoom = -1;
        DrawStageTest::TearDown();
    }
};

TEST_F(ElementDraws, MadeInTheRunningRoomTheyDrawAtTheirPlaces)
{
    if (!Start(1))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // Red is in the low byte here, so 0x0000FF reads back as kElementRed, not blue.
    ElementDraws_FillBehind(0x0000FF);
    const int32_t front = ElementDraws_Layer(0, "front");
    Call("layer_sprite_create", {Real(front), Real(2), Real(1), Real(kBlueSprite)});
    Call("layer_tile_create", {Real(front), Real(12), Real(4), Real(kGreenSprite), Real(1), Real(1), Real(2), Real(2)});
    // If drawn, this tile would cover 20 to 23 across and 10 to 13 down, inside the 24 x 16
    // target, so hiding it is what keeps it out of the result.
    const Val hidden = Call("layer_tile_create",
                            {Real(front), Real(20), Real(10), Real(kBlueSprite), Real(0), Real(0), Real(4), Real(4)});
    Call("layer_tile_visible", {hidden, Real(0)});

    DrawRoom();

    // Corners are inclusive: the 4 x 4 sprite at 2, 1 ends at 5, 4, and the 2 x 2 part of the
    // green sprite at 12, 4 ends at 13, 5.
    const Expected expected{kElementRed, {{2, 1, 5, 4, kElementBlue}, {12, 4, 13, 5, kElementGreen}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(ElementDraws, MadeInAStoredRoomTheyDrawOnceThatRoomStarts)
{
    if (!Start(2))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // Set before the layers are made, since both they and their elements have to land in room 1
    // while room 0 is running.
    Call("layer_set_target_room", {Real(1)});
    ElementDraws_FillBehind(0x00FF00);
    Call("layer_sprite_create", {Real(ElementDraws_Layer(0, "front")), Real(3), Real(3), Real(kBlueSprite)});
    Call("layer_reset_target_room");

    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {kElementBlack, {}}), "") << "the running room is left alone";

    Run_StartRoom(1, false);
    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {kElementGreen, {{3, 3, 6, 6, kElementBlue}}}), "");
}

}  // namespace
