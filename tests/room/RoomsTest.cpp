// Rooms from ROOM: a version-2 room with every field, its layers and their
// elements, the view cameras, and the record versions and flags.
#include <climits>
#include <cmath>

#include "Files/Camera/Camera_Load.h"
#include "Files/Code/Code.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Room/Room_Draw.h"
#include "tests/support/WorldTestSupport.h"
#include "tools/gamedata/Samples.h"

namespace {

using namespace lxdata;

// The room nearly every test here loads. Its fields differ from each other and mostly from the
// defaults, so a value read from the wrong place shows up.
RoomDesc MainRoom()
{
    RoomDesc room;
    room.name = "room_main";
    room.caption = "Main Room";
    room.width = 1024;
    room.height = 768;
    room.speed = 60;
    room.persistent = true;
    room.colour = 0x112233;
    room.showColour = false;
    // These two bits switch on viewsEnabled and clearWindow. Bit 4 works the other way round: set,
    // it turns clearDisplay off, as the record version test shows.
    room.flags = 1 | 2;
    // Only the first background is described; the remaining ones show the defaults.
    room.backgrounds = {{true, true, 3, 10, 20, false, true, 2, -1, true}};
    RoomViewDesc view;
    view.visible = true;
    view.xview = 100;
    view.yview = 50;
    view.wview = 320;
    view.hview = 240;
    view.xport = 8;
    view.wport = 800;
    view.hport = 600;
    view.hborder = 40;
    view.vborder = 30;
    view.hspeed = 4;
    view.object = 1;
    // Two views are described, the second with default values. Both get a camera, and the views
    // after them get none.
    room.views = {view, RoomViewDesc{}};
    RoomInstanceDesc first;
    first.x = 16;
    first.y = 32;
    first.id = 100001;
    first.imageSpeed = 0.0f;
    first.colour = 0x80FFFFFF;
    // Starts as a copy, so the two instances differ only in id and object and share position,
    // speed and colour.
    RoomInstanceDesc second = first;
    second.id = 100002;
    second.object = 1;
    room.instances = {first, second};
    room.tiles = {RoomTileDesc{}};
    room.physics = true;
    room.gravityX = 0.0f;
    room.gravityY = 9.8f;
    room.pixelsToMetres = 0.05f;

    LayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001, 100002};
    LayerDesc background;
    background.name = "Background";
    background.id = 2;
    background.type = 1;
    background.depth = 100;
    // The colour carries the alpha in its top byte: 0x80FF0000 loads as alpha 128/255 and blend
    // 0xFF0000.
    background.background = {true, false, 4, true, false, true, 0x80FF0000u, 1.0f, 0.5f, 1};
    LayerDesc assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.depth = -50;
    assets.x = 1.5f;
    assets.hspeed = -2.0f;
    // One asset layer holds a tile, a sprite and a sequence, so its element list mixes three
    // kinds.
    assets.tiles = {RoomTileDesc{5, 6, 7, 8, 9, 10, 11, 0, 10000002, 2.0f, 3.0f, 0xFF00FF00u}};
    assets.sprites = {LayerSpriteDesc{"spr_tree", 2, 10, 20, 1.5f, 0.5f, 0x40102030u, 0.25f, 1, 2.0f, 45.0f}};
    assets.sequences = {LayerSequenceDesc{"seq_intro", 1, 30, 40, 1.0f, 2.0f, 0xFFFFFFFFu, 1.5f, 7, 12.0f, 90.0f}};
    LayerDesc tiles;
    tiles.name = "Tiles";
    // The greatest layer id in the room, but not on the last layer, so a loader that just kept the
    // last id it read would be caught.
    tiles.id = 57;
    tiles.type = 4;
    tiles.depth = 50;
    tiles.tileSet = 2;
    tiles.width = 3;
    tiles.height = 2;
    // Six cells for 3 columns by 2 rows. The last one also uses high bits, which would be lost if
    // a cell were read as fewer than 32 bits.
    tiles.cells = {1, 2, 3, 4, 5, 0x10000006u};
    // A tile layer without tile set, size or cells: the layer itself must load, but with no
    // element on it.
    LayerDesc noTiles;
    noTiles.name = "NoTiles";
    noTiles.id = 6;
    noTiles.type = 4;
    noTiles.depth = 60;
    noTiles.visible = false;
    LayerDesc effect;
    effect.name = "Effect";
    effect.id = 5;
    effect.type = 6;
    effect.depth = -100;
    effect.effectEnabled = false;
    effect.effectType = "fx_tint";
    // Seven properties become four parameters: the two g_Amount entries join into one with two
    // values, while g_Texture and g_None, which has no value, are left out. g_Name has the same
    // type number as g_Texture but is kept.
    effect.properties = {{1, "g_Tint", "#FF0000FF"},    {0, "g_Amount", "0.5"}, {0, "g_Amount", "0.25"},
                         {2, "g_Texture", "image.png"}, {2, "g_Name", "hello"}, {0, "g_None", std::nullopt},
                         {1, "g_Short", "#80"}};
    room.layers = {instances, background, assets, tiles, noTiles, effect};
    return room;
}

