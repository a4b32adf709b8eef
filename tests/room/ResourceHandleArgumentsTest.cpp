// The resource builtins read all their other arguments before they look up
// their path, object, time line, sprite or room: a struct argument whose
// conversion frees or replaces what the handle names leaves the builtin
// without it, as for any missing handle, and nothing freed is touched.
#include <functional>
#include <vector>

#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// Gives each test three empty rooms and the resource builtins, and frees the paths and time lines
// that a test leaves behind.
class ResourceHandleArgumentsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        // The rooms get indices 0 to 2; the room test replaces room 1 with a copy of room 2.
        Start({}, {RoomWith({}), RoomWith({}), RoomWith({})});
        int32_t id;
        // Registers the resource builtins only when a lookup of one of them fails, so they are not
        // registered a second time.
        if (!Function_Find("path_exists", &id))
            InitResourceFunctions();
    }

    void TearDown() override
    {
        // The resources go before the base fixture takes down what it set up.
        Path_FreeAll();
        TimeLine_FreeAll();
        InstancesTest::TearDown();
    }
};

// The arguments of a call: the handle, and the struct whose conversion frees it.
using Arguments = std::function<std::vector<Val>(double handle, const Val& freeing)>;

// One builtin to try: the argument builder decides where the converting struct stands in the call,
// and the converted value is what the builtin reads from it after the handle's resource is gone.
struct HandleRow {
    const char* builtin;
    const char* method;  // of the struct: "valueOf" or "toString"
    Val converted;  // what the method returns
    Arguments arguments;
};

// A kind of resource: how one is made and freed, and whether it still exists.
struct ResourceKind {
    const char* name;
    std::function<double()> make;
    // The name of the builtin that frees the resource. It is called from inside the conversion.
    const char* free;
    std::function<bool(int32_t)> exists;
    std::vector<HandleRow> rows;
};

// A lambda's return type cannot be deduced from a bare braced list, so the argument builders
// return through this function, which names the vector type.
std::vector<Val> Args(std::initializer_list<Val> values)
{
    return values;
}

