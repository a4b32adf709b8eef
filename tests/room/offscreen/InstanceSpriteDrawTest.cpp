// What the draw stage draws with sprites: instances without a Draw event,
// background, sprite and tile elements, the layer animation and the cursor.
#include "Files/Input/IO_State.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Scroll.h"
#include "Files/Run/Run_Step.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace drawtest;

// Builds small rooms from descriptions in memory, starts a game on them and compares the resulting
// pixels with boxes worked out by hand. A test opens a device, or skips, then fills in a room,
// passes it to StartGame with its objects and sprites and calls DrawRoom. Solid-coloured sprites
// make place, size and frame readable from the result. The animation tests also step
// Room_UpdateLayers or Run_Step and read the image indices of the live layer elements. Colour
// words hold red in the lowest byte, so a sprite pixel of 0xFFFF0000 is expected as blue.
constexpr uint32_t kRedPixel = Rgba(255, 0, 0);
constexpr uint32_t kGreenPixel = Rgba(0, 255, 0);
constexpr uint32_t kBluePixel = Rgba(0, 0, 255);
constexpr uint32_t kBlackPixel = Rgba(0, 0, 0);

lxdata::ObjectDesc SpriteObject(const char* name, int32_t sprite, std::vector<lxdata::ObjectEventDesc> events = {})
{
    lxdata::ObjectDesc object = ObjectNamed(name, std::move(events));
    object.sprite = uint32_t(sprite);
    return object;
}

lxdata::RoomDesc BlackRoom(int32_t width, int32_t height)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = width;
    room.height = height;
    room.colour = 0;
    return room;
}

// A sprite of -1 means none, and the layer then fills with the colour. With a sprite, the default
// colour of all ones leaves the image's own colours as they are.
lxdata::LayerDesc BackgroundLayer(int32_t id, int32_t depth, int32_t sprite, uint32_t colour = 0xFFFFFFFF)
{
    lxdata::LayerDesc layer;
    layer.name = "Background";
    layer.id = id;
    layer.type = 1;
    layer.depth = depth;
    layer.background.sprite = sprite;
    layer.background.colour = colour;
    return layer;
}

class SpriteDraws : public DrawStageTest {
protected:
    bool Open(int32_t width, int32_t height)
    {
        if (OpenDevice(width, height))
            return true;
        skipped = true;
        return false;
    }
    bool skipped = false;
};

// GTEST_SKIP returns from the function it stands in, so it has to expand in the test body; inside
// Open it could not end the test.
#define OPEN_OR_SKIP(w, h)                                                                                             \
    if (!Open(w, h))                                                                                                   \
    GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)"

TEST_F(SpriteDraws, InstancesWithoutADrawEventAreDrawnWithTheirSprite)
{
    OPEN_OR_SKIP(32, 16);
    // The square is 2x2 and red while the object's sprite is 4x4 and blue, so the pixels tell
    // which of the two was drawn.
    lxdata::ObjectDesc drawn = SpriteObject("drawn", 0, {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                                FillRect(self->x, self->y, self->x + 1, self->y + 1, 0x0000FF);
                                            })});
    lxdata::RoomDesc room = BlackRoom(32, 16);
    lxdata::RoomInstanceDesc wide = Placed(2, 100003, 20, 10);
    // The sprite is 4 pixels wide with its origin at 2, so doubled it runs from 20 - 2 * 2 = 16 to
    // 23. The height is unscaled, from 10 - 2 = 8 to 11.
    wide.xscale = 2.0f;
    // Placed takes the object's index first, in the order the objects are given to StartGame: 1 is
    // plain, 0 is drawn and 2 is centred.
    room.instances = {Placed(1, 100001, 2, 2), Placed(0, 100002, 10, 6), wide};
    room.layers = {InstanceLayer(1, 0, {100001, 100002, 100003})};
    StartGame(HeaderOfSize(32, 16), {drawn, SpriteObject("plain", 0), SpriteObject("centred", 1)}, {room},
              {{{0xFFFF0000}}, {{0xFF00FF00}, 4, 2, 2}});

    DrawRoom();

    // The Draw event replaces the sprite; the centred sprite's origin is at its middle.
    const Expected expected{kBlackPixel,
                            {{2, 2, 5, 5, kBluePixel}, {10, 6, 11, 7, kRedPixel}, {16, 8, 23, 11, kGreenPixel}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(SpriteDraws, ARoomWithoutLayersDrawsItsInstancesSprites)
{
    OPEN_OR_SKIP(16, 16);
    lxdata::RoomDesc room = BlackRoom(16, 16);
    room.instances = {Placed(0, 100001, 3, 4)};
    StartGame(HeaderOfSize(16, 16, 1), {SpriteObject("plain", 0)}, {room}, {{{0xFFFF0000}}});
    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {kBlackPixel, {{3, 4, 6, 7, kBluePixel}}}), "");
}