// An empty optional in the list leaves a gap in the room table at that index.
GameDataFile GameWithRooms(std::vector<std::optional<RoomDesc>> rooms, GameHeaderDesc header = {})
{
    GameDataFile file = GameWith(header);
    file.Add("ROOM", BuildRooms(rooms));
    return file;
}

// The definition is copied out because the entry points to raw record bytes, which need not be
// aligned for the struct.
RoomInstanceDefinition Definition(const RoomEntryList& list, int32_t i)
{
    RoomInstanceDefinition d;
    memcpy(&d, list.entries[i], sizeof(d));
    return d;
}

// Gives the element at a position counted from the head, or null past the end. The cast is not
// checked, so callers compare the kind before they rely on fields of T.
template <typename T>
const T* ElementAt(const CLayer* layer, int32_t position)
{
    const CLayerElement* element = layer->elementHead;
    for (int32_t i = 0; i < position && element; ++i)
        element = element->next;
    return static_cast<const T*>(element);
}

class Rooms : public WorldTest { };

TEST_F(Rooms, VersionTwoRoomLoadsEveryFieldOfTheRecord)
{
    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    ASSERT_EQ(Room_Count(), 1);
    const CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->name, "room_main");
    EXPECT_STREQ(Room_GetName(0), "room_main");
    EXPECT_EQ(Room_Find("room_main"), 0);
    // Room names are matched with case, unlike layer names, where "instances" finds "Instances".
    EXPECT_EQ(Room_Find("ROOM_MAIN"), -1);
    EXPECT_STREQ(room->caption, "Main Room");
    EXPECT_EQ(room->width, 1024);
    EXPECT_EQ(room->height, 768);
    EXPECT_EQ(room->speed, 60);
    EXPECT_TRUE(room->persistent);
    EXPECT_EQ(room->colour, 0x112233);
    EXPECT_FALSE(room->showColour);
    EXPECT_EQ(room->creationCode, nullptr);
    EXPECT_TRUE(room->viewsEnabled);
    EXPECT_TRUE(room->clearWindow);
    EXPECT_TRUE(room->clearDisplay);
    EXPECT_TRUE(room->physicsEnabled);
    EXPECT_EQ(room->gravityX, 0);
    // Gravity is kept as a whole number: 9.8 loads as 9.
    EXPECT_EQ(room->gravityY, 9);
    EXPECT_FLOAT_EQ(room->pixelsToMetres, 0.05f);

    const RoomBackground& b = room->backgrounds[0];
    EXPECT_TRUE(b.visible && b.foreground && !b.htiled && b.vtiled);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.x, 10.0f);
    EXPECT_EQ(b.y, 20.0f);
    EXPECT_EQ(b.hspeed, 2.0f);
    EXPECT_EQ(b.vspeed, -1.0f);
    EXPECT_EQ(b.xscale, 1.0f);  // stretched, but no such background
    // The description sets neither blend nor alpha, so the background is white and opaque.
    EXPECT_EQ(b.blend, 0xFFFFFF);
    EXPECT_EQ(b.alpha, 1.0f);
    // The second background is not described: it has no index, but is tiled horizontally by
    // default.
    EXPECT_EQ(room->backgrounds[1].index, -1);
    EXPECT_TRUE(room->backgrounds[1].htiled);

    const RoomView& v = room->views[0];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.xview, 100.0f);
    EXPECT_EQ(v.hview, 240.0f);
    EXPECT_EQ(v.xport, 8);
    EXPECT_EQ(v.wport, 800);
    EXPECT_EQ(v.hport, 600);
    EXPECT_EQ(v.hborder, 40);
    EXPECT_EQ(v.vborder, 30);
    EXPECT_EQ(v.hspeed, 4);
    // MainRoom sets only hspeed; -1 is the default of vspeed.
    EXPECT_EQ(v.vspeed, -1);
    EXPECT_EQ(v.object, 1);
    EXPECT_EQ(v.surfaceId, -1);
    EXPECT_EQ(room->views[2].camera, -1);

    ASSERT_EQ(room->instances.count, 2);
    const RoomInstanceDefinition second = Definition(room->instances, 1);
    EXPECT_EQ(second.id, 100002);
    EXPECT_EQ(second.objectIndex, 1);
    EXPECT_EQ(second.x, 16);
    EXPECT_EQ(second.colour, 0x80FFFFFFu);
    // The code ids became positions in the creation-code table, in entry order.
    EXPECT_EQ(Definition(room->instances, 0).creationCode, 0);
    EXPECT_EQ(Definition(room->instances, 0).preCreateCode, 1);
    // Each instance takes two positions, creation code and then pre-create code, so entry i has 2i
    // and 2i + 1: entry 1 gets 2 and 3.
    EXPECT_EQ(second.creationCode, 2);
    EXPECT_EQ(second.preCreateCode, 3);
    // A position may be handed out without any code behind it.
    EXPECT_EQ(Code_Get(3), nullptr);
    EXPECT_EQ(room->tiles.count, 1);
    EXPECT_EQ(room->tileCount, 1);
}

