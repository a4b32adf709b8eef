// Saved games on writer-made games of two rooms: loads queued for the next
// frame, the whole running state back after a save and load, and streams
// that are refused, changed or cut.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Input/IO_DeviceState.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_SaveGlobals.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/PendingRoom.h"
#include "tests/fuzz/GameStateFuzzGame.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace lxdata;

constexpr int32_t kGlobals = 3;

class GameSaveTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        IO_VirtualKeyCreateSlots();
    }

    void TearDown() override
    {
        Game_ClearQueuedLoad();
        for (int32_t handle : m_buffers)
            Buffer_Free(handle);
        IO_VirtualKeyFreeSlots();
        Variable_FreeGlobalMarks();
        InstancesTest::TearDown();
    }

    // Room 0: views with a camera, a legacy tile, background, tilemap,
    // asset and instance layers; room 1 empty. Three globals.
    void StartGame(bool physics = false, bool sequence = false)
    {
        startBackgrounds = {BackgroundDesc{}};
        RoomDesc first = RoomWith({Placed(0, 100001, 10, 20), Placed(0, 100002, 30, 40)});
        first.flags = 1;
        first.physics = physics;
        RoomViewDesc view;
        view.visible = true;
        view.xview = 16;
        first.views = {view};
        RoomTileDesc legacy;
        legacy.id = 10000005;
        legacy.x = 48;
        first.tiles = {legacy};
        LayerDesc background;
        background.name = "Backdrop";
        background.id = 10;
        background.type = 1;
        background.depth = 300;
        background.background.imageSpeed = 2.0f;
        LayerDesc tiles;
        tiles.name = "Tiles";
        tiles.id = 11;
        tiles.type = 4;
        tiles.depth = 200;
        tiles.tileSet = 0;
        tiles.width = 2;
        tiles.height = 2;
        tiles.cells = {1, 2, 3, 0x10000004};
        LayerDesc assets;
        assets.name = "Assets";
        assets.id = 12;
        assets.type = 3;
        assets.depth = 100;
        LayerSpriteDesc sprite;
        sprite.x = 5;
        sprite.y = 6;
        assets.sprites = {sprite};
        if (sequence) {
            startSequences = {SequenceDesc{}};
            assets.sequences = {LayerSequenceDesc{}};
        }
        RoomTileDesc tile;
        tile.x = 7;
        assets.tiles = {tile};
        LayerDesc instances;
        instances.name = "Instances";
        instances.id = 13;
        instances.type = 2;
        instances.depth = 0;
        instances.instances = {100001, 100002};
        first.layers = {background, tiles, assets, instances};
        // Collisions with itself keep the object's instances in the collision tree.
        startGlobals = {"g0", "g1", "g2"};
        Start({ObjectNamed("a", {Log(EVENT_COLLISION, 0, "hit")})}, {first, RoomWith({})});
        ASSERT_EQ(g_VarGlobalCount, kGlobals);
        Variable_InitGlobalMarks();
        for (int32_t i = 0; i < kGlobals; ++i)
            SetGlobal(i, 10.0 + i);
        consoles.error.Clear();
    }

    // Two rooms, the first with a view, a tilemap layer and two instances
    // of which one holds an array; three globals, one a string, and no
    // table of global marks.
    void StartSmallGame()
    {
        RoomViewDesc view;
        view.visible = true;
        RoomDesc first = RoomWith({Placed(0, 100001, 10, 20), Placed(0, 100002, 30, 40)});
        first.flags = 1;
        first.views = {view};
        LayerDesc tiles;
        tiles.name = "Tiles";
        tiles.id = 11;
        tiles.type = 4;
        tiles.tileSet = 0;
        tiles.width = 2;
        tiles.height = 1;
        tiles.cells = {1, 0x10000004};
        LayerDesc instances;
        instances.name = "Instances";
        instances.id = 13;
        instances.type = 2;
        instances.instances = {100001, 100002};
        first.layers = {tiles, instances};
        startBackgrounds = {BackgroundDesc{}};
        startGlobals = {"g0", "g1", "g2"};
        Start({ObjectNamed("a")}, {first, RoomWith({})});
        SetMember(Instance_FindById(100001), "items", ArrayOf({Str("a"), ArrayOf({Real(2)}), Int64(int64_t(1) << 40)}));
        Val text = Str("saved");
        Variable_SetGlobal(VARIABLE_ID_BASE + 2, ARRAY_INDEX_NO_INDEX, &text.v);
        IO_VirtualKeyFindFree()->flags = VIRTUAL_KEY_IN_USE;
        consoles.error.Clear();
    }

    static void SetGlobal(int32_t index, double value)
    {
        RValue v;
        RValue_SetReal(&v, value);
        Variable_SetGlobal(VARIABLE_ID_BASE + index, ARRAY_INDEX_NO_INDEX, &v);
    }

    static double Global(int32_t index)
    {
        RValue* cell = g_pGlobalObject->FindMember(VARIABLE_ID_BASE + index);
        return cell && RValue_Kind(cell) == VALUE_REAL ? cell->real : -1.0;
    }

    int32_t NewBuffer()
    {
        const int32_t handle = Buffer_Create(256, BUFFER_GROW, 1);
        m_buffers.push_back(handle);
        return handle;
    }

    int32_t SavedBuffer()
    {
        const int32_t handle = NewBuffer();
        Call("game_save_buffer", {Real(handle)});
        return handle;
    }

    // A buffer with the first bytes of another.
    int32_t BufferOfBytes(int32_t from, int32_t length)
    {
        const int32_t handle = NewBuffer();
        IBuffer* source = Buffer_Get(from);
        Buffer_Get(handle)->WriteBytes(source->data, 1, length);
        return handle;
    }

    bool LoadNow(int32_t handle)
    {
        Call("game_load_buffer", {Real(handle)});
        return Game_ProcessQueuedLoad();
    }

    bool SaveFileExists(const char* name) const { return !SaveFilePath(name).empty(); }

    std::vector<uint8_t> FileBytes(const char* name) const
    {
        std::ifstream file(SaveFilePath(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fs::path SaveFilePath(const char* name) const
    {
        for (const auto& entry : fs::recursive_directory_iterator(gameFolder.root)) {
            if (entry.path().filename() == name)
                return entry.path();
        }
        return {};
    }

    static std::string Caption(RefString* caption) { return caption && caption->text ? caption->text : "<none>"; }

    static std::vector<int32_t> LayerIds()
    {
        std::vector<int32_t> ids;
        for (CLayer* layer = Room_Current->layerHead; layer; layer = layer->next)
            ids.push_back(layer->id);
        return ids;
    }

    static std::vector<int32_t> ElementKinds(int32_t layerId)
    {
        std::vector<int32_t> kinds;
        CLayer* layer = Layer_FindByID(Room_Current, layerId);
        for (CLayerElement* e = layer ? layer->elementHead : nullptr; e; e = e->next)
            kinds.push_back(e->kind);
        return kinds;
    }

    template <typename Element>
    static Element* FirstElement(int32_t layerId, int32_t kind)
    {
        CLayer* layer = Layer_FindByID(Room_Current, layerId);
        for (CLayerElement* e = layer ? layer->elementHead : nullptr; e; e = e->next) {
            if (e->kind == kind)
                return static_cast<Element*>(e);
        }
        return nullptr;
    }

    // The stream game_save_buffer writes for the running state.
    std::vector<uint8_t> StreamNow()
    {
        const int32_t handle = Buffer_Create(256, BUFFER_GROW, 1);
        Call("game_save_buffer", {Real(handle)});
        IBuffer* buffer = Buffer_Get(handle);
        std::vector<uint8_t> bytes(buffer->data, buffer->data + buffer->cursor);
        Buffer_Free(handle);
        return bytes;
    }

    // Loads the bytes as game_load_buffer does, in a buffer that goes after.
    static bool LoadBytes(const std::vector<uint8_t>& bytes)
    {
        const int32_t handle = Buffer_Create(int32_t(std::max<size_t>(bytes.size(), 1)), BUFFER_GROW, 1);
        Buffer_Get(handle)->WriteBytes(bytes.data(), 1, int32_t(bytes.size()));
        Call("game_load_buffer", {Real(handle)});
        const bool loaded = Game_ProcessQueuedLoad();
        Buffer_Free(handle);
        return loaded;
    }

    // Offsets into the running state's stream: every one but in the long
    // runs of alike items (the global marks, the virtual-key slots after the
    // second), where every thirty-seventh.
    std::vector<size_t> Offsets()
    {
        IBuffer* measure = Buffer_Get(NewBuffer());
        Run_SaveState(measure);
        const size_t globalsStart = size_t(measure->cursor);
        Variable_SaveGlobals(measure);
        const size_t globalsEnd = size_t(measure->cursor);
        g_CameraManager.Serialise(measure);
        Run_SaveRooms(measure);
        const size_t keysStart = size_t(measure->cursor);
        IO_SaveDeviceState(measure);
        const size_t size = size_t(measure->cursor);
        std::vector<size_t> offsets;
        for (size_t at = 0; at < size; ++at) {
            const bool marks = at >= globalsStart + 512 && at + 64 < globalsEnd;
            const bool keys = at >= keysStart + 8 + 2 * 44 && at + 44 < size;
            if ((!marks && !keys) || at % 37 == 0)
                offsets.push_back(at);
        }
        return offsets;
    }

    static int32_t LiveBuffers()
    {
        int32_t lastHandle, capacity;
        return Buffer_Count(&lastHandle, &capacity);
    }

    static void SetMember(CInstance* instance, const char* name, const Val& value)
    {
        RValue* cell = instance->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, name));
        RValue_Free(cell);
        RValue_CopyIntoObject(cell, &value.v);
    }

    static const RValue* Member(CInstance* instance, const char* name)
    {
        return instance ? instance->FindMember(Variable_FindOrAllocSlot(nullptr, name)) : nullptr;
    }

    std::vector<int32_t> m_buffers;
    TempGameFolder gameFolder;
};