TEST_F(ResourceHandleArgumentsTest, AResourceFreedByAConversionIsMissing)
{
    const ResourceKind kinds[] = {
        {"path",
         [] {
             const double path = Number(Call("path_add"));
             // The path starts with one point, so that index 0 in the path_change_point row names
             // a point that exists until the conversion frees the path.
             Call("path_add_point", {path, 0.0, 0.0, 100.0});
             return path;
         },
         "path_delete",
         Path_Exists,
         {
             {"path_add_point", "valueOf", 1.0,
              [](double h, const Val& s) {
                  return Args({h, s, 2.0, 100.0});
              }},
             {"path_change_point", "valueOf", 1.0,
              [](double h, const Val& s) {
                  return Args({h, 0.0, s, 2.0, 100.0});
              }},
             {"path_set_kind", "valueOf", 1.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
             {"path_append", "valueOf", 0.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
             {"path_shift", "valueOf", 3.0,
              [](double h, const Val& s) {
                  return Args({h, 1.0, s});
              }},
         }},
        {"object",
         [] { return Number(Call("object_add")); },
         "object_delete",
         Object_Exists,
         {
             {"object_set_sprite", "valueOf", 0.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
             {"object_set_mask", "valueOf", 0.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
             {"object_event_clear", "valueOf", 0.0,
              [](double h, const Val& s) {
                  return Args({h, 0.0, s});
              }},
         }},
        {"time line",
         [] {
             const double timeLine = Number(Call("timeline_add"));
             // A moment at step 5 gives the timeline_moment_clear row, whose struct converts to 5,
             // something to clear if the time line were still there.
             Call("timeline_moment_add_script", {timeLine, 5.0, 100000.0});
             return timeLine;
         },
         "timeline_delete",
         TimeLine_Exists,
         {
             {"timeline_moment_clear", "valueOf", 5.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
             {"timeline_moment_add_script", "valueOf", 7.0,
              [](double h, const Val& s) {
                  return Args({h, s, 100000.0});
              }},
         }},
        {"sprite",
         [] { return double(Sprite_AddEmpty()); },
         "sprite_delete",
         Sprite_Exists,
         {
             {"sprite_set_speed", "valueOf", 2.0,
              [](double h, const Val& s) {
                  return Args({h, s, 0.0});
              }},
             {"sprite_set_bbox", "valueOf", 2.0,
              [](double h, const Val& s) {
                  // The struct stands behind two plain numbers and before another, so the sprite
                  // disappears in the middle of reading the arguments.
                  return Args({h, 0.0, 0.0, s, 2.0});
              }},
             {"sprite_merge", "valueOf", 0.0,
              [](double h, const Val& s) {
                  return Args({h, s});
              }},
         }},
    };
    for (const ResourceKind& kind : kinds) {
        for (const HandleRow& row : kind.rows) {
            SCOPED_TRACE(std::string(kind.name) + ": " + row.builtin);
            // Each row needs a new resource because the row before it freed its own.
            const double handle = kind.make();
            // Without this check the final expectation would also pass for a resource that was
            // never made.
            ASSERT_TRUE(kind.exists(int32_t(handle)));
            // The callback runs when the builtin converts the struct, not here. It captures by
            // reference, which works because the struct, the row and the handle all live until the
            // end of this pass.
            const ConvertingStruct freeing(row.method, [&] {
                Call(kind.free, {handle});
                return row.converted;
            });
            Call(row.builtin, row.arguments(handle, freeing));
            // This also shows that the conversion ran: nothing else in the loop frees the
            // resource. A builtin that ignored the struct would leave it existing and fail here.
            EXPECT_FALSE(kind.exists(int32_t(handle)));
        }
    }
}

// A stored room replaced by room_assign while an argument is converted: the
// value goes to the room that holds the index once every argument is read.
TEST_F(ResourceHandleArgumentsTest, ARoomReplacedByAConversionGetsTheValue)
{
    // Each case pairs a setter with a reader for the field it writes. The struct takes the place
    // of that field's value, after the room index and, for views, the view number 0.
    const struct {
        const char* builtin;
        Arguments arguments;
        std::function<int32_t(const CRoom&)> read;
    } cases[] = {
        {"room_set_width",
         [](double r, const Val& s) {
             return Args({r, s});
         },
         [](const CRoom& room) { return room.width; }},
        {"room_set_height",
         [](double r, const Val& s) {
             return Args({r, s});
         },
         [](const CRoom& room) { return room.height; }},
        {"room_set_viewport",
         [](double r, const Val& s) {
             // The struct is the fourth argument, the horizontal port position of view 0. The
             // arguments after it are still to be read when the room is replaced.
             return Args({r, 0.0, 1.0, s, 0.0, 10.0, 10.0});
         },
         [](const CRoom& room) { return room.views[0].xport; }},
        {"room_set_camera",
         [](double r, const Val& s) {
             return Args({r, 0.0, s});
         },
         [](const CRoom& room) { return room.views[0].camera; }},
        {"room_set_background_colour",
         [](double r, const Val& s) {
             return Args({r, s, 1.0});
         },
         [](const CRoom& room) { return room.colour; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        // Kept only to compare addresses. The room behind it may be gone after the call, so it is
        // not dereferenced.
        const CRoom* before = Room_Get(1);
        const ConvertingStruct replacing("valueOf", [] {
            // Replaces the room stored at index 1 while the setter is still reading its arguments,
            // then supplies 77 as the value to store.
            Call("room_assign", {1.0, 2.0});
            return Val(77.0);
        });
        Call(row.builtin, row.arguments(1.0, replacing));
        // Confirms that the conversion put a different room object at the index; otherwise the
        // next check would prove nothing about the order of lookup.
        ASSERT_NE(Room_Get(1), before);
        // A setter that looked up the room before converting would write 77 into the old object,
        // and the new one would keep the value copied from room 2.
        EXPECT_EQ(row.read(*Room_Get(1)), 77);
    }
}

}  // namespace