TEST_F(Rooms, EachViewGetsACameraShowingItsArea)
{
    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    const CRoom* room = Room_Get(0);
    // The default camera takes slot 0, which is why the two views get 1 and 2.
    EXPECT_EQ(g_DefaultCameraId, 0);
    EXPECT_EQ(room->views[0].camera, 1);
    EXPECT_EQ(room->views[1].camera, 2);
    const CCamera* camera = g_CameraManager.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewX, 100.0f);
    EXPECT_EQ(camera->viewY, 50.0f);
    EXPECT_EQ(camera->viewWidth, 320.0f);
    EXPECT_EQ(camera->viewHeight, 240.0f);
    EXPECT_EQ(camera->borderX, 40.0f);
    EXPECT_EQ(camera->borderY, 30.0f);
    EXPECT_EQ(camera->speedX, 4.0f);
    EXPECT_EQ(camera->speedY, -1.0f);
    EXPECT_EQ(camera->target, 1);
    // The view matrix moves the centre of the view to the origin: -(100 + 320 / 2) = -260 for x
    // and -(50 + 240 / 2) = -170 for y.
    EXPECT_FLOAT_EQ(camera->viewMatrix.m[3][0], -260.0f);
    EXPECT_FLOAT_EQ(camera->viewMatrix.m[3][1], -170.0f);
    // Scales the view width of 320 to the range from -1 to 1, which is 2 wide.
    EXPECT_FLOAT_EQ(camera->projectionMatrix.m[0][0], 2.0f / 320.0f);
    // Cameras made later do not reuse the rooms' slots.
    EXPECT_EQ(g_CameraManager.searchStart, 2);
}

// Another game run in the same process after this one ended, as with a
// chained game file, numbers its cameras as the first did.
TEST_F(Rooms, AGameRunAfterAnEndedOneNumbersItsCamerasAsTheFirstDid)
{
    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    // Kept to show that the second game does not need a larger camera table than the first.
    const int32_t capacity = g_CameraManager.capacity;
    // The game end's order: rooms, objects, the game data, then the cameras.
    Room_FreeAll();
    Object_FreeAll();
    ResetLoaderState();
    CameraManager_Shutdown();
    // The shutdown must also forget the default camera. The next load can then make it again in
    // slot 0, and the views follow with 1 and 2.
    EXPECT_EQ(g_DefaultCameraId, -1);

    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    EXPECT_EQ(g_DefaultCameraId, 0);
    EXPECT_EQ(Room_Get(0)->views[0].camera, 1);
    EXPECT_EQ(Room_Get(0)->views[1].camera, 2);
    EXPECT_EQ(g_CameraManager.searchStart, 2);
    EXPECT_EQ(g_CameraManager.capacity, capacity);
}