TEST_F(GameSaveTest, ALoadTakesEffectAtTheNextFrameAndOnlyFromTheStreamsStart)
{
    StartGame();
    g_GameState.score = 10;
    const uint32_t gameId = g_GameHeader.gameId;
    g_GameHeader.gameId = 4242;
    RefString* old = new RefString("Old: ");
    std::swap(g_GameState.captionScore, old);
    if (old)
        RefString_Release(old);
    const int32_t saved = SavedBuffer();

    g_GameState.score = 99;
    g_GameHeader.gameId = 7;
    RefString_Release(g_GameState.captionScore);
    g_GameState.captionScore = new RefString("New: ");
    // The buffer's position is at its end after the save; the load reads from 0.
    Call("game_load_buffer", {Real(saved)});
    EXPECT_EQ(g_GameState.score, 99);
    EXPECT_EQ(Caption(g_GameState.captionScore), "New: ");
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 10);
    EXPECT_EQ(g_GameHeader.gameId, 4242u) << "the game id is a game value too";
    g_GameHeader.gameId = gameId;
    EXPECT_EQ(Caption(g_GameState.captionScore), "Old: ");
    EXPECT_FALSE(Game_ProcessQueuedLoad());

    // Saved behind a byte, the stream does not start at 0 and does not load.
    const int32_t shifted = NewBuffer();
    RValue byte;
    RValue_SetReal(&byte, 7);
    Buffer_Get(shifted)->Write(BUFFER_U8, &byte);
    Call("game_save_buffer", {Real(shifted)});
    g_GameState.score = 5;
    EXPECT_FALSE(LoadNow(shifted));
    EXPECT_EQ(g_GameState.score, 5);
}

TEST_F(GameSaveTest, OneGameLoadAtATimeAndWarningsForMissingFiles)
{
    StartGame();
    g_GameState.score = 1;
    Call("game_save", {Str("first.sav")});
    g_GameState.score = 2;
    Call("game_save", {Str("second.sav")});
    EXPECT_TRUE(SaveFileExists("first.sav"));
    int32_t lastHandle, capacity;
    const int32_t live = Buffer_Count(&lastHandle, &capacity);

    Call("game_load", {Str("first.sav")});
    Call("game_load", {Str("second.sav")});
    EXPECT_EQ(consoles.error.Text(), "WARNING: Load game being ignored due to load game already queued\n");
    EXPECT_FALSE(Game_LoadBuffer(NewBuffer()));
    g_GameState.score = 3;
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 1);
    // The buffer the file was read into is gone with the load.
    EXPECT_EQ(Buffer_Count(&lastHandle, &capacity), live + 1);

    consoles.error.Clear();
    Game_Load(nullptr);
    EXPECT_EQ(consoles.error.Text(), "WARNING: Game load failed, null filename passed\n");
    consoles.error.Clear();
    Call("game_load", {Str("missing.sav")});
    EXPECT_NE(consoles.error.Text().find("WARNING: Game load failed, "), std::string::npos);
    EXPECT_NE(consoles.error.Text().find("missing.sav not found\n"), std::string::npos);
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    consoles.error.Clear();
    EXPECT_FALSE(Game_LoadBuffer(4000));
    EXPECT_EQ(consoles.error.Text(), "WARNING: No buffer available for 4000\n");
}

TEST_F(GameSaveTest, ThePendingLoadCodeAppliesTheQueuedLoadAfterClearingInput)
{
    StartGame();
    g_GameState.score = 4;
    const int32_t saved = SavedBuffer();
    g_GameState.score = 8;
    Call("game_load_buffer", {Real(saved)});
    g_PendingRoom = PENDING_ROOM_LOAD;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_GameState.score, 4);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
}

// A deactivation or an activation the game makes in the step it saves in
// waits for the lists' update: after the load the instance stands where
// that update would have put it, and the opposite change reaches it.
TEST_F(GameSaveTest, AnActivationChangeWaitingAtTheSaveHoldsAfterTheLoad)
{
    const auto sorted = [](std::vector<int32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int32_t> both{100001, 100002};
    const std::vector<int32_t> first{100001};
    const struct {
        const char* change;
        const char* opposite;
        std::vector<int32_t> active;
    } cases[] = {
        {"instance_deactivate_object", "instance_activate_object", first},
        {"instance_activate_object", "instance_deactivate_object", both},
    };
    StartSmallGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Call(c.opposite, {Real(100002)});
        UpdateActiveLists();
        Call(c.change, {Real(100002)});
        ASSERT_TRUE(LoadNow(SavedBuffer()));
        EXPECT_EQ(sorted(ActiveIds()), c.active);
        EXPECT_EQ(sorted(ObjectIds(0)), c.active);
        EXPECT_EQ(InactiveIds().size(), 2 - c.active.size());
        Call(c.opposite, {Real(100002)});
        UpdateActiveLists();
        EXPECT_EQ(sorted(ActiveIds()), c.active == both ? first : both) << "after the opposite change";
    }
}

TEST_F(GameSaveTest, TheWholeStateSurvivesIntoAnotherRoomOverItselfAndAfterARestart)
{
    StartGame();
    CInstance* first = Instance_FindById(100001);
    ASSERT_NE(first, nullptr);
    RValue value;
    RValue_SetReal(&value, 42.0);
    RValue_CopyIntoObject(first->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, "hp")), &value);
    Call("instance_deactivate_object", {Real(100002)});
    Room_Current->ProcessActivation();
    ASSERT_EQ(InactiveIds(), std::vector<int32_t>{100002});
    g_GlobalMarks[3] = 1;
    VirtualKey* key = IO_VirtualKeyFindFree();
    ASSERT_NE(key, nullptr);
    key->flags = 3;
    key->left = 4;
    key->right = 40;
    key->key = 65;
    CCamera* camera = g_CameraManager.GetCamera(Room_Current->views[0].camera);
    ASSERT_NE(camera, nullptr);
    camera->viewMatrix.m[3][0] = -123.5f;
    camera->SetViewX(77.25f);
    const int32_t cameraId = camera->id;
    const int32_t tileId = Room_Current->runningTiles.data[0].id;
    const std::vector<int32_t> layers = LayerIds();
    g_PendingRoom = 1;
    const int32_t saved = SavedBuffer();
    g_PendingRoom = PENDING_ROOM_NONE;

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(Run_GetCurrentRoomIndex(), 0);
        EXPECT_EQ(g_PendingRoom, 1);
        EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
        EXPECT_EQ(InactiveIds(), std::vector<int32_t>{100002});
        CInstance* back = Instance_FindById(100001);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Instance_FindById(100002)->id, 100002);
        EXPECT_EQ(back->x, 10.0f);
        EXPECT_EQ(back->layerId, 13);
        EXPECT_TRUE(CollisionTree_OnCheckList(back));
        EXPECT_EQ(ObjectIds(0), std::vector<int32_t>{100001});
        RValue* hp = back->FindMember(Variable_FindOrAllocSlot(nullptr, "hp"));
        ASSERT_NE(hp, nullptr);
        EXPECT_EQ(hp->real, 42.0);
        EXPECT_EQ(Global(0), 10.0);
        EXPECT_EQ(Global(2), 12.0);
        EXPECT_TRUE(Variable_IsGlobalMarked(VARIABLE_ID_BASE + 3));
        EXPECT_EQ(LayerIds(), layers);
        EXPECT_EQ(ElementKinds(10), std::vector<int32_t>{LAYER_ELEMENT_BACKGROUND});
        auto* tilemap = FirstElement<CLayerTilemapElement>(11, LAYER_ELEMENT_TILEMAP);
        ASSERT_NE(tilemap, nullptr);
        ASSERT_EQ(tilemap->width * tilemap->height, 4);
        EXPECT_EQ(std::vector<uint32_t>(tilemap->tileData, tilemap->tileData + 4),
                  (std::vector<uint32_t>{1, 2, 3, 0x10000004}));
        auto* sprite = FirstElement<CLayerSpriteElement>(12, LAYER_ELEMENT_SPRITE);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->x, 5.0f);
        auto* tile = FirstElement<CLayerTileElement>(12, LAYER_ELEMENT_TILE);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->x, 7.0f);
        EXPECT_EQ(FirstElement<CLayerBackgroundElement>(10, LAYER_ELEMENT_BACKGROUND)->background->imageSpeed, 2.0f);
        ASSERT_EQ(Room_Current->runningTiles.length, 1);
        EXPECT_EQ(Room_Current->runningTiles.data[0].id, tileId);
        EXPECT_EQ(Room_Current->runningTiles.data[0].x, 48.0f);
        ASSERT_EQ(Room_Current->views[0].camera, cameraId);
        CCamera* restored = g_CameraManager.GetCamera(cameraId);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->viewMatrix.m[3][0], -123.5f);
        EXPECT_EQ(restored->GetViewX(), 77.25f);
        EXPECT_EQ(g_VirtualKeys.slots[0].flags, 3);
        EXPECT_EQ(g_VirtualKeys.slots[0].right, 40);
        EXPECT_EQ(g_VirtualKeys.slots[0].key, 65);
    };

    const auto disturb = [] {
        SetGlobal(0, -1.0);
        g_GlobalMarks[3] = 0;
        IO_VirtualKeyClearAll();
    };
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    disturb();
    ASSERT_TRUE(LoadNow(saved));
    check("into another room");
    // The instances the load dropped go with the collector, the loaded ones stay.
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    check("after a collection");
    // Over the state it restored itself.
    ASSERT_TRUE(LoadNow(saved));
    check("over itself");

    Call("game_restart");
    EXPECT_FALSE(Run_ProcessPendingRoom());
    ASSERT_EQ(Run_GetCurrentRoomIndex(), 0);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    disturb();
    ASSERT_TRUE(LoadNow(saved));
    check("after a restart");
}