TEST_F(SpriteDraws, ABackgroundWithoutASpriteFillsTheTargetWhateverTheCamera)
{
    OPEN_OR_SKIP(16, 16);
    lxdata::RoomDesc room = BlackRoom(16, 16);
    room.flags = 1;
    lxdata::RoomViewDesc view;
    view.visible = true;
    // The view looks far outside the 16x16 room. A fill placed in room coordinates would miss it
    // and leave black, so green everywhere shows that the fill covers the target itself.
    view.xview = view.yview = 1000;
    view.wview = view.hview = view.wport = view.hport = 16;
    room.views = {view};
    room.layers = {BackgroundLayer(1, 100, -1, 0xFF00FF00)};
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("none")}, {room});
    DrawRoom();
    EXPECT_EQ(Differences(ApplicationSurface(), {kGreenPixel, {}}), "");
}

TEST_F(SpriteDraws, BackgroundsStartAtTheLayerOffsetTileAndStretch)
{
    struct Case {
        const char* name;
        bool htiled, vtiled, stretch;
        Expected expected;
    };
    // The 4x4 image has its origin at (2, 2) and the layer stands at (5, 3); with the origin
    // applied, the single image would start at (3, 1). Tiling across also fills the columns left
    // of the offset but keeps to rows 3 to 6. Stretching reaches the last pixel, 15, both ways.
    const Case cases[] = {
        {"one image at the layer offset, origin ignored",
         false,
         false,
         false,
         {kBlackPixel, {{5, 3, 8, 6, kBluePixel}}}},
        {"tiled across", true, false, false, {kBlackPixel, {{0, 3, 15, 6, kBluePixel}}}},
        {"tiled both ways", true, true, false, {kBluePixel, {}}},
        {"stretched over the room from the offset", false, false, true, {kBlackPixel, {{5, 3, 15, 15, kBluePixel}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OPEN_OR_SKIP(16, 16);
        lxdata::RoomDesc room = BlackRoom(16, 16);
        lxdata::LayerDesc layer = BackgroundLayer(1, 100, 0);
        layer.x = 5;
        layer.y = 3;
        layer.background.htiled = c.htiled;
        layer.background.vtiled = c.vtiled;
        layer.background.stretch = c.stretch;
        room.layers = {layer};
        StartGame(HeaderOfSize(16, 16), {ObjectNamed("none")}, {room}, {{{0xFFFF0000}, 4, 2, 2}});
        DrawRoom();
        EXPECT_EQ(Differences(ApplicationSurface(), c.expected), "");
        // One test body plays four games, so the fixture is taken down and set up again by hand
        // after each. Ending on SetUp leaves the framework's own TearDown a fixture to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(SpriteDraws, SpriteAndTileElementsDrawAtTheirPositionPlusTheLayerOffset)
{
    OPEN_OR_SKIP(24, 16);
    lxdata::RoomDesc room = BlackRoom(24, 16);
    lxdata::LayerDesc assets;
    assets.name = "Assets";
    assets.id = 1;
    assets.type = 3;
    assets.x = 1;
    assets.y = 2;
    lxdata::LayerSpriteDesc sprite;
    sprite.name = "graphic";
    sprite.sprite = 0;
    // With the layer's (1, 2) added, the element lands on (3, 3) and its 4x4 image ends at (6, 6).
    sprite.x = 2;
    sprite.y = 1;
    assets.sprites = {sprite};
    lxdata::RoomTileDesc tile;
    // In a layer's tile the image is a sprite index, here the green one. Left and top pick the
    // part of the image and do not move the tile: (12, 4) plus (1, 2) gives (13, 6), and the 2x2
    // part ends at (14, 7).
    tile.image = 1;
    tile.x = 12;
    tile.y = 4;
    tile.left = 1;
    tile.top = 1;
    tile.width = tile.height = 2;
    assets.tiles = {tile};
    room.layers = {assets};
    StartGame(HeaderOfSize(24, 16), {ObjectNamed("none")}, {room}, {{{0xFFFF0000}}, {{0xFF00FF00}}});
    DrawRoom();
    const Expected expected{kBlackPixel, {{3, 3, 6, 6, kBluePixel}, {13, 6, 14, 7, kGreenPixel}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(SpriteDraws, LayerAnimationAdvancesAndWrapsElementImages)
{
    OPEN_OR_SKIP(8, 8);
    lxdata::RoomDesc room = BlackRoom(8, 8);
    lxdata::LayerDesc background = BackgroundLayer(1, 100, 0);
    background.background.htiled = background.background.vtiled = true;
    background.background.imageSpeed = 1.0f;
    // With type 1 the image moves imageSpeed frames at each update, whatever the game speed; type
    // 0, used below, goes by time and so depends on the frame rate set after the start.
    background.background.speedType = 1;
    background.hspeed = 0.5f;
    lxdata::LayerDesc assets;
    assets.id = 2;
    assets.type = 3;
    assets.depth = 50;
    lxdata::LayerSpriteDesc perSecond;
    perSecond.sprite = 0;
    perSecond.imageSpeed = 1.0f;
    perSecond.speedType = 0;
    perSecond.x = 100;  // outside the room, over nothing
    assets.sprites = {perSecond};
    room.layers = {background, assets};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("none")}, {room},
              {{{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, 8, 0, 0, 30.0f}});
    GameSpeed_SetFPS(60.0);
    CLayer* layer = Layer_FindByID(Room_Current, 1);
    auto* element = static_cast<CLayerBackgroundElement*>(layer->elementHead);
    auto* sprite = static_cast<CLayerSpriteElement*>(Layer_FindByID(Room_Current, 2)->elementHead);
    // The casts above are unchecked, so the kinds are asserted before members of the derived
    // element types are read.
    ASSERT_EQ(element->kind, LAYER_ELEMENT_BACKGROUND);
    ASSERT_EQ(sprite->kind, LAYER_ELEMENT_SPRITE);

    Room_UpdateLayers(Room_Current);
    EXPECT_EQ(element->background->imageIndex, 1.0f);
    EXPECT_EQ(layer->x, 0.5f);
    DrawRoom();
    EXPECT_EQ(ApplicationSurface().At(0, 0), kGreenPixel) << "the second frame";
    // These make three updates in all. The background goes 1, 2, then 3, which wraps to 0, while
    // the other element gains 30 / 60 = 0.5 each time and reaches 1.5.
    Room_UpdateLayers(Room_Current);
    Room_UpdateLayers(Room_Current);
    EXPECT_EQ(element->background->imageIndex, 0.0f) << "wrapped after three frames";
    // Per second: 30 frames a second at 60 game frames a second.
    EXPECT_EQ(sprite->imageIndex, 1.5f);
    EXPECT_EQ(Sprite_GetFrameCountForAnimation(0), 3);
    EXPECT_EQ(Sprite_GetFrameCountForAnimation(7), 0);
}

// An instance's Animation End, which runs before the layers animate,
// deactivates an instance in the middle of a layer: the layer's other
// elements still animate that step.
TEST_F(SpriteDraws, ADeactivationBeforeTheLayerAnimationLeavesTheLayersElementsAnimated)
{
    OPEN_OR_SKIP(8, 8);
    constexpr int32_t kAnimationEnd = 7;
    lxdata::RoomDesc room = BlackRoom(8, 8);
    room.instances = {Placed(0, 100001), Placed(1, 100002), Placed(1, 100003)};
    room.layers = {InstanceLayer(1, 0, {100001, 100002, 100003})};
    // Without a sprite the image wraps, and Animation End runs, every step.
    lxdata::ObjectDesc ender = ObjectNamed("ender", {On(EVENT_OTHER, kAnimationEnd, [](CInstance*, VXObjectBase*) {
                                               Call("instance_deactivate_object", {Real(100002)});
                                           })});
    StartGame(HeaderOfSize(8, 8), {ender, ObjectNamed("plain")}, {room}, {{{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}}});
    // The element joins the layer that holds the three instances, so both share one element list
    // when the middle instance is deactivated.
    const int32_t id = int32_t(Number(Call("layer_sprite_create", {Real(1), Real(0), Real(0), Real(0)})));
    auto* sprite = static_cast<CLayerSpriteElement*>(Layer_FindElement(Room_Current, id, nullptr));
    ASSERT_NE(sprite, nullptr);
    // Starting from 0 at one frame a step, a single animation pass gives exactly 1. An element
    // passed over would stay at 0.
    sprite->imageIndex = 0.0f;
    sprite->imageSpeed = 1.0f;
    sprite->speedType = 1;
    Run_Step();
    // A deactivated instance can still be found by its id; the flag is what tells it apart.
    EXPECT_TRUE(Instance_FindById(100002)->instanceFlags & INSTANCE_FLAG_DEACTIVATED);
    EXPECT_EQ(sprite->imageIndex, 1.0f);
}

TEST_F(SpriteDraws, TheCursorSpriteIsDrawnAtTheMouseInWindowPixels)
{
    OPEN_OR_SKIP(32, 16);
    lxdata::RoomDesc room = BlackRoom(16, 16);
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("none")}, {room}, {{{0xFFFF0000}}});
    g_GameState.cursorSprite = 0;
    // The window is 32 wide but the application surface only 16, so x = 20 lies beyond the
    // surface. That is why the back buffer is compared here.
    g_IOFrame.deviceX[0] = 20;
    g_IOFrame.deviceY[0] = 5;
    DrawRoom();
    // The cursor and mouse are globals, put back before the comparison so that later draws do not
    // show a cursor.
    g_GameState.cursorSprite = -1;
    g_IOFrame.deviceX[0] = g_IOFrame.deviceY[0] = 0;
    EXPECT_EQ(Differences(BackBuffer(), {kBlackPixel, {{20, 5, 23, 8, kBluePixel}}}), "");
}

}  // namespace
