// The room table at run time: the room order, rooms added, duplicated and
// assigned, and room copies with their layers, cameras and definitions.
#include "tests/support/WorldTestSupport.h"

namespace {

using namespace lxdata;

// A room with one layer each for instances, tiles and a background. Its values return in the copy
// tests: cells 7 and 8, sprite 9 and the instance ids 100001 and 100002.
RoomDesc RoomWithLayers(const char* name)
{
    RoomDesc room;
    room.name = name;
    room.views = {RoomViewDesc{}};
    RoomInstanceDesc a;
    a.id = 100001;
    RoomInstanceDesc b;
    b.id = 100002;
    room.instances = {a, b};
    room.tiles = {RoomTileDesc{}};
    LayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.instances = {100001, 100002};
    LayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 2;
    tiles.type = 4;
    tiles.depth = 10;
    tiles.tileSet = 0;
    tiles.width = 2;
    tiles.height = 1;
    tiles.cells = {7, 8};
    LayerDesc background;
    background.name = "Back";
    background.id = 3;
    background.type = 1;
    background.depth = 20;
    background.background.sprite = 9;
    room.layers = {instances, tiles, background};
    return room;
}

class RoomTable : public WorldTest {
protected:
    // Loads count rooms named room0, room1 and so on. The order is given separately, so it may be
    // empty or leave rooms out.
    bool LoadRooms(int32_t count, std::vector<int32_t> order)
    {
        GameHeaderDesc header;
        header.roomOrder = std::move(order);
        std::vector<std::optional<RoomDesc>> rooms;
        for (int32_t i = 0; i < count; ++i)
            rooms.push_back(RoomWithLayers(("room" + std::to_string(i)).c_str()));
        GameDataFile file = GameWith(header);
        file.Add("ROOM", BuildRooms(rooms));
        return Load(file);
    }

    // True when the pointer lies inside the loaded file.
    bool InFile(const void* p) const
    {
        const auto* b = static_cast<const uint8_t*>(p);
        // The end is exclusive: a pointer just past the last byte does not count as inside.
        return b >= image->data && b < image->data + image->size;
    }
};

TEST_F(RoomTable, TheOrderGivesFirstLastNextAndPrevious)
{
    ASSERT_TRUE(LoadRooms(3, {2, 0, 1}));
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 1);
    // The ends of the order {2, 0, 1} follow the same rule as a room outside it. Room 1 is last
    // and its next is the second entry, 0; room 2 is first and its previous is the entry before
    // the last, also 0.
    struct Case {
        int32_t room, next, previous;
    };
    // A room outside the order: next is the second entry, previous the one before the last.
    const Case cases[] = {{2, 0, 0}, {0, 1, 2}, {1, 0, 0}, {7, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    }

    // The room table is shared state, so the loaded world is freed before another is loaded. An
    // order of one entry has no second one to give, hence -1 both ways.
    FreeWorld();
    ASSERT_TRUE(LoadRooms(1, {0}));
    EXPECT_EQ(Room_Next(0), -1);
    EXPECT_EQ(Room_Previous(0), -1);
    FreeWorld();
    // The room exists, but first and last come from the order alone, which is empty here.
    ASSERT_TRUE(LoadRooms(1, {}));
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

TEST_F(RoomTable, AddedRoomsTakeTheNextIndexesAndTheirNames)
{
    ASSERT_TRUE(LoadRooms(5, {0, 1, 2, 3, 4}));
    // A new room takes the old count as its index, and its name is built from that index.
    EXPECT_EQ(Room_Add(), 5);
    EXPECT_EQ(Room_Add(), 6);
    EXPECT_EQ(Room_Count(), 7);
    EXPECT_STREQ(Room_GetName(6), "__newroom6");
    EXPECT_EQ(Room_Find("__newroom5"), 5);
    const CRoom* added = Room_Get(5);
    EXPECT_EQ(added->layerCount, 0);
    EXPECT_EQ(added->instances.count, 0);
    EXPECT_EQ(GameData_ReadU32(added->record + 16), 30u);
    // Room 5 is not in the order, so its next is the second entry, 1.
    EXPECT_EQ(Room_Next(5), 1);

    EXPECT_EQ(Room_Duplicate(9), -1);
    EXPECT_EQ(Room_Count(), 7);
    // Assigning fails whether the target or the source is missing.
    EXPECT_FALSE(Room_Assign(9, 0));
    EXPECT_FALSE(Room_Assign(0, 9));
}

TEST_F(RoomTable, ADuplicateCarriesTheLayersAndOwnsItsCopies)
{
    ASSERT_TRUE(LoadRooms(1, {0}));
    // This pointer is used again after the duplicate is added, so growing the table must leave
    // existing rooms where they are.
    const CRoom* stored = Room_Get(0);
    const int32_t index = Room_Duplicate(0);
    ASSERT_EQ(index, 1);
    const CRoom* copy = Room_Get(1);
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_TRUE(copy->duplicated);

    ASSERT_EQ(copy->layerCount, 3);
    // Walks both layer lists in step: the layers are separate objects with the same ids and
    // depths, in the same order.
    for (const CLayer *a = stored->layerHead, *b = copy->layerHead; a && b; a = a->next, b = b->next) {
        EXPECT_NE(a, b);
        EXPECT_EQ(a->id, b->id);
        EXPECT_EQ(a->depth, b->depth);
        EXPECT_EQ(a->name, b->name);  // names in the game data are shared
        ASSERT_EQ(a->elementCount, b->elementCount);
        // The elements keep their ids in the copy. The cast is there because Layer_FindElement
        // takes a room that is not const.
        for (const CLayerElement* x = a->elementHead; x; x = x->next)
            EXPECT_NE(Layer_FindElement(const_cast<CRoom*>(copy), x->id, nullptr), nullptr) << x->id;
    }
    const auto* backCopy = static_cast<const CLayerBackgroundElement*>(Layer_FindByID(copy, 3)->elementHead);
    const auto* backStored = static_cast<const CLayerBackgroundElement*>(Layer_FindByID(stored, 3)->elementHead);
    // Each room has its own background data, so a sprite changed in one does not change in the
    // other.
    EXPECT_NE(backCopy->background, backStored->background);
    EXPECT_EQ(backCopy->background->spriteIndex, 9);

    // The copied tilemap is the copy's own.
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_FindByID(copy, 2)->elementHead);
    ASSERT_TRUE(tilemap->tileDataOwned);
    // Writing into the copy must not reach the stored room, whose first cell has to read 7
    // afterwards.
    tilemap->tileData[0] = 99;
    const auto* original = static_cast<const CLayerTilemapElement*>(Layer_FindByID(stored, 2)->elementHead);
    uint32_t cell;
    // Copied out byte by byte, as the stored cells need not be aligned for a 32-bit read.
    memcpy(&cell, original->tileData, 4);
    EXPECT_EQ(cell, 7u);

    // Its own definitions and view cameras.
    ASSERT_EQ(copy->instances.count, 2);
    // The entries point to memory of the copy and not into the file, with the same bytes as the
    // originals.
    EXPECT_FALSE(InFile(copy->instances.entries[0]));
    EXPECT_EQ(memcmp(copy->instances.entries[1], stored->instances.entries[1], ROOM_INSTANCE_ENTRY_SIZE), 0);
    EXPECT_EQ(copy->tileCount, 1);
    EXPECT_NE(copy->record, stored->record);
    EXPECT_NE(copy->views[0].camera, stored->views[0].camera);
    const CCamera* camera = g_CameraManager.GetCamera(copy->views[0].camera);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->roomOwned);
    EXPECT_EQ(camera->viewWidth, 640.0f);
}