// A tilemap keeps the name it was saved with: one a script made has none, so
// the lookup by its layer's name finds it neither before a load nor after.
TEST_F(GameSaveTest, ATilemapKeepsItsSavedNameAcrossALoad)
{
    StartGame();
    const Val made = Call("layer_tilemap_create", {Real(12), Real(0), Real(0), Real(0), Real(2), Real(2)});
    ASSERT_GE(made.v.real, 0.0);
    EXPECT_EQ(Call("layer_tilemap_get_id", {Real(12)}).v.real, -1.0);
    const int32_t saved = SavedBuffer();
    for (const char* when : {"first load", "over itself"}) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(LoadNow(saved));
        EXPECT_EQ(Call("layer_tilemap_get_id", {Real(12)}).v.real, -1.0);
        const auto* created = FirstElement<CLayerTilemapElement>(12, LAYER_ELEMENT_TILEMAP);
        ASSERT_NE(created, nullptr);
        EXPECT_STRNE(created->name ? created->name : "", "Assets");
        // The room's tilemap was saved with its layer's name and is still found by it.
        const auto* placed = FirstElement<CLayerTilemapElement>(11, LAYER_ELEMENT_TILEMAP);
        ASSERT_NE(placed, nullptr);
        EXPECT_STREQ(placed->name, "Tiles");
        EXPECT_EQ(Call("layer_tilemap_get_id", {Real(11)}).v.real, double(placed->id));
    }
    Run_EndRoom(false);
    Run_StartRoom(1, false);
}

// A background element keeps the name it had when its layer goes, loaded
// from a saved game as made from the room's data: moved to a layer named
// otherwise it is not that layer's background, moved on to a new layer of its
// old layer's name it is.
TEST_F(GameSaveTest, ABackgroundKeepsItsNameWhenItsLayerGoesAfterALoadAsBefore)
{
    StartGame();
    const int32_t saved = SavedBuffer();
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "from the room's data");
        ASSERT_TRUE(!loaded || LoadNow(saved));
        const Val element = Call("layer_background_get_id", {Str("Backdrop")});
        ASSERT_GE(Number(element), 0.0);
        const Val other = Call("layer_create", {Real(50), Str("Other")});
        Call("layer_element_move", {element, other});
        Call("layer_destroy", {Str("Backdrop")});
        EXPECT_EQ(Number(Call("layer_background_get_id", {other})), -1.0);
        const Val renamed = Call("layer_create", {Real(60), Str("Backdrop")});
        Call("layer_element_move", {element, renamed});
        EXPECT_EQ(Number(Call("layer_background_get_id", {renamed})), Number(element));
    }
}

// Saved names survive loads over loads and a saved game that saved a loaded
// tilemap; copies of the room take its definition's tilemap, and the loaded
// names, each element's own, go with the room.
TEST_F(GameSaveTest, LoadedTilemapNamesSurviveLoadsOverLoadsAndRoomCopies)
{
    StartGame();
    ASSERT_GE(Call("layer_tilemap_create", {Real(12), Real(0), Real(0), Real(0), Real(2), Real(2)}).v.real, 0.0);
    const int32_t saved = SavedBuffer();
    ASSERT_TRUE(LoadNow(saved));
    ASSERT_TRUE(LoadNow(saved));
    const int32_t resaved = SavedBuffer();
    ASSERT_TRUE(LoadNow(resaved));
    ASSERT_TRUE(LoadNow(resaved));
    auto names = [](const CRoom* room) {
        std::vector<std::string> found;
        for (const CLayer* layer = room->layerHead; layer; layer = layer->next) {
            for (const CLayerElement* e = layer->elementHead; e; e = e->next) {
                if (e->kind == LAYER_ELEMENT_TILEMAP)
                    found.push_back(e->name ? e->name : "<none>");
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(names(Room_Current), (std::vector<std::string>{"", "Tiles"}));
    const int32_t copy = int32_t(Number(Call("room_duplicate", {Real(Run_GetCurrentRoomIndex())})));
    ASSERT_NE(Room_Get(copy), nullptr);
    const int32_t copyOfCopy = int32_t(Number(Call("room_duplicate", {Real(copy)})));
    ASSERT_NE(Room_Get(copyOfCopy), nullptr);
    ASSERT_TRUE(LoadNow(resaved));
    EXPECT_EQ(names(Room_Get(copy)), std::vector<std::string>{"Tiles"});
    Run_EndRoom(false);
    Run_StartRoom(copyOfCopy, false);
    EXPECT_EQ(names(Room_Current), std::vector<std::string>{"Tiles"});
    ASSERT_TRUE(LoadNow(resaved));
    EXPECT_EQ(names(Room_Current), (std::vector<std::string>{"", "Tiles"}));
    Run_EndRoom(false);
    Run_StartRoom(1, false);
}

// Fixed and grow buffers are read straight from their bytes, wrap buffers
// through their typed reads; at any alignment each gives the same game.
TEST_F(GameSaveTest, EveryBufferKindAndAlignmentLoadsTheSameState)
{
    StartGame();
    CInstance* first = Instance_FindById(100001);
    ASSERT_NE(first, nullptr);
    const Val text = Str("words");
    const Val list = ArrayOf({Real(1), Str("two"), ArrayOf({Real(3)})});
    RValue_CopyIntoObject(first->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, "name")), &text.v);
    RValue_CopyIntoObject(first->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, "list")), &list.v);
    RefString* lives = new RefString("Lives: ");
    std::swap(g_GameState.captionLives, lives);
    if (lives)
        RefString_Release(lives);
    const int32_t reference = SavedBuffer();
    const IBuffer* expected = Buffer_Get(reference);
    const std::vector<uint8_t> bytes(expected->data, expected->data + expected->usedSize);

    struct Kind {
        int32_t type;
        int32_t alignment;
    };
    for (const Kind kind : {Kind{BUFFER_FIXED, 1}, Kind{BUFFER_GROW, 4}, Kind{BUFFER_FIXED, 8}, Kind{BUFFER_WRAP, 1},
                            Kind{BUFFER_WRAP, 4}}) {
        SCOPED_TRACE(testing::Message() << "type " << kind.type << ", alignment " << kind.alignment);
        const int32_t handle = Buffer_Create(int32_t(bytes.size()) * 3, kind.type, kind.alignment);
        m_buffers.push_back(handle);
        ASSERT_TRUE(Game_SaveBuffer(handle));
        Run_EndRoom(false);
        Run_StartRoom(1, false);
        g_GameState.score = -1;
        ASSERT_TRUE(LoadNow(handle));
        IBuffer* again = Buffer_Get(SavedBuffer());
        EXPECT_EQ(std::vector<uint8_t>(again->data, again->data + again->usedSize), bytes);
    }
}

