// Corrupt OBJT and ROOM records end the load with a message, never a read
// outside the file; what was read before the fault is freed with the next load.
#include "tests/support/WorldTestSupport.h"

namespace {

using namespace lxdata;

// This is 2147483632, the number in the expected messages. It is still positive as a signed 32-bit
// value, so it is refused for being too far and not for being negative.
constexpr uint32_t kOutside = 0x7FFFFFF0u;

// Overwrites one word in place. The file keeps its size, so the length words stay right and need
// no repair.
void Patch(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// The position of a chunk's first body byte, past its tag and size word.
uint32_t Body(const std::vector<uint8_t>& bytes, const char* tag)
{
    return FindChunk(bytes, tag) + 8;
}

// Object "a" carries one shape point and one event of type 3, and "b" has object 0 as its parent.
// The offsets in EventTable and the event list case depend on exactly this content.
std::vector<uint8_t> ObjectsFile()
{
    ObjectsDesc objects;
    ObjectDesc object;
    object.name = "a";
    object.points = {{1, 2}};
    object.events = {{3, 0, 0}};
    objects.objects = {object, Object("b", 0)};
    return GameWithObjects(objects).Build();
}

// The first object's record and, after its one shape point, its event table.
uint32_t ObjectRecord(const std::vector<uint8_t>& bytes)
{
    // The body is a count followed by record positions, so the word at 4 is the first record's
    // position in the file.
    return ReadWord(bytes, Body(bytes, "OBJT") + 4);
}

uint32_t EventTable(const std::vector<uint8_t>& bytes)
{
    // The points begin 84 bytes into the record and the one point takes 8. A second point in
    // ObjectsFile would move the table and make the patches hit other fields.
    return ObjectRecord(bytes) + 84 + 8;
}

// A room with one view, one instance and three layers. The layer order matters, as the cases below
// reach them by index: 0 holds instances, 1 tiles and 2 asset sprites. The tile layer is 1 by 1,
// so it has one cell.
RoomDesc Room()
{
    RoomDesc room;
    room.name = "r";
    room.views = {RoomViewDesc{}};
    room.instances = {RoomInstanceDesc{}};
    LayerDesc instances;
    instances.name = "Instances";
    instances.instances = {100001};
    LayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 2;
    tiles.type = 4;
    tiles.tileSet = 0;
    tiles.width = tiles.height = 1;
    tiles.cells = {1};
    LayerDesc assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.sprites = {LayerSpriteDesc{"s"}};
    room.layers = {instances, tiles, assets};
    return room;
}

std::vector<uint8_t> RoomsFile()
{
    GameDataFile file = GameWith();
    file.Add("ROOM", BuildRooms({Room()}));
    return file.Build();
}

// The game of Rooms() with this room order in its header, read before or after ROOM.
std::vector<uint8_t> RoomsInOrder(std::vector<int32_t> order, bool headerFirst = true)
{
    // The order can be checked only once both the header and the rooms are known, so whichever
    // chunk comes second reports the fault: the expected messages name ROOM when the header is
    // first and GEN8 when it is last. The header is added by hand because GameWith() would fix its
    // place.
    GameHeaderDesc header;
    header.roomOrder = std::move(order);
    GameDataFile file;
    if (headerFirst)
        file.Add("GEN8", BuildGameHeader(header));
    file.Add("ROOM", BuildRooms({Room()}));
    if (!headerFirst)
        file.Add("GEN8", BuildGameHeader(header));
    return file.Build();
}

uint32_t RoomRecord(const std::vector<uint8_t>& bytes)
{
    return ReadWord(bytes, Body(bytes, "ROOM") + 4);
}

// The record of layer i of the first room.
uint32_t LayerRecord(const std::vector<uint8_t>& bytes, uint32_t i)
{
    // The word at 88 of the room record points to the layer list, which is a count followed by one
    // position per layer. For layer 2 the word read is at 4 + 8 = 12 in that list.
    return ReadWord(bytes, ReadWord(bytes, RoomRecord(bytes) + 88) + 4 + 4 * i);
}

// The message here is plain text looked up with find, so its parentheses are not escaped. The test
// puts "Corrupt game data " before it.
struct CorruptWorldCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* message;
};

// The patches either send a position outside the file or raise a count above what the file can
// hold. Each case changes a freshly built file, so the cases do not depend on one another.
const CorruptWorldCase kCorruptWorldCases[] = {
    {"ObjectCountPastChunk",
     [] {
         auto b = ObjectsFile();
         Patch(b, Body(b, "OBJT"), 1000);
         return b;
     },
     "(OBJT): object records: 1000 entries run past the end of the chunk"},
    {"ObjectRecordOutsideFile",
     [] {
         auto b = ObjectsFile();
         Patch(b, Body(b, "OBJT") + 4, kOutside);
         return b;
     },
     "(OBJT): object record at 2147483632 outside the file"},
    {"ObjectNameOutsideFile",
     [] {
         auto b = ObjectsFile();
         Patch(b, ObjectRecord(b), kOutside);
         return b;
     },
     "(OBJT): object name: text at 2147483632 does not end inside the file"},
    {"NegativeShapePoints",
     [] {
         auto b = ObjectsFile();
         // The count is read as signed, so all bits set means -1. It has its own message, apart
         // from the one for too many points.
         Patch(b, ObjectRecord(b) + 68, uint32_t(-1));
         return b;
     },
     "(OBJT): object shape points: negative count -1"},
    {"ShapePointsPastTheFile",
     [] {
         auto b = ObjectsFile();
         // At 8 bytes a point this count comes to 0x80000000 bytes, which does not fit a signed
         // 32-bit size.
         Patch(b, ObjectRecord(b) + 68, 0x10000000u);
         return b;
     },
     "(OBJT): object shape points outside the file"},
    {"EventTypesPastTheFile",
     [] {
         auto b = ObjectsFile();
         // The table starts with the number of event types. At 4 bytes a type this count also
         // makes 0x80000000.
         Patch(b, EventTable(b), 0x20000000u);
         return b;
     },
     "(OBJT): object event types outside the file"},
    {"EventListOutsideFile",
     [] {
         auto b = ObjectsFile();
         // After the count comes one list position per event type, so type 3, the type of the
         // object's event, is at 4 + 12 = 16.
         Patch(b, EventTable(b) + 4 + 4 * 3, kOutside);
         return b;
     },
     "(OBJT): object event list at 2147483632 outside the file"},
    {"ParentCycle",
     [] {
         ObjectsDesc objects;
         // Each parent index is valid alone, but they form a ring: 0 has parent 2, 2 has parent 1
         // and 1 has parent 0. Following parents from any of them would not end.
         objects.objects = {Object("a", 2), Object("b", 0), Object("c", 1)};
         return GameWithObjects(objects).Build();
     },
     "(OBJT): object 0: the parent relation has a cycle"},
    {"RoomCountPastChunk",
     [] {
         auto b = RoomsFile();
         Patch(b, Body(b, "ROOM"), 100000);
         return b;
     },
     "(ROOM): room records: 100000 entries run past the end of the chunk"},
    {"RoomRecordOutsideFile",
     [] {
         auto b = RoomsFile();
         Patch(b, Body(b, "ROOM") + 4, kOutside);
         return b;
     },
     "(ROOM): room record at 2147483632 outside the file"},
    {"ViewListOutsideFile",
     [] {
         auto b = RoomsFile();
         Patch(b, RoomRecord(b) + 44, kOutside);
         return b;
     },
     "(ROOM): room views at 2147483632 outside the file"},
    {"InstanceEntryOutsideFile",
     [] {
         auto b = RoomsFile();
         // The room record's word at 48 points to the instance list. Its first word is the count,
         // patched by the next case, and the one after it is the first entry's position.
         Patch(b, ReadWord(b, RoomRecord(b) + 48) + 4, kOutside);
         return b;
     },
     "(ROOM): room instances at 2147483632 outside the file"},
    {"InstanceCountPastTheFile",
     [] {
         auto b = RoomsFile();
         Patch(b, ReadWord(b, RoomRecord(b) + 48), 0x01000000u);
         return b;
     },
     "(ROOM): room instances outside the file"},
    {"LayerCountPastTheFile",
     [] {
         auto b = RoomsFile();
         Patch(b, ReadWord(b, RoomRecord(b) + 88), 0x01000000u);
         return b;
     },
     "(ROOM): layer list outside the file"},
    {"LayerPropertiesPastTheFile",
     [] {
         auto b = RoomsFile();
         // The effect property count is at 44. Layer 0 has no properties, so its instance id count
         // follows directly at 48, where the next case patches it.
         Patch(b, LayerRecord(b, 0) + 44, 0x01000000u);
         return b;
     },
     "(ROOM): layer effect properties outside the file"},
    {"InstanceLayerIdsPastTheFile",
     [] {
         auto b = RoomsFile();
         Patch(b, LayerRecord(b, 0) + 48, 0x01000000u);
         return b;
     },
     "(ROOM): instance layer ids outside the file"},
    {"TileLayerCellsPastTheFile",
     [] {
         auto b = RoomsFile();
         // Both sides are 65536, so their product is 2 to the power of 32, which is 0 in 32 bits.
         // The case fails unless the cell count is worked out in a wider type.
         Patch(b, LayerRecord(b, 1) + 52, 0x10000);
         Patch(b, LayerRecord(b, 1) + 56, 0x10000);
         return b;
     },
     "(ROOM): tile layer cells outside the file"},
    {"AssetSpriteOutsideFile",
     [] {
         auto b = RoomsFile();
         Patch(b, ReadWord(b, LayerRecord(b, 2) + 52) + 4, kOutside);
         return b;
     },
     "(ROOM): asset layer sprites at 2147483632 outside the file"},
    {"RoomOrderAtTheTopOfTheInt32Range", [] { return RoomsInOrder({0x7FFFFFFF}); },
     "(ROOM): room order entry 0 names room 2147483647, outside the 1 rooms"},
    {"RoomOrderSizingAHugeTable", [] { return RoomsInOrder({0x10000000}); },
     "(ROOM): room order entry 0 names room 268435456, outside the 1 rooms"},
    {"NegativeRoomOrder", [] { return RoomsInOrder({-1}); },
     "(ROOM): room order entry 0 names room -1, outside the 1 rooms"},
    {"RoomOrderEqualToTheRoomCount",
     [] {
         // Entry 0 is valid, so the message has to name entry 1. With one room the only valid
         // index is 0, which makes 1 the first value out of range.
         return RoomsInOrder({0, 1});
     },
     "(ROOM): room order entry 1 names room 1, outside the 1 rooms"},
    {"RoomOrderOfAHeaderAfterTheRooms", [] { return RoomsInOrder({0x7FFFFFFF}, false); },
     "(GEN8): room order entry 0 names room 2147483647, outside the 1 rooms"},
};

// WorldTest already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class CorruptWorld : public WorldTest, public ::testing::WithParamInterface<CorruptWorldCase> { };

TEST_P(CorruptWorld, EndsTheLoadWithItsMessageAndTheNextLoadStartsClean)
{
    const CorruptWorldCase& c = GetParam();
    image = std::make_unique<LoadedImage>(c.make());
    bool ended = false;
    // Here a failed load throws LoadEnded instead of exiting, so the same process can go on and
    // load a second file over what the first left behind.
    try {
        LoadImage(*image);
    } catch (const LoadEnded&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + c.message), std::string::npos)
        << consoles.error.Text();

    // A sound file after the corrupt one: the partial objects and rooms are gone.
    GameDataFile file = GameWith();
    // The second file has one object and one room of its own. The name at index 0 tells its object
    // from the "a" of ObjectsFile, and the three layers are those of Room().
    file.Add("OBJT", BuildObjects({17, {Object("fresh")}}));
    file.Add("ROOM", BuildRooms({Room()}));
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(g_ObjectCount, 2);
    EXPECT_STREQ(Object_GetName(0), "fresh");
    EXPECT_EQ(Room_Count(), 1);
    EXPECT_EQ(Room_Get(0)->layerCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptWorld, ::testing::ValuesIn(kCorruptWorldCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