TEST_F(Rooms, PortsReachingPastTheIntegersSizeTheWindowToTheLargestDisplay)
{
    RoomDesc far = MainRoom();
    // Adding the port width of 800 to this x gives 2147484447, past the largest 32-bit integer. A
    // sum that wrapped would turn negative instead of being held to the largest display size.
    far.views[0].xport = INT32_MAX;
    far.views[0].yport = INT32_MAX;
    ASSERT_TRUE(Load(GameWithRooms({far})));
    Room_UpdateWindowSize(Room_Get(0));
    int32_t width = 0;
    int32_t height = 0;
    Graphics_GetScreenSize(&width, &height);
    EXPECT_EQ(width, GR_D3D_GetMaxDisplayWidth());
    EXPECT_EQ(height, GR_D3D_GetMaxDisplayHeight());
}

TEST_F(Rooms, LayersStandInDepthOrderWithTheirElements)
{
    // The counter runs on from earlier loads in the process, so the first element id is compared
    // with the value before this load and not with a fixed number.
    const int32_t firstElement = Layer_NextElementId;
    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    const CRoom* room = Room_Get(0);
    ASSERT_EQ(room->layerCount, 6);
    std::vector<std::string> names;
    for (const CLayer* layer = room->layerHead; layer; layer = layer->next)
        names.push_back(layer->name);
    // The lowest depth comes first: -100, -50, Instances between, then 50, 60 and 100. MainRoom
    // lists the layers in another order, so the loader has to sort them.
    EXPECT_EQ(names, (std::vector<std::string>{"Effect", "Assets", "Instances", "Tiles", "NoTiles", "Background"}));
    // The greatest layer id found in the data, not the number of layers or the last id read.
    EXPECT_EQ(Layer_DataLastId, 57);
    EXPECT_EQ(Layer_FindByName(room, "instances"), Layer_FindByID(room, 1));
    EXPECT_EQ(Layer_FindByName(room, "nothing"), nullptr);

    // Instance elements go to the head of their layer: the last listed id comes first.
    const CLayer* instances = Layer_FindByID(room, 1);
    ASSERT_EQ(instances->elementCount, 2);
    EXPECT_EQ(ElementAt<CLayerInstanceElement>(instances, 0)->instanceId, 100002);
    EXPECT_EQ(ElementAt<CLayerInstanceElement>(instances, 1)->instanceId, 100001);
    // The element of 100001 was made first and so has the first id, although it now stands second
    // in the list.
    EXPECT_EQ(ElementAt<CLayerInstanceElement>(instances, 1)->id, firstElement);
    // Loading a stored room does not make its instances, and their elements are not ready yet.
    EXPECT_FALSE(ElementAt<CLayerElement>(instances, 0)->ready);
    // The map leads from an instance id to its layer element, the same object as in the list.
    EXPECT_EQ(room->instanceMap->Find(100001)->value, ElementAt<CLayerInstanceElement>(instances, 1));

    const CLayer* background = Layer_FindByID(room, 2);
    const auto* bg = ElementAt<CLayerBackgroundElement>(background, 0);
    ASSERT_EQ(bg->kind, LAYER_ELEMENT_BACKGROUND);
    // Compares the pointers: the element shares the name of its layer and has no copy.
    EXPECT_EQ(bg->name, background->name);
    EXPECT_EQ(bg->background->spriteIndex, 4);
    EXPECT_TRUE(bg->background->visible && bg->background->htiled && !bg->background->vtiled);
    EXPECT_TRUE(bg->background->stretch);
    EXPECT_EQ(bg->background->blend, 0xFF0000);
    EXPECT_FLOAT_EQ(bg->background->alpha, 128.0f / 255.0f);
    EXPECT_EQ(bg->background->imageIndex, 1.0f);
    EXPECT_EQ(bg->background->imageSpeed, 0.5f);
    EXPECT_EQ(bg->background->speedType, 1);

    const CLayer* assets = Layer_FindByID(room, 3);
    EXPECT_EQ(assets->x, 1.5f);
    EXPECT_EQ(assets->hspeed, -2.0f);
    // The list runs sequence, sprite, tile, the reverse of the order in which MainRoom fills them
    // in.
    ASSERT_EQ(assets->elementCount, 3);
    const auto* sequence = ElementAt<CLayerSequenceElement>(assets, 0);
    const auto* sprite = ElementAt<CLayerSpriteElement>(assets, 1);
    const auto* tile = ElementAt<CLayerTileElement>(assets, 2);
    ASSERT_EQ(sequence->kind, LAYER_ELEMENT_SEQUENCE);
    ASSERT_EQ(sprite->kind, LAYER_ELEMENT_SPRITE);
    ASSERT_EQ(tile->kind, LAYER_ELEMENT_TILE);
    EXPECT_STREQ(sprite->name, "spr_tree");
    EXPECT_EQ(sprite->spriteIndex, 2);
    EXPECT_EQ(sprite->x, 10.0f);
    EXPECT_EQ(sprite->y, 20.0f);
    EXPECT_EQ(sprite->imageIndex, 2.0f);
    // The frame position starts at the image index.
    EXPECT_EQ(sprite->framePosition, 2.0f);
    EXPECT_EQ(sprite->imageSpeed, 0.25f);
    EXPECT_EQ(sprite->speedType, 1);
    EXPECT_EQ(sprite->angle, 45.0f);
    // 0x40102030 splits into blend 0x102030 and an alpha of 0x40, which is 64/255.
    EXPECT_EQ(sprite->blend, 0x102030);
    EXPECT_FLOAT_EQ(sprite->alpha, 64.0f / 255.0f);
    EXPECT_STREQ(sequence->name, "seq_intro");
    EXPECT_EQ(sequence->sequenceIndex, 1);
    EXPECT_EQ(sequence->speedScale, 1.5f);
    EXPECT_EQ(sequence->extra, 7);
    EXPECT_EQ(sequence->headPosition, 12.0f);
    EXPECT_EQ(sequence->yscale, 2.0f);
    EXPECT_TRUE(tile->visible);
    // Tiles have no name in their description, unlike sprites and sequences.
    EXPECT_EQ(tile->name, nullptr);
    EXPECT_EQ(tile->x, 5.0f);
    EXPECT_EQ(tile->spriteIndex, 7);
    EXPECT_EQ(tile->left, 8);
    EXPECT_EQ(tile->height, 11);
    EXPECT_EQ(tile->yscale, 3.0f);
    EXPECT_EQ(tile->blend, 0x00FF00);
    EXPECT_EQ(tile->alpha, 1.0f);

    const auto* tilemap = ElementAt<CLayerTilemapElement>(Layer_FindByID(room, 57), 0);
    ASSERT_EQ(tilemap->kind, LAYER_ELEMENT_TILEMAP);
    EXPECT_EQ(tilemap->tileSet, 2);
    EXPECT_EQ(tilemap->width, 3);
    EXPECT_EQ(tilemap->height, 2);
    // A stored tilemap reads its cells from the loaded data. Only a duplicated room gets cells of
    // its own.
    EXPECT_FALSE(tilemap->tileDataOwned);
    uint32_t cell;
    // Index 5 is the sixth cell, column 2 of row 1 in a map 3 wide.
    memcpy(&cell, tilemap->tileData + 5, 4);
    EXPECT_EQ(cell, 0x10000006u);
    // Without a tile set the layer gets no tilemap element, but it stays in the room.
    EXPECT_EQ(Layer_FindByID(room, 6)->elementCount, 0);
    EXPECT_FALSE(Layer_FindByID(room, 6)->visible);
}