TEST_F(GameSaveTest, AStreamNotStartingWith852ChangesNothing)
{
    StartGame();
    g_GameState.score = 6;
    const int32_t saved = SavedBuffer();
    RValue word;
    RValue_SetReal(&word, 851);
    Buffer_Get(saved)->Poke(0, BUFFER_S32, &word);
    g_GameState.score = 9;
    EXPECT_FALSE(LoadNow(saved));
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
}

TEST_F(GameSaveTest, AChangedGlobalCountChangesNothing)
{
    StartGame();
    g_GameState.score = 6;
    const int32_t saved = SavedBuffer();
    g_GameState.score = 9;
    SetGlobal(0, 50.0);
    Room_Current->CreateInstance(0, 0, 0, 0);
    g_VarGlobalCount = kGlobals + 1;
    EXPECT_FALSE(LoadNow(saved));
    EXPECT_EQ(consoles.error.Text(), "Save game format has changed\n");
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(Global(0), 50.0);
    EXPECT_EQ(ActiveIds().size(), 3u);
}

TEST_F(GameSaveTest, ARoomSectionCutAnywhereLeavesTheRunningInstances)
{
    StartGame();
    const int32_t saved = SavedBuffer();
    // Where the rooms start: after the game values, the globals and the cameras.
    const int32_t head = NewBuffer();
    IBuffer* measure = Buffer_Get(head);
    Run_SaveState(measure);
    Variable_SaveGlobals(measure);
    g_CameraManager.Serialise(measure);
    const int32_t roomsStart = measure->cursor;
    Run_SaveRooms(measure);
    const int32_t roomsEnd = measure->cursor;
    ASSERT_EQ(Buffer_Get(saved)->cursor - roomsEnd, 8 + VIRTUAL_KEY_SLOTS * 44);
    Room_Current->CreateInstance(0, 0, 0, 0);
    const std::vector<int32_t> running = ActiveIds();
    for (const int32_t cut : {roomsStart + 2, roomsStart + 12, roomsStart + 40, (roomsStart + roomsEnd) / 2,
                              roomsEnd - 100, roomsEnd - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(LoadNow(BufferOfBytes(saved, cut)));
        EXPECT_EQ(ActiveIds(), running);
        EXPECT_EQ(Run_GetCurrentRoomIndex(), 0);
    }
}

// The game as a load may change it: the game values, a global, the
// instances and the virtual keys.
struct GameLook {
    int32_t score, pendingRoom;
    std::string caption;
    double global;
    std::vector<int32_t> instances;
    int16_t firstKeyFlags;
    bool operator==(const GameLook&) const = default;
};

TEST_F(GameSaveTest, AStreamCutInAnySectionChangesNothing)
{
    StartGame();
    g_GameState.score = 6;
    g_PendingRoom = PENDING_ROOM_END;
    IO_VirtualKeyFindFree()->flags = VIRTUAL_KEY_IN_USE;
    const int32_t saved = SavedBuffer();
    const int32_t end = Buffer_Get(saved)->cursor;
    // Where each section ends.
    IBuffer* measure = Buffer_Get(NewBuffer());
    Run_SaveState(measure);
    const int32_t valuesEnd = measure->cursor;
    Variable_SaveGlobals(measure);
    const int32_t globalsEnd = measure->cursor;
    g_CameraManager.Serialise(measure);
    const int32_t camerasEnd = measure->cursor;
    Run_SaveRooms(measure);
    const int32_t roomsEnd = measure->cursor;

    g_GameState.score = 9;
    g_PendingRoom = PENDING_ROOM_NONE;
    SetGlobal(0, 50.0);
    Room_Current->CreateInstance(0, 0, 0, 0);
    IO_VirtualKeyClearAll();
    const auto look = [] {
        return GameLook{g_GameState.score, g_PendingRoom, Caption(g_GameState.captionScore),
                        Global(0),         ActiveIds(),   g_VirtualKeys.slots[0].flags};
    };
    const GameLook before = look();
    for (const int32_t cut : {valuesEnd, valuesEnd + 4, (valuesEnd + globalsEnd) / 2, globalsEnd, globalsEnd + 8,
                              camerasEnd, camerasEnd + 16, roomsEnd, roomsEnd + 4, end - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(LoadNow(BufferOfBytes(saved, cut)));
        EXPECT_TRUE(look() == before);
        EXPECT_EQ(g_GameState.score, 9);
        EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    }
    EXPECT_EQ(consoles.error.Text(), "");
    EXPECT_TRUE(LoadNow(saved));
    EXPECT_EQ(g_GameState.score, 6);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
    EXPECT_EQ(g_VirtualKeys.slots[0].flags, VIRTUAL_KEY_IN_USE);
    g_PendingRoom = PENDING_ROOM_NONE;
}

TEST_F(GameSaveTest, ASaveFileCutAfterItsGameValuesOrLargerThanAnySaveChangesNothing)
{
    StartGame();
    g_GameState.score = 6;
    g_PendingRoom = PENDING_ROOM_END;
    Call("game_save", {Str("cut.sav")});
    Call("game_save", {Str("huge.sav")});
    g_PendingRoom = PENDING_ROOM_NONE;
    IBuffer* measure = Buffer_Get(NewBuffer());
    Run_SaveState(measure);
    fs::resize_file(SaveFilePath("cut.sav"), uintmax_t(measure->cursor));
    // A sparse file: its size costs no disk.
    fs::resize_file(SaveFilePath("huge.sav"), uintmax_t(GAME_SAVE_MAX_FILE) + 1);
    g_GameState.score = 9;
    int32_t lastHandle, capacity;
    const int32_t live = Buffer_Count(&lastHandle, &capacity);

    Call("game_load", {Str("cut.sav")});
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    EXPECT_EQ(Buffer_Count(&lastHandle, &capacity), live) << "the file's buffer is freed";

    Call("game_load", {Str("huge.sav")});
    const std::string text = consoles.error.Text();
    EXPECT_EQ(text.rfind("WARNING: Game load failed, ", 0), 0u) << text;
    EXPECT_NE(text.find("huge.sav is larger than any saved game\n"), std::string::npos) << text;
    EXPECT_EQ(Buffer_Count(&lastHandle, &capacity), live) << "nothing was read";
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 9);
    // Nothing is queued, so another load is taken.
    Call("game_save", {Str("whole.sav")});
    g_GameState.score = 3;
    Call("game_load", {Str("whole.sav")});
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 9);
}

// Instances of a room kept by persistence and of the room in play holding
// arrays, strings, int64s, a struct and a ds index; globals, a made camera
// and a virtual key. A struct has no saved form and comes back undefined;
// everything else comes back as it was, so a second save is the first (the
// camera table keeps the slots the running game had made).
TEST_F(GameSaveTest, ARichStateLoadsBackAndSavesAgainToTheSameStream)
{
    StartGame();
    // Values are made where they are set: the collector sees no test's locals.
    const auto items = [] {
        return ArrayOf({Real(1.5), Str("two"), ArrayOf({Int64(INT64_MIN), Str(""), Undefined()}), Bool(true), Int32(-7),
                        ArrayOf({}), Int64(INT64_MAX)});
    };
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("k"), Real(5)});
    const auto fill = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            CInstance* instance = Room_Current->CreateInstance(float(i), float(2 * i), 0, 0);
            SetMember(instance, "items", items());
            SetMember(instance, "name", Str("h\xC3\xA9ros \xF0\x9F\x98\x80"));
            SetMember(instance, "map", Real(map));
            SetMember(instance, "self", NewStruct());
        }
    };
    fill(5);
    Room_Current->persistent = true;
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    fill(4);
    {
        Val global = ArrayOf({items(), Str("g")});
        Variable_SetGlobal(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &global.v);
        Val text = Str(std::string(5000, 'x').c_str());
        Variable_SetGlobal(VARIABLE_ID_BASE + 2, ARRAY_INDEX_NO_INDEX, &text.v);
    }
    CCamera* made = g_CameraManager.CreateCamera();
    ASSERT_NE(made, nullptr);
    made->SetViewX(12.0f);
    const int32_t camera = made->id;
    VirtualKey* key = IO_VirtualKeyFindFree();
    ASSERT_NE(key, nullptr);
    key->flags = VIRTUAL_KEY_IN_USE;
    key->key = 66;
    g_GameState.score = 77;
    const std::vector<uint8_t> first = StreamNow();

    Run_EndRoom(false);
    Run_StartRoom(0, false);
    SetGlobal(1, 0.0);
    SetGlobal(2, 0.0);
    IO_VirtualKeyClearAll();
    g_GameState.score = 0;
    ASSERT_TRUE(LoadBytes(first));
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    ASSERT_EQ(Run_GetCurrentRoomIndex(), 1);
    EXPECT_EQ(g_GameState.score, 77);
    const std::vector<int32_t> ids = ActiveIds();
    ASSERT_EQ(ids.size(), 4u);
    CRoom* kept = Run_GetRoomCopy(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->persistent);
    EXPECT_EQ(kept->activeCount, 7);
    for (CInstance* instance = kept->activeHead; instance; instance = instance->nextInstance)
        EXPECT_EQ(Instance_FindById(instance->id), nullptr) << "a kept room's instances are not in play";
    CInstance* one = Instance_FindById(ids.back());
    const RValue* loaded = Member(one, "items");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(RValue_Kind(loaded), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(loaded->arr), 7);
    const RValue* inner = Array_GetItemPtr(loaded->arr, 2);
    ASSERT_EQ(RValue_Kind(inner), VALUE_ARRAY);
    EXPECT_EQ(Array_GetItemPtr(inner->arr, 0)->v64, INT64_MIN);
    EXPECT_EQ(Array_GetItemPtr(loaded->arr, 6)->v64, INT64_MAX);
    EXPECT_STREQ(RValue_Text(Member(one, "name")), "h\xC3\xA9ros \xF0\x9F\x98\x80");
    EXPECT_EQ(RValue_Kind(Member(one, "self")), VALUE_UNDEFINED);
    EXPECT_EQ(Number(Call("ds_map_find_value", {Real(Member(one, "map")->real), Str("k")})), 5.0);
    ASSERT_NE(g_CameraManager.GetCamera(camera), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(camera)->GetViewX(), 12.0f);
    EXPECT_EQ(g_VirtualKeys.slots[0].key, 66);
    EXPECT_EQ(strlen(RValue_Text(g_pGlobalObject->FindMember(VARIABLE_ID_BASE + 2))), 5000u);

    const std::vector<uint8_t> second = StreamNow();
    ASSERT_TRUE(LoadBytes(second));
    EXPECT_EQ(StreamNow(), second);
    Call("ds_map_destroy", {Real(map)});
}