// The copy a room start makes: instance elements come back in file order.
TEST_F(RoomTable, ARunningCopySharesTheDefinitionsAndRestoresTheInstanceOrder)
{
    ASSERT_TRUE(LoadRooms(1, {0}));
    CRoom running;
    running.CopyFrom(Room_Get(0), false, true);
    const CLayer* instances = Layer_FindByID(&running, 1);
    ASSERT_EQ(instances->elementCount, 2);
    // In the stored room 100002 is at the head, because each new element goes to the front. The
    // running copy has 100001 first again.
    EXPECT_EQ(static_cast<const CLayerInstanceElement*>(instances->elementHead)->instanceId, 100001);
    // The same pointer as in the stored room: unlike a duplicate, a running copy does not make its
    // own definitions, and its record still lies in the file.
    EXPECT_EQ(running.instances.entries[0], Room_Get(0)->instances.entries[0]);
    EXPECT_TRUE(InFile(running.record));
}

TEST_F(RoomTable, AnAssignedRoomOutlivesTheRoomItWasCopiedFrom)
{
    ASSERT_TRUE(LoadRooms(2, {0, 1}));
    const int32_t duplicate = Room_Duplicate(0);
    ASSERT_TRUE(Room_Assign(1, duplicate));
    // Overwrites the duplicate that room 1 was copied from. Had room 1 kept pointers to its layers
    // or definitions, the checks below would read freed data.
    ASSERT_TRUE(Room_Assign(duplicate, 0));  // the source of room 1 is gone
    const CRoom* assigned = Room_Get(1);
    // Assigning replaces the contents but not the name: the room is still room1.
    EXPECT_STREQ(assigned->name, "room1");
    EXPECT_STREQ(Room_GetName(1), "room1");
    ASSERT_EQ(assigned->instances.count, 2);
    RoomInstanceDefinition d;
    memcpy(&d, assigned->instances.entries[1], sizeof(d));
    EXPECT_EQ(d.id, 100002);
    EXPECT_EQ(assigned->layerCount, 3);
}

}  // namespace