TEST_F(Rooms, EffectPropertiesBecomeParametersOfTheLayersEffect)
{
    ASSERT_TRUE(Load(GameWithRooms({MainRoom()})));
    const CLayer* layer = Layer_FindByID(Room_Get(0), 5);
    EXPECT_FALSE(layer->effectEnabled);
    EXPECT_FALSE(layer->effectActive);
    const LayerEffectInfo* info = layer->effectInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->typeName, "fx_tint");
    EXPECT_FALSE(info->singleLayer);  // an effect layer
    ASSERT_EQ(info->paramCount, 4);

    struct Expected {
        const char* name;
        int32_t type;
        std::vector<float> values;
    };
    // The parameters in the order of their first property. A colour gives four values, each byte
    // divided by 255, and bytes missing from a short one count as 0: "#80" gives 128/255 and three
    // zeros.
    const Expected expected[] = {
        {"g_Tint", LAYER_EFFECT_PARAM_FLOAT, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"g_Amount", LAYER_EFFECT_PARAM_FLOAT, {0.5f, 0.25f}},
        {"g_Name", LAYER_EFFECT_PARAM_STRING, {}},
        {"g_Short", LAYER_EFFECT_PARAM_FLOAT, {128.0f / 255.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const LayerEffectParam& param = info->params[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(param.name, expected[i].name);
        EXPECT_EQ(param.type, expected[i].type);
        // The type decides what values points to: an array of strings here, an array of floats
        // otherwise.
        if (param.type == LAYER_EFFECT_PARAM_STRING) {
            ASSERT_EQ(param.count, 1);
            EXPECT_STREQ(static_cast<char**>(param.values)[0], "hello");
            continue;
        }
        ASSERT_EQ(param.count, int32_t(expected[i].values.size()));
        for (int32_t v = 0; v < param.count; ++v)
            EXPECT_FLOAT_EQ(static_cast<float*>(param.values)[v], expected[i].values[v]);
    }
    // A layer without an effect has no effect data at all, not an empty one.
    EXPECT_EQ(Layer_FindByID(Room_Get(0), 3)->effectInfo, nullptr);
}

TEST_F(Rooms, RecordVersionFlagsAndFormatVersionDecideWhatIsRead)
{
    RoomDesc old = MainRoom();
    // With record version 1 the layers are not read, although the description still has all six.
    old.recordVersion = 1;
    old.flags = 0;
    old.instances.clear();
    RoomDesc noDisplayClear = MainRoom();
    // Only bit 4 is set, so this room does not clear the display, while the first room with flags
    // 0 does.
    noDisplayClear.flags = 4;
    GameHeaderDesc header;
    header.formatVersion = 5;
    header.majorVersion = 1;
    // Index 1 is a gap: it has no room, and the room after it keeps index 2.
    ASSERT_TRUE(Load(GameWithRooms({old, std::nullopt, noDisplayClear}, header)));

    const CRoom* first = Room_Get(0);
    EXPECT_EQ(first->layerCount, 0);
    EXPECT_FALSE(first->viewsEnabled);
    EXPECT_FALSE(first->clearWindow);
    EXPECT_TRUE(first->clearDisplay);
    EXPECT_FALSE(first->physicsEnabled);  // format version 5 has no physics
    EXPECT_EQ(first->gravityY, 0);
    EXPECT_EQ(first->views[0].camera, -1);  // no cameras before major version 2
    EXPECT_EQ(first->instances.count, 0);
    // A room without instances has its record's instance field set to 0.
    EXPECT_EQ(GameData_ReadU32(first->record + 48), 0u);

    // A gap and a negative index are answered with null or "<undefined>", so callers can ask about
    // any number.
    EXPECT_EQ(Room_Get(1), nullptr);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(-1), "<undefined>");
    EXPECT_FALSE(Room_Get(2)->clearDisplay);
    // The same game, with major version 1, still loads six layers here: the version in the room's
    // own record decides, not the header.
    EXPECT_EQ(Room_Get(2)->layerCount, 6);
}

}  // namespace

namespace {

// The writer's sample world, which the fuzz corpus also uses.
TEST_F(Rooms, TheSampleWorldLoads)
{
    image = std::make_unique<LoadedImage>(lxdata::WorldGame());
    ASSERT_TRUE(LoadImage(*image));
    EXPECT_EQ(Object_FindByName("obj_brick"), 3);
    // Object 1 finds an event that belongs to object 0, so the search goes on to events the object
    // does not own itself.
    EXPECT_EQ(Object_Find(1)->FindEvent(0, 0)->owner, 0);
    // Two different event numbers of one object may lead to the same event.
    EXPECT_EQ(Object_Find(0)->FindEvent(4, 3), Object_Find(0)->FindEvent(4, 2));
    EXPECT_EQ(Room_Get(0)->layerCount, 5);
    EXPECT_EQ(Room_Get(0)->instances.count, 2);
    EXPECT_NE(g_CameraManager.GetCamera(Room_Get(0)->views[0].camera), nullptr);
}

}  // namespace