// The arrays a load puts into the globals, into the instances in play and
// into a kept room's instance are young and held only by older objects or
// roots: the first young collection after the load keeps them, nested
// arrays too, and a full one after it.
TEST_F(GameSaveTest, ArraysALoadPutsIntoGlobalsAndInstancesOutliveTheCollectionsAfterIt)
{
    StartGame();
    const int32_t items = Variable_FindOrAllocSlot(nullptr, "items");
    const auto nested = [](double n) { return ArrayOf({ArrayOf({Real(n), Str("deep")}), Real(n + 1)}); };
    const auto fill = [&](double n) {
        for (int32_t global : {0, 2}) {
            Val value = nested(n + global);
            Variable_SetGlobal(VARIABLE_ID_BASE + global, ARRAY_INDEX_NO_INDEX, &value.v);
        }
        for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
            SetMember(instance, "items", nested(n + 10));
    };
    fill(1);
    Room_Current->persistent = true;
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    CInstance* made = Room_Current->CreateInstance(0, 0, 0, 0);
    SetMember(made, "items", nested(20));
    const int32_t madeId = made->id;
    const int32_t saved = SavedBuffer();
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    fill(-100);
    ASSERT_TRUE(LoadNow(saved));
    ASSERT_EQ(Run_GetCurrentRoomIndex(), 1);

    // Each loaded array, and the one nested in it, by the place that holds it.
    struct Held {
        std::string where;
        const RValue* cell;
        double first;
    };
    std::vector<Held> held;
    for (int32_t global : {0, 2})
        held.push_back(
            {"global " + std::to_string(global), g_pGlobalObject->FindMember(VARIABLE_ID_BASE + global), 1.0 + global});
    CInstance* inPlay = Instance_FindById(madeId);
    ASSERT_NE(inPlay, nullptr);
    held.push_back({"instance in play", inPlay->FindMember(items), 20.0});
    for (CInstance* kept = Run_GetRoomCopy(0)->activeHead; kept; kept = kept->nextInstance)
        held.push_back({"kept instance " + std::to_string(kept->id), kept->FindMember(items), 11.0});
    ASSERT_EQ(held.size(), 5u);
    std::vector<std::pair<const VXObjectBase*, int32_t>> arrays;
    for (const Held& h : held) {
        ASSERT_NE(h.cell, nullptr) << h.where;
        ASSERT_EQ(RValue_Kind(h.cell), VALUE_ARRAY) << h.where;
        const RValue* inner = Array_GetItemPtr(h.cell->arr, 0);
        ASSERT_EQ(RValue_Kind(inner), VALUE_ARRAY) << h.where;
        arrays.emplace_back(h.cell->arr, h.cell->arr->tableIndex);
        arrays.emplace_back(inner->arr, inner->arr->tableIndex);
    }
    for (const int32_t generation : {0, GC_LOAD_GENERATION}) {
        GC_Collect(generation);
        GC_WaitForThread();
        // Still in their table slots (compaction moves them only in an old collection).
        for (size_t i = 0; generation == 0 && i < arrays.size(); ++i)
            ASSERT_EQ(g_GC.table.objects[arrays[i].second], arrays[i].first) << held[i / 2].where;
        for (const Held& h : held) {
            const RValue* inner = Array_GetItemPtr(h.cell->arr, 0);
            EXPECT_EQ(Array_GetItemPtr(inner->arr, 0)->real, h.first) << h.where;
            EXPECT_STREQ(RValue_Text(Array_GetItemPtr(inner->arr, 1)), "deep") << h.where;
            EXPECT_EQ(Array_GetItemPtr(h.cell->arr, 1)->real, h.first + 1) << h.where;
        }
    }
}

// A save is a file the player may edit: a global and an instance variable
// that held 777, their kind words changed to the pointer kind and their
// payloads to 4096, load as undefined, which the game's own reads take as
// no array.
TEST_F(GameSaveTest, AValueChangedIntoAPointerLoadsAsUndefined)
{
    StartSmallGame();
    SetGlobal(1, 777.0);
    SetMember(Instance_FindById(100001), "items", Real(777));
    std::vector<uint8_t> bytes = StreamNow();
    RValue held;
    RValue_SetReal(&held, 777.0);
    uint8_t saved[12] = {};
    memcpy(saved + 4, &held.real, 8);
    const uint32_t pointerKind = VALUE_PTR;
    const uint64_t address = 4096;
    int32_t changed = 0;
    for (auto at = std::search(bytes.begin(), bytes.end(), saved, saved + 12); at != bytes.end();
         at = std::search(at + 12, bytes.end(), saved, saved + 12)) {
        memcpy(&*at, &pointerKind, 4);
        memcpy(&*at + 4, &address, 8);
        ++changed;
    }
    ASSERT_EQ(changed, 2);
    ASSERT_TRUE(LoadBytes(bytes));
    const RValue* global = g_pGlobalObject->FindMember(VARIABLE_ID_BASE + 1);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->kind, uint32_t(VALUE_UNDEFINED));
    const RValue* member = Member(Instance_FindById(100001), "items");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->kind, uint32_t(VALUE_UNDEFINED));
    errors.Clear();
    Val read;
    RValue_Copy(&read.v, global);
    Call("array_get", {read, Real(0)});
    EXPECT_EQ(errors.Last(), "array_get :: argument 0 is not an array 5(00000005)");
}

// A save cut at any byte is refused and changes nothing, nor keeps a buffer.
TEST_F(GameSaveTest, ASaveCutAtAnyByteChangesNothing)
{
    StartSmallGame();
    g_GameState.score = 6;
    g_PendingRoom = PENDING_ROOM_END;
    const std::vector<uint8_t> saved = StreamNow();
    const std::vector<size_t> offsets = Offsets();

    g_GameState.score = 9;
    g_PendingRoom = PENDING_ROOM_NONE;
    SetGlobal(0, 50.0);
    Room_Current->CreateInstance(0, 0, 0, 0);
    IO_VirtualKeyClearAll();
    const std::vector<uint8_t> before = StreamNow();
    const int32_t buffers = LiveBuffers();
    size_t changedAt = 0;
    for (const size_t cut : offsets) {
        const bool loaded = LoadBytes(std::vector<uint8_t>(saved.begin(), saved.begin() + std::ptrdiff_t(cut)));
        if (loaded || StreamNow() != before) {
            changedAt = cut + 1;
            break;
        }
    }
    EXPECT_EQ(changedAt, 0u) << "the first cut that changed the game, plus one";
    EXPECT_EQ(LiveBuffers(), buffers);
    EXPECT_EQ(consoles.error.Text(), "");
    ASSERT_TRUE(LoadBytes(saved));
    EXPECT_EQ(StreamNow(), saved);
    g_PendingRoom = PENDING_ROOM_NONE;
}

