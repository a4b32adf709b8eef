// debug_event("ResourceCounts") on a running room with data structures, a
// motion-planning grid, a buffer, a path and a surface made by script code.
#include <algorithm>

#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// In the order the command adds them.
const char* const kMembers[] = {
    "listCount",
    "listMaxIndex",
    "listArrayAllocatedSize",
    "mapCount",
    "mapMaxIndex",
    "mapArrayAllocatedSize",
    "queueCount",
    "queueMaxIndex",
    "queueArrayAllocatedSize",
    "gridCount",
    "gridMaxIndex",
    "gridArrayAllocatedSize",
    "priorityCount",
    "priorityMaxIndex",
    "priorityArrayAllocatedSize",
    "stackCount",
    "stackMaxIndex",
    "stackArrayAllocatedSize",
    "mpGridCount",
    "mpGridMaxIndex",
    "mpGridArrayAllocatedSize",
    "bufferCount",
    "bufferMaxIndex",
    "bufferArrayAllocatedSize",
    "surfaceCount",
    "audioEmitterCount",
    "audioEmitterMaxIndex",
    "audioEmitterArrayAllocatedSize",
    "partSystemCount",
    "partSystemMaxIndex",
    "partSystemArrayAllocatedSize",
    "partEmitterCount",
    "partTypeCount",
    "partTypeMaxIndex",
    "partTypeArrayAllocatedSize",
    "timeSourceCount",
    "spriteCount",
    "pathCount",
    "fontCount",
    "roomCount",
    "timelineCount",
    "instanceCount",
};

// A value that is not an array gives an empty list, because the kind is tested before the array
// pointer is read; the comparison in the test then fails instead of reading a wrong pointer.
std::vector<std::string> MemberNames(const Val& names)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; names.Kind() == VALUE_ARRAY && i < Array_GetLength(names.v.arr); ++i)
        texts.push_back(RValue_Text(Array_GetItemPtr(names.v.arr, i)));
    return texts;
}

// Gives -999 for a member that is absent or not a real, a number that no expected count uses: the
// lowest expected one is -1, the largest index of an empty table. The value must hold an object,
// as its kind is not looked at here.
double CountOf(const Val& counts, const char* name)
{
    const RValue* member = VXObjectBase_FindMemberByName(counts.v.obj, name);
    return member && RValue_Kind(member) == VALUE_REAL ? member->real : -999.0;
}

class ResourceCounts : public DrawStageTest {
protected:
    // The paths go before the base class takes the stage down, so that the one from path_add is
    // not left to be counted by a later test.
    void TearDown() override
    {
        Path_FreeAll();
        DrawStageTest::TearDown();
    }
};

TEST_F(ResourceCounts, MembersInTheirOrderFromEachTablesOwnerAndThePrintedLines)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room;
    room.name = "room";
    // Two instances of object 0, which are the 2 of instanceCount.
    room.instances = {Placed(0, 100001), Placed(0, 100002)};
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("thing")}, {room});
    // Three maps are made and the middle one is destroyed, so indices 0 and 2 stay in use. The
    // count is then 2 and the largest index 2; a count worked out from the largest index would
    // give 3.
    for (int i = 0; i < 3; ++i)
        Call("ds_map_create");
    Call("ds_map_destroy", {Real(1)});
    Call("ds_grid_create", {Real(2), Real(2)});
    Call("mp_grid_create", {Real(0), Real(0), Real(2), Real(2), Real(8), Real(8)});
    Call("buffer_create", {Real(16), Real(1), Real(1)});
    Call("path_add");
    const int32_t surface = Surface_Create(4, 4, -1);
    ASSERT_GE(surface, 0);
    // The surface count is read from the table instead of written as a number, since the stage may
    // hold surfaces besides the one made above.
    const int32_t surfaces = Surface_CountUsed();
    int32_t lastMap = 0, mapLength = 0;
    DS_MapUsage(&lastMap, &mapLength);
    // Drops what was printed during the set-up, so that the text compared below comes from the
    // command alone.
    consoles.output.Clear();

    const Val counts = Call("debug_event", {Str("ResourceCounts")});
    // Fatal on failure, because CountOf reads the object pointer without testing the kind.
    ASSERT_EQ(counts.Kind(), VALUE_OBJECT);
    // A struct keeps no member order; the printed lines show the order.
    std::vector<std::string> names = MemberNames(Call("variable_struct_get_names", {counts}));
    // A copy, so that sorting leaves the order of kMembers as it is. Comparing the two sorted
    // lists also finds an additional or a repeated name.
    std::vector<std::string> members(std::begin(kMembers), std::end(kMembers));
    std::sort(names.begin(), names.end());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(names, members);
    // Values for the members that the set-up settles; the others, such as listArrayAllocatedSize,
    // are checked by name only. An empty table has count 0 and largest index -1.
    const std::pair<const char*, double> expected[] = {
        {"mapCount", 2},
        {"mapMaxIndex", 2},
        {"mapArrayAllocatedSize", mapLength},
        {"listCount", 0},
        {"listMaxIndex", -1},
        {"gridCount", 1},
        {"mpGridCount", 1},
        {"mpGridMaxIndex", 0},
        {"bufferCount", 1},
        {"surfaceCount", surfaces},
        {"audioEmitterCount", 0},
        {"audioEmitterMaxIndex", -1},
        {"audioEmitterArrayAllocatedSize", 0},
        {"partSystemCount", 0},
        {"partSystemMaxIndex", -1},
        {"pathCount", 1},
        {"roomCount", 1},
        {"timelineCount", 0},
        {"instanceCount", 2},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(CountOf(counts, name), value) << name;
    EXPECT_GE(surfaces, 1);
    // One line for each count, in the order of kMembers; the largest indices and allocated sizes
    // are returned but not printed.
    EXPECT_EQ(consoles.output.Text(),
              "Resource Counts\nDS Lists: 0\nDS Maps: 2\nDS Queues: 0\nDS Grids: 1\n"
              "DS Priority: 0\nDS Stacks: 0\nMP Grids: 1\nBuffers: 1\nSurfaces: " +
                  std::to_string(surfaces) +
                  "\nAudio Emitters: 0\nParticle Systems: 0\nParticle Emitters: 0\n"
                  "Particle Types: 0\nTime Sources: 0\nSprites: 0\nPaths: 1\nFonts: 0\n"
                  "Rooms: 1\nTimelines: 0\nInstances: 2\n");

    consoles.output.Clear();
    // With true as the second argument the struct is still filled, but nothing is printed.
    const Val quiet = Call("debug_event", {Str("ResourceCounts"), Bool(true)});
    EXPECT_EQ(CountOf(quiet, "mapCount"), 2);
    EXPECT_EQ(consoles.output.Text(), "");
    Surface_Free(surface, false);
}

}  // namespace