// A bit flipped anywhere: a refused stream changes nothing, saying only
// that a changed global count does not fit; one taken loads, runs two
// steps and is left for the whole stream again.
TEST_F(GameSaveTest, ABitFlippedAnywhereIsTakenOrChangesNothing)
{
    StartSmallGame();
    g_GameState.score = 6;
    const std::vector<uint8_t> saved = StreamNow();
    const std::vector<size_t> offsets = Offsets();
    g_GameState.score = 9;
    const std::vector<uint8_t> before = StreamNow();
    const int32_t buffers = LiveBuffers();
    std::vector<size_t> changed;
    int32_t taken = 0;
    for (const size_t at : offsets) {
        std::vector<uint8_t> damaged = saved;
        damaged[at] ^= uint8_t(1u << (at % 8));
        consoles.error.Clear();
        const bool loaded = LoadBytes(damaged);
        const std::string text = consoles.error.Text();
        if (loaded) {
            ++taken;
            g_PendingRoom = PENDING_ROOM_NONE;
            Run_Step();
            Run_Step();
            g_PendingRoom = PENDING_ROOM_NONE;
            ASSERT_TRUE(LoadBytes(before)) << at;
        } else if (StreamNow() != before || (!text.empty() && text != "Save game format has changed\n")) {
            changed.push_back(at);
        }
    }
    EXPECT_EQ(changed, std::vector<size_t>{});
    EXPECT_GT(taken, 0);
    EXPECT_EQ(LiveBuffers(), buffers);
    EXPECT_EQ(StreamNow(), before);
}

// Globals "g0", "g1"; one object whose step event runs the test's code in
// rooms 0 (one instance) and 1.
class GameSaveStepTest : public GameSaveTest {
protected:
    void StartStepping()
    {
        startGlobals = {"g0", "g1"};
        Start({ObjectNamed("a", {On(EVENT_STEP, 0, [this](CInstance* self, VXObjectBase*) { step(self); })})},
              {RoomWith({Placed(0, 100001)}), RoomWith({})});
        Variable_InitGlobalMarks();
        consoles.error.Clear();
    }

    // One frame: the queued load, the step, the pending room.
    static bool Frame()
    {
        const bool loaded = Game_ProcessQueuedLoad();
        Run_Step();
        Run_ProcessPendingRoom();
        return loaded;
    }

    std::function<void(CInstance*)> step = [](CInstance*) {};
};

TEST_F(GameSaveStepTest, ALoadAskedForInAStepTakesEffectAtTheNextFrameOverARestartToo)
{
    StartStepping();
    g_GameState.score = 1;
    Call("game_save", {Str("one.sav")});
    g_GameState.score = 2;
    Call("game_save", {Str("two.sav")});

    step = [](CInstance* self) {
        CallOn(self, nullptr, "game_load", {Str("one.sav")});
        CallOn(self, nullptr, "game_load", {Str("two.sav")});
        g_GameState.score = 5;
    };
    EXPECT_FALSE(Frame());
    EXPECT_EQ(g_GameState.score, 5) << "not before the next frame";
    EXPECT_EQ(consoles.error.Text(), "WARNING: Load game being ignored due to load game already queued\n");
    step = [](CInstance*) {};
    EXPECT_TRUE(Frame());
    EXPECT_EQ(g_GameState.score, 1);

    // A load, then a restart, asked for in one step: the restart runs at
    // the step's end, the load at the next frame's start.
    const int32_t buffers = LiveBuffers();
    step = [](CInstance* self) {
        CallOn(self, nullptr, "game_load", {Str("two.sav")});
        CallOn(self, nullptr, "game_restart");
        Room_Current->CreateInstance(0, 0, 0, 0);
    };
    EXPECT_FALSE(Frame());
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001}) << "restarted";
    EXPECT_EQ(g_GameState.score, 1);
    step = [](CInstance*) {};
    EXPECT_TRUE(Frame());
    EXPECT_EQ(g_GameState.score, 2);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(LiveBuffers(), buffers);
}

TEST_F(GameSaveStepTest, AScriptBufferTakingTheLoadsFreedHandleIsNotFreedWithTheLoad)
{
    StartStepping();
    Call("game_save", {Str("one.sav")});
    // The handle the file is read into is the one a new buffer takes.
    const int32_t probe = Buffer_Create(4, BUFFER_GROW, 1);
    Buffer_Free(probe);
    Call("game_load", {Str("one.sav")});
    ASSERT_NE(Buffer_Get(probe), nullptr);
    // A script that deletes every buffer, then makes one of its own.
    Buffer_Free(probe);
    const int32_t own = Buffer_Create(4, BUFFER_GROW, 1);
    ASSERT_EQ(own, probe);
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_NE(Buffer_Get(own), nullptr);
    Buffer_Free(own);
}

TEST_F(GameSaveTest, AGameWithoutGlobalsInstancesOrViewsSavesAndLoads)
{
    Start({}, {RoomWith({})});
    ASSERT_EQ(g_VarGlobalCount, 0);
    Variable_InitGlobalMarks();
    g_GameState.score = 3;
    const std::vector<uint8_t> saved = StreamNow();
    g_GameState.score = 4;
    ASSERT_TRUE(LoadBytes(saved));
    EXPECT_EQ(g_GameState.score, 3);
    EXPECT_EQ(StreamNow(), saved);
    Call("game_save", {Str("empty.sav")});
    g_GameState.score = 5;
    Call("game_load", {Str("empty.sav")});
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 3);
    EXPECT_EQ(consoles.error.Text(), "");
}

// Room 1 is a slot this game holds no room in. A save whose room 2 stands
// in that slot, as the room in play or beside it, is not this game's: the
// load changes nothing and the game plays on in room 2.
TEST_F(GameSaveTest, ASavedRoomThisGameHasNoRoomForChangesNothing)
{
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)}, true), std::nullopt, RoomWith({Placed(0, 100002)})});
    Variable_InitGlobalMarks();
    Run_EndRoom(false);
    Run_StartRoom(2, false);
    const std::vector<uint8_t> saved = StreamNow();
    IBuffer* measure = Buffer_Get(NewBuffer());
    Run_SaveState(measure);
    Variable_SaveGlobals(measure);
    g_CameraManager.Serialise(measure);
    const auto roomsStart = std::ptrdiff_t(measure->cursor);
    Run_SaveRooms(measure);
    const auto roomsEnd = std::ptrdiff_t(measure->cursor);
    IBuffer* room0 = Buffer_Get(NewBuffer());
    ASSERT_TRUE(Run_GetRoomCopy(0)->Serialise(room0));
    // The room count and the last ids, slot 0 held, slot 1 empty, slot 2 held.
    const std::ptrdiff_t slot1 = roomsStart + 16 + room0->cursor;
    const std::ptrdiff_t record2 = slot1 + 8;
    const auto word = [](int32_t value) {
        std::vector<uint8_t> bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    };
    for (const int32_t current : {1, 0}) {
        SCOPED_TRACE(current);
        // Room 2's record stands in slot 1, and slot 2 is empty.
        std::vector<uint8_t> moved(saved.begin(), saved.begin() + slot1);
        for (const std::vector<uint8_t>& part :
             {word(1), std::vector<uint8_t>(saved.begin() + record2, saved.begin() + roomsEnd), word(0),
              std::vector<uint8_t>(saved.begin() + roomsEnd, saved.end())})
            moved.insert(moved.end(), part.begin(), part.end());
        memcpy(moved.data() + 8, &current, 4);
        EXPECT_FALSE(LoadBytes(moved));
        EXPECT_EQ(Run_GetCurrentRoomIndex(), 2);
        EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002}));
    }
    EXPECT_EQ(consoles.error.Text(), "");
    EXPECT_TRUE(LoadBytes(saved));
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 2);
}

// A save padded to one byte more than the largest buffer, which no save can
// fill, is refused unread.
TEST_F(GameSaveTest, AFileLargerThanTheLargestBufferIsRefusedUnread)
{
    StartGame();
    g_GameState.score = 6;
    Call("game_save", {Str("limit.sav")});
    g_GameState.score = 9;
    fs::resize_file(SaveFilePath("limit.sav"), uintmax_t(GAME_SAVE_MAX_FILE) + 1);
    Call("game_load", {Str("limit.sav")});
    EXPECT_NE(consoles.error.Text().find("limit.sav is larger than any saved game\n"), std::string::npos);
    EXPECT_FALSE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 9);
}

TEST_F(GameSaveTest, ALoadOverAPlayingRoomLeavesNoSequenceInstance)
{
    StartGame(false, true);
    ASSERT_EQ(g_SequenceManager.instances.count, 1);
    ASSERT_TRUE(LoadNow(SavedBuffer()));
    EXPECT_EQ(g_SequenceManager.instances.count, 0);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 0);
    const std::vector<int32_t> kinds = ElementKinds(12);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LAYER_ELEMENT_SEQUENCE), 0)
        << "saved games keep no sequence elements";
}

TEST_F(GameSaveTest, APhysicsRoomReportsAndIsStillSaved)
{
    StartGame(true);
    const int32_t saved = SavedBuffer();
    EXPECT_NE(consoles.error.Text().find("ERROR: game_save unavailable for rooms using physics\n"), std::string::npos);
    EXPECT_TRUE(LoadNow(saved));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
}

TEST_F(GameSaveTest, OfTwoSavedInstancesWithOneIdTheFirstHoldsTheIdAndEachIsMappedOnce)
{
    StartGame();
    ASSERT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
    CInstance* second = Instance_FindById(100002);
    Instance_MapRemove(second);
    second->id = 100001;
    Instance_MapInsert(second);
    const int32_t saved = SavedBuffer();
    ASSERT_TRUE(LoadNow(saved));
    std::vector<CInstance*> loaded;
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
        loaded.push_back(instance);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(Instance_FindById(100001), loaded[0]);
    for (const CInstance* instance : loaded)
        EXPECT_EQ(instance->idMapEntries, 1) << "no entry outlives its instance";
}

TEST_F(GameSaveTest, AValueNestedDeeperThanALoadReadsIsNotSavedAndSaysSo)
{
    StartGame();
    Val nested = Real(1);
    for (int32_t i = 0; i < RVALUE_SERIALISE_MAX_DEPTH; ++i)
        nested = ArrayOf({nested});
    Variable_SetGlobal(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &nested.v);
    g_GameState.score = 4;
    const int32_t fits = SavedBuffer();
    g_GameState.score = 5;
    EXPECT_TRUE(LoadNow(fits)) << "arrays as deep as a load reads";
    EXPECT_EQ(g_GameState.score, 4);

    nested = ArrayOf({nested});
    Variable_SetGlobal(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &nested.v);
    consoles.error.Clear();
    EXPECT_EQ(Buffer_Get(SavedBuffer())->cursor, 0);
    Call("game_save", {Str("deep.sav")});
    EXPECT_FALSE(SaveFileExists("deep.sav"));
    const std::string warning = "WARNING: Game save failed, a value nests deeper than 1000 levels\n";
    EXPECT_EQ(consoles.error.Text(), warning + warning);
}

// A save past the largest save writes nothing: the old file stays byte for
// byte and one line names the size needed. At the bound it saves.
TEST_F(GameSaveTest, ASaveLargerThanAnySaveLeavesTheOldFileAndSaysSo)
{
    StartGame();
    Call("game_save", {Str("slot.sav")});
    const std::vector<uint8_t> old = FileBytes("slot.sav");
    {
        Val text = Str(std::string(5000, 'x').c_str());
        Variable_SetGlobal(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &text.v);
    }
    const std::vector<uint8_t> stream = StreamNow();
    const int32_t needed = int32_t(stream.size());
    g_GameSaveMaxSize = needed - 1;
    consoles.error.Clear();
    Call("game_save", {Str("slot.sav")});
    EXPECT_EQ(FileBytes("slot.sav"), old);
    EXPECT_EQ(consoles.error.Text(),
              "WARNING: Game save failed, the saved game needs " + std::to_string(needed) + " bytes, more than the " +
                  std::to_string(needed - 1) + " a save holds\n");

    g_GameSaveMaxSize = needed;
    consoles.error.Clear();
    Call("game_save", {Str("slot.sav")});
    EXPECT_EQ(FileBytes("slot.sav"), stream);
    EXPECT_EQ(consoles.error.Text(), "");
}

// A save the file system cannot take whole (a file-size limit that cuts
// the write, a folder where the file goes) leaves what was there and says so.
TEST_F(GameSaveTest, ASaveTheFileSystemCannotTakeLeavesWhatWasThereAndSaysSo)
{
    StartGame();
    Call("game_save", {Str("slot.sav")});
    const std::vector<uint8_t> old = FileBytes("slot.sav");
    const fs::path folder = SaveFilePath("slot.sav").parent_path() / "folder.sav";
    fs::create_directory(folder);
    g_GameState.score = 77;

    struct rlimit unlimited;
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = unlimited;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    consoles.error.Clear();
    Call("game_save", {Str("slot.sav")});
    setrlimit(RLIMIT_FSIZE, &unlimited);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(FileBytes("slot.sav"), old);
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to save file: " + SaveFilePath("slot.sav").string() + "\n");

    consoles.error.Clear();
    Call("game_save", {Str("folder.sav")});
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(consoles.error.Text(), "ERROR!!! :: Failed to save file: " + folder.string() + "\n");
}

// game_save_buffer where the stream does not fit from the buffer's position
// (one byte short) writes nothing: the buffer keeps its bytes, size, used
// size and position, and one line names the size needed. With that byte
// more it saves.
TEST_F(GameSaveTest, ASaveIntoABufferThatCannotHoldItLeavesTheBufferAndSaysSo)
{
    StartGame();
    const std::vector<uint8_t> stream = StreamNow();
    const int32_t needed = int32_t(stream.size());
    struct Case {
        const char* name;
        int32_t type, position;
    };
    // A grow buffer takes what the largest save leaves from its position.
    const Case cases[] = {{"fixed", BUFFER_FIXED, 0},
                          {"fixed, from a position", BUFFER_FIXED, 11},
                          {"wrap, over its own start", BUFFER_WRAP, 0},
                          {"grow", BUFFER_GROW, 0},
                          {"grow, from a position", BUFFER_GROW, 8}};
    for (const Case& c : cases) {
        for (const int32_t room : {needed - 1, needed}) {
            SCOPED_TRACE(testing::Message() << c.name << ", room " << room);
            const bool grow = c.type == BUFFER_GROW;
            g_GameSaveMaxSize = grow ? c.position + room : BUFFER_MAX_SIZE;
            const int32_t size = grow ? 256 : c.type == BUFFER_WRAP ? room : c.position + room;
            const int32_t handle = Buffer_Create(size, c.type, 1);
            m_buffers.push_back(handle);
            IBuffer* buffer = Buffer_Get(handle);
            std::vector<uint8_t> pattern(static_cast<size_t>(size));
            for (size_t i = 0; i < pattern.size(); ++i)
                pattern[i] = uint8_t(i * 7 + 1);
            buffer->WriteBytes(pattern.data(), 1, size);
            buffer->Seek(BUFFER_SEEK_START, c.position);
            consoles.error.Clear();
            const bool saved = Game_SaveBuffer(handle);
            buffer = Buffer_Get(handle);
            if (room < needed) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(std::vector<uint8_t>(buffer->data, buffer->data + buffer->size), pattern);
                EXPECT_EQ(buffer->cursor, c.position);
                EXPECT_EQ(buffer->usedSize, size);
                EXPECT_EQ(consoles.error.Text(),
                          "WARNING: Game save failed, the saved game needs " + std::to_string(needed) +
                              " bytes, more than the " + std::to_string(room) + " buffer " + std::to_string(handle) +
                              " takes from position " + std::to_string(c.position) + "\n");
                continue;
            }
            EXPECT_TRUE(saved);
            EXPECT_EQ(consoles.error.Text(), "");
            EXPECT_EQ(buffer->cursor, c.position + needed);
            ASSERT_GE(buffer->size, c.position + needed);
            EXPECT_EQ(std::vector<uint8_t>(buffer->data + c.position, buffer->data + c.position + needed), stream);
        }
    }
}

// A struct that holds itself and a method have no saved form: they load
// as undefined. An array that holds itself nests without end: the save is
// refused with its warning.
TEST_F(GameSaveTest, SelfHoldingValuesInGlobalsSaveAsFarAsTheyCan)
{
    StartGame();
    {
        Val strukt = NewStruct();
        strukt.v.obj->AddRValue("me", &strukt.v, 0);
        Val method;
        RValue_NewMethodObject(&method.v);
        Variable_SetGlobal(VARIABLE_ID_BASE + 0, ARRAY_INDEX_NO_INDEX, &strukt.v);
        Variable_SetGlobal(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &method.v);
    }
    g_GameState.score = 4;
    Call("game_save", {Str("held.sav")});
    g_GameState.score = 5;
    Call("game_load", {Str("held.sav")});
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 4);
    for (int32_t i : {0, 1})
        EXPECT_EQ(RValue_Kind(g_pGlobalObject->FindMember(VARIABLE_ID_BASE + i)), VALUE_UNDEFINED);

    {
        Val self = ArrayOf({Real(1)});
        Array_SetElement(&self.v, &self.v, nullptr, 1);
        Variable_SetGlobal(VARIABLE_ID_BASE + 2, ARRAY_INDEX_NO_INDEX, &self.v);
    }
    consoles.error.Clear();
    Call("game_save", {Str("self.sav")});
    EXPECT_FALSE(SaveFileExists("self.sav"));
    EXPECT_EQ(consoles.error.Text(), "WARNING: Game save failed, a value nests deeper than 1000 levels\n");
    Val none = Real(0);
    Array_SetElement(g_pGlobalObject->FindMember(VARIABLE_ID_BASE + 2), &none.v, nullptr, 1);  // let the array go
    Variable_SetGlobal(VARIABLE_ID_BASE + 2, ARRAY_INDEX_NO_INDEX, &none.v);
}

// Room 0, persistent, holds one instance of "keeper", whose Clean Up event
// runs the test's code while armed; the game starts in room 1 with room 0
// kept, score 6, saved into a buffer and to "slot.sav", then score 9.
class GameSaveCleanUpTest : public GameSaveTest {
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        int32_t id;
        if (!Function_Find("buffer_delete", &id))
            Buffer_Init();
    }

    void StartKept()
    {
        startGlobals = {"g0"};
        Start({ObjectNamed("keeper",
                           {On(EVENT_CLEAN_UP, 0,
                               [this](CInstance* self, VXObjectBase*) {
                                   if (!armed)
                                       return;
                                   ++cleanUps;
                                   cleanUp(self);
                               })})},
              {RoomWith({Placed(0, 100001)}, true), RoomWith({})});
        Variable_InitGlobalMarks();
        Run_EndRoom(false);
        Run_StartRoom(1, false);
        g_GameState.score = 6;
        saved = SavedBuffer();
        Call("game_save", {Str("slot.sav")});
        g_GameState.score = 9;
        consoles.error.Clear();
    }

    // The saved game is in play: score 6 in room 1, room 0 kept with its instance.
    static void ExpectSavedGame()
    {
        EXPECT_EQ(g_GameState.score, 6);
        EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
        EXPECT_EQ(ActiveIds(), std::vector<int32_t>{});
        CRoom* kept = Run_GetRoomCopy(0);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->activeCount, 1);
        EXPECT_EQ(kept->activeHead->id, 100001);
        EXPECT_EQ(Instance_FindById(100001), nullptr) << "a kept room's instance is not in play";
    }

    static void DeleteEveryBuffer(CInstance* self)
    {
        int32_t lastHandle, capacity;
        Buffer_Count(&lastHandle, &capacity);
        for (int32_t handle = 0; handle <= lastHandle; ++handle)
            CallOn(self, nullptr, "buffer_delete", {Real(handle)});
    }

    int32_t saved = -1;
    bool armed = true;
    int32_t cleanUps = 0;
    std::function<void(CInstance*)> cleanUp = [](CInstance*) {};
};

// The load reads its own copy of the stream: Clean Up events it runs may
// delete, seek or resize the buffer it came from.
TEST_F(GameSaveCleanUpTest, ACleanUpThatDeletesSeeksOrResizesTheLoadsBufferLeavesTheLoadWhole)
{
    StartKept();
    struct Case {
        const char* name;
        std::function<void(CInstance*, double buffer)> cleanUp;
    };
    const Case cases[] = {
        {"seek",
         [](CInstance* self, double buffer) {
             CallOn(self, nullptr, "buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)});
         }},
        {"resize",
         [](CInstance* self, double buffer) {
             CallOn(self, nullptr, "buffer_resize", {Real(buffer), Real(16)});
         }},
        {"delete", [](CInstance* self, double buffer) { CallOn(self, nullptr, "buffer_delete", {Real(buffer)}); }},
    };
    const IBuffer* original = Buffer_Get(saved);
    const std::vector<uint8_t> bytes(original->data, original->data + original->usedSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IBuffer* buffer = Buffer_Get(saved);
        ASSERT_NE(buffer, nullptr);
        buffer->Seek(BUFFER_SEEK_START, 0);
        buffer->WriteBytes(bytes.data(), 1, int32_t(bytes.size()));
        cleanUp = [this, &c](CInstance* self) { c.cleanUp(self, saved); };
        ASSERT_TRUE(LoadNow(saved));
        ExpectSavedGame();
        g_GameState.score = 9;
    }
    EXPECT_EQ(cleanUps, 3);
    EXPECT_EQ(Buffer_Get(saved), nullptr);
    EXPECT_EQ(consoles.error.Text(), "");
    m_buffers.clear();
    armed = false;
}

TEST_F(GameSaveCleanUpTest, ACleanUpThatDeletesEveryBufferLeavesAGameLoadWhole)
{
    StartKept();
    cleanUp = [](CInstance* self) { DeleteEveryBuffer(self); };
    Call("game_load", {Str("slot.sav")});
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    ExpectSavedGame();
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(LiveBuffers(), 0);
    m_buffers.clear();
    armed = false;
}

// Clean Up events run while the game is still the one in play: a save they
// make is of that game and loads, a load they ask for comes a frame later,
// a room change they ask for stands and an instance they make goes with the
// game they made it in.
TEST_F(GameSaveCleanUpTest, CleanUpEventsOfALoadSeeTheGameBeforeIt)
{
    StartKept();
    g_GameState.score = 2;
    Call("game_save", {Str("other.sav")});
    g_GameState.score = 9;
    int32_t made = -1;
    cleanUp = [&made](CInstance* self) {
        const Val instance = CallOn(self, nullptr, "instance_create_depth", {Real(0), Real(0), Real(0), Real(0)});
        made = int32_t(uint32_t(instance.v.v64));
        CallOn(self, nullptr, "game_save", {Str("during.sav")});
        CallOn(self, nullptr, "game_load", {Str("other.sav")});
        CallOn(self, nullptr, "room_goto", {Real(0)});
    };
    ASSERT_TRUE(LoadNow(saved));
    armed = false;
    ExpectSavedGame();
    EXPECT_EQ(g_PendingRoom, 0);
    g_PendingRoom = PENDING_ROOM_NONE;
    ASSERT_GT(made, 0);
    EXPECT_EQ(Instance_FindById(made), nullptr);
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();

    ASSERT_TRUE(Game_ProcessQueuedLoad()) << "the load asked for in Clean Up";
    EXPECT_EQ(g_GameState.score, 2);
    Call("game_load", {Str("during.sav")});
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
    ASSERT_NE(Run_GetRoomCopy(0), nullptr);
    EXPECT_EQ(Run_GetRoomCopy(0)->activeCount, 2) << "the kept instance and the one made in its Clean Up";
    EXPECT_EQ(consoles.error.Text(), "");
}

// What Clean Up events ask of the frame stands over the pending room of the
// stream they give way to: the game ends after a game_end whose game-end
// code has run, and a restart or room change comes at the step's end.
TEST_F(GameSaveCleanUpTest, ARoomChangeRestartOrEndAskedForInCleanUpStandsAfterTheLoad)
{
    StartKept();
    const struct {
        const char* builtin;
        std::vector<Val> arguments;
        int32_t pending;
    } cases[] = {
        {"room_goto", {Real(0)}, 0},
        {"game_restart", {}, PENDING_ROOM_RESTART},
        {"game_end", {}, PENDING_ROOM_END},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        cleanUp = [&c](CInstance* self) { CallOn(self, nullptr, c.builtin, c.arguments); };
        ASSERT_TRUE(LoadNow(saved));
        ExpectSavedGame();
        EXPECT_EQ(g_PendingRoom, c.pending);
        g_PendingRoom = PENDING_ROOM_NONE;
        g_GameState.score = 9;
    }
    EXPECT_EQ(cleanUps, 3);
    armed = false;
}

// With LX_WRITE_FUZZ_SEEDS=1: streams of the fuzz harness's game, as
// game_save_buffer writes them, into its corpus.
TEST_F(GameSaveTest, SeedsOfTheLoaderFuzzHarness)
{
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    if (!write || std::string(write) != "1")
        GTEST_SKIP() << "seeds are written with LX_WRITE_FUZZ_SEEDS=1";
    startBackgrounds = gamestatefuzz::Backgrounds();
    Start(gamestatefuzz::Objects(), gamestatefuzz::Rooms());
    const fs::path corpus = fs::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "game_state";
    fs::create_directories(corpus);
    const auto seed = [&](const char* name) {
        IBuffer* buffer = Buffer_Get(SavedBuffer());
        std::ofstream(corpus / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer->data), buffer->usedSize);
    };
    seed("first_room.bin");
    Call("instance_deactivate_object", {Real(100002)});
    Room_Current->ProcessActivation();
    g_PendingRoom = 1;
    seed("deactivated_pending.bin");
    g_PendingRoom = PENDING_ROOM_NONE;
}

}  // namespace
