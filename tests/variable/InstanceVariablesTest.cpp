// The builtin variables of instances: the registry's layout, what each family
// reads and writes, and the couplings between variables.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "Files/Layer/Layer.h"
#include "Files/Support/DS/Support_DS.h"
#include "Lumbrix/FrameState.h"
#include "tests/support/VariablesTestSupport.h"

namespace {

// Each test starts from StartOne, goes through the script-facing path with Real, Read and
// WriteReal, and then looks at the CInstance fields directly. A getter and a setter that share the
// same mistake therefore still fail, because the raw field is checked too.
class InstanceVariables : public VariablesTest {
protected:
    // The object has index 0 and its single instance has id 100001 at (10, 20). Several tests
    // below rely on these numbers, among them the check on y and the one on the id reference.
    CInstance* StartOne()
    {
        Start({ObjectNamed("obj_ball")}, {RoomWith({Placed(0, 100001, 10, 20)})});
        return First();
    }
};

// A registry row that is not listed here is expected to be writable, so a new read-only variable
// has to be added to this set as well. The test walks the rows and not the set, so a name here
// that matches no row goes unnoticed.
const std::set<std::string> kReadOnly = {
    // Instance variables.
    "in_collision_tree", "object_index", "id", "managed", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom",
    "image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset", "path_index", "async_load",
    "event_data", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_speed", "phy_dynamic", "phy_kinematic",
    "phy_sleeping", "phy_position_xprevious", "phy_position_yprevious", "phy_collision_points", "phy_collision_x",
    "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y", "display_aa", "delta_time", "webgl_enabled",
    "in_sequence", "sequence_instance",
    // Game variables.
    "argument_relative", "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined", "NaN",
    "infinity", "room_first", "room_last", "game_id", "game_display_name", "game_project_name", "game_save_id",
    "working_directory", "temp_directory", "program_directory", "instance_count", "instance_id", "background_width",
    "background_height", "view_current", "mouse_x", "mouse_y", "fps", "fps_real", "current_time", "current_year",
    "current_month", "current_day", "current_weekday", "current_hour", "current_minute", "current_second", "event_type",
    "event_number", "event_object", "event_action", "application_surface", "os_type", "os_device", "os_version",
    "os_browser", "browser_width", "browser_height", "rollback_current_frame", "rollback_confirmed_frame",
    "rollback_event_id", "rollback_event_param", "rollback_game_running", "rollback_api_server"};

TEST_F(InstanceVariables, InstanceVariablesComeFirstAndEveryRowIsWritableUnlessReadOnly)
{
    // With 90 instance rows at indexes 0 to 89, the game rows start at 90 and the last of the 220
    // rows is 219. The anchors below repeat these boundaries by name.
    EXPECT_EQ(g_BuiltinInstanceVariableCount, 90);
    EXPECT_EQ(g_BuiltinVariableCount, 90 + 130);
    // Inserting or removing a row shifts each anchor after it, so the first anchor that fails
    // shows which stretch of the table changed.
    const std::pair<const char*, int32_t> anchors[] = {{"x", 0},
                                                       {"alarm", 16},
                                                       {"phy_rotation", 55},
                                                       {"drawn_by_sequence", 89},
                                                       {"argument_relative", 90},
                                                       {"argument15", 107},
                                                       {"font_texture_page_size", 207},
                                                       {"os_type", 208},
                                                       {"browser_height", 213},
                                                       {"rollback_current_frame", 214},
                                                       {"rollback_api_server", 219}};
    // A name that is not found gives an index that matches no anchor, so a renamed row fails here
    // as well as a moved one.
    for (const auto& [name, index] : anchors)
        EXPECT_EQ(Variable_BuiltIn_Find(name), index) << name;
    // Looking up each row's own name must lead back to the same index. Two rows with one name
    // cannot both pass, since the lookup gives a single index for that name.
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        const BuiltinVariableRecord& record = g_BuiltinVariables[i];
        ASSERT_NE(record.getter, nullptr) << record.name;
        EXPECT_EQ(record.writable, !kReadOnly.count(record.name)) << record.name;
        EXPECT_EQ(Variable_BuiltIn_Find(record.name), i) << record.name;
    }
}

TEST_F(InstanceVariables, WritingAReadOnlyVariableIsReportedAndChangesNothing)
{
    // The object index is 0 before the write, so a 3 that slipped through would show in the last
    // check. The refusal must appear in both the return value and the message, whose trailing
    // newline is part of the match.
    CInstance* ball = StartOne();
    EXPECT_FALSE(WriteReal(ball, "object_index", 3));
    EXPECT_EQ(errors.Last(), "unable to set built in variable object_index\n");
    EXPECT_EQ(ball->objectIndex, 0);
}

TEST_F(InstanceVariables, DirectionAndSpeedKeepTheComponentsInStep)
{
    CInstance* ball = StartOne();
    WriteReal(ball, "speed", 4);
    // The direction is wrapped into 0 to 360, so -90 becomes 270. Since y grows downwards, 270
    // points down the screen and the speed of 4 goes into a positive vspeed. The hspeed must be
    // exactly 0, without the tiny residue that a plain cosine of 270 degrees leaves.
    WriteReal(ball, "direction", -90);
    EXPECT_EQ(Real(ball, "direction"), 270);
    EXPECT_EQ(Real(ball, "hspeed"), 0);
    EXPECT_EQ(Real(ball, "vspeed"), 4);

    // The coupling also runs the other way: the components 3 and -4 give a speed of sqrt(9 + 16) =
    // 5. The negative vspeed points up, so the direction is atan2(4, 3), about 53.13 degrees.
    WriteReal(ball, "hspeed", 3);
    WriteReal(ball, "vspeed", -4);
    EXPECT_EQ(Real(ball, "speed"), 5);
    EXPECT_NEAR(Real(ball, "direction"), 53.13, 1e-2);

    // The same speed again leaves components that were set directly alone.
    ball->hspeed = 7;
    // The field was changed behind the setter's back, and the stored speed is still 5. Recomputing
    // from speed and direction would put hspeed back to about 3, so the 7 survives only because an
    // equal value skips that step.
    WriteReal(ball, "speed", 5);
    EXPECT_EQ(Real(ball, "hspeed"), 7);
}

TEST_F(InstanceVariables, PositionWritesMoveOneCoordinateAndMarkTheBoxOutOfDate)
{
    CInstance* ball = StartOne();
    // This read is made for its side effect: it updates the box and clears the dirty flag. Without
    // it the flag could already be set, and the check after the write to x would prove nothing.
    Real(ball, "bbox_left");
    ASSERT_FALSE(ball->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    WriteReal(ball, "x", 33.5);
    // Positions are stored as floats. 33.5 is exact in a float, so the comparison needs no
    // tolerance, and y has to keep its starting 20.
    EXPECT_EQ(ball->x, 33.5f);
    EXPECT_EQ(ball->y, 20.0f);
    EXPECT_TRUE(ball->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    // Reading an edge brings the box up to date first.
    EXPECT_EQ(Real(ball, "bbox_left"), 33.5);
    // The flag is cleared by the read, so a second read can use the stored box until something
    // moves the instance again.
    EXPECT_FALSE(ball->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
}

TEST_F(InstanceVariables, AlarmIndexesOutsideZeroToElevenMeanAlarmZero)
{
    CInstance* ball = StartOne();
    struct Case {
        int32_t index;
        double value;
        int32_t alarm;
        int32_t stored;
    };
    // The first three cases all land on alarm 0 with different values, so a value left by the case
    // before cannot pass for a new one. 12 is the first index past the end and 11 the last good
    // one. Values are cut towards zero: 2.9 is stored as 2 and -0.5 as 0.
    const Case cases[] = {
        {ARRAY_INDEX_NO_INDEX, 5, 0, 5}, {12, 6, 0, 6}, {-1, 7, 0, 7}, {3, 2.9, 3, 2}, {4, -0.5, 4, 0}, {11, 9, 11, 9}};
    for (const Case& c : cases) {
        WriteReal(ball, "alarm", c.value, c.index);
        EXPECT_EQ(ball->alarm[c.alarm], c.stored) << c.index;
        // The read is given the same index as the write, so the getter has to fall back to alarm 0
        // just as the setter does.
        EXPECT_EQ(Real(ball, "alarm", c.index), c.stored) << c.index;
    }
}

TEST_F(InstanceVariables, FlagsAreWrittenRounded)
{
    CInstance* ball = StartOne();
    struct Case {
        const char* name;
        double value;
        uint32_t flag;
        bool set;
    };
    // After rounding, the rules differ by variable. A persistent of -2 sets its flag because it is
    // not zero, while a timeline_loop of -1 leaves its flag clear, so that one needs a positive
    // value. Halves go to the even number: 0.5 becomes 0 and 1.5 becomes 2.
    const Case cases[] = {
        {"visible", 0.4, INSTANCE_FLAG_VISIBLE, false},  // 0.4 as float rounds to 0
        {"visible", 0.6, INSTANCE_FLAG_VISIBLE, true},
        {"persistent", -2, INSTANCE_FLAG_PERSISTENT, true},
        {"persistent", 0, INSTANCE_FLAG_PERSISTENT, false},
        {"timeline_running", 0.6, INSTANCE_FLAG_TIMELINE_RUNNING, true},
        {"timeline_running", 0.5, INSTANCE_FLAG_TIMELINE_RUNNING, false},  // rounds to 0
        {"timeline_loop", 1.5, INSTANCE_FLAG_TIMELINE_LOOP, true},
        {"timeline_loop", -1, INSTANCE_FLAG_TIMELINE_LOOP, false},
        {"drawn_by_sequence", 0.4, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, false},
        {"drawn_by_sequence", 1, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, true},
    };
    for (const Case& c : cases) {
        WriteReal(ball, c.name, c.value);
        EXPECT_EQ((ball->instanceFlags & c.flag) != 0, c.set) << c.name << " " << c.value;
        // The flag keeps no trace of the number written, so the -2 given to persistent reads back
        // as 1.
        EXPECT_EQ(Real(ball, c.name), c.set ? 1 : 0) << c.name;
    }
}

TEST_F(InstanceVariables, SolidSetsTheFlagAndAnOutOfDateBox)
{
    CInstance* ball = StartOne();
    // Reading an edge first clears the out-of-date mark, so the mark seen afterwards must come
    // from the write to solid.
    Real(ball, "bbox_top");
    WriteReal(ball, "solid", 1);
    // Comparing the masked value with the whole mask requires both bits. A plain test for non-zero
    // would pass with just one of them set.
    EXPECT_EQ(ball->instanceFlags & 0x28u, 0x28u);
    WriteReal(ball, "solid", 0);
    EXPECT_FALSE(ball->instanceFlags & INSTANCE_FLAG_SOLID);
}

TEST_F(InstanceVariables, OnlyANewDepthJoinsTheDepthChangeList)
{
    CInstance* ball = StartOne();
    // This settles the lists after the room has started, so a pending depth bit seen below can
    // only come from the writes in this test.
    UpdateActiveLists();
    // Writing the depth the instance already has must not queue any work.
    WriteReal(ball, "depth", ball->depth);
    EXPECT_FALSE(ball->pendingLists & INSTANCE_PENDING_DEPTH);
    WriteReal(ball, "depth", -10);
    EXPECT_EQ(Real(ball, "depth"), -10);
    // The new depth can be read at once, while the change to the lists is only noted as pending
    // for a later update.
    EXPECT_TRUE(ball->pendingLists & INSTANCE_PENDING_DEPTH);
}

TEST_F(InstanceVariables, TheLayerIsNamedOnlyWhenTheGameMadeIt)
{
    CInstance* ball = StartOne();
    CLayer* named = Layer_Create(Room_Current, 50, "Named");
    ASSERT_NE(named, nullptr);
    // Rounding would give the id plus one, a different layer, so the fraction shows that the value
    // is truncated.
    WriteReal(ball, "layer", named->id + 0.9);  // truncated
    EXPECT_EQ(ball->layerId, named->id);
    EXPECT_TRUE(ball->instanceFlags & INSTANCE_FLAG_ON_LAYER);
    EXPECT_EQ(Real(ball, "layer"), named->id);

    // The instance can be put on a managed layer too, but the getter then answers -1 and not the
    // layer's id.
    CLayer* managed = Layer_CreateManaged(Room_Current, 70);
    WriteReal(ball, "layer", managed->id);
    EXPECT_EQ(Real(ball, "layer"), -1);
}

TEST_F(InstanceVariables, IdIsAReferenceToTheInstance)
{
    CInstance* ball = StartOne();
    const RValue id = Read(ball, "id");
    EXPECT_EQ(RValue_Kind(&id), VALUE_REF);
    // The id sits in the low bits beneath the reference's high bits. 100001 is 0x186A1, so the
    // whole value is 0x7FF80000000186A1.
    EXPECT_EQ(id.v64, int64_t(100001) | 0x7FF8000000000000);
}

TEST_F(InstanceVariables, ImageSingleStopsOrRestartsTheAnimation)
{
    CInstance* ball = StartOne();
    // One write changes two other variables: image_index takes the 2 and image_speed drops to 0.
    // While the animation is stopped, image_single reads back as the frame.
    WriteReal(ball, "image_single", 2);
    EXPECT_EQ(Real(ball, "image_index"), 2);
    EXPECT_EQ(Real(ball, "image_speed"), 0);
    EXPECT_EQ(Real(ball, "image_single"), 2);
    // A negative value starts the animation again at speed 1, and image_single then reads -1 and
    // no longer a frame number.
    WriteReal(ball, "image_single", -1);
    EXPECT_EQ(Real(ball, "image_speed"), 1);
    EXPECT_EQ(Real(ball, "image_single"), -1);
}

TEST_F(InstanceVariables, DrawingPropertiesKeepTheSimpleDrawFlag)
{
    CInstance* ball = StartOne();
    // The flag is worked out by this call, which gives the loop a known starting point with all
    // drawing properties at their defaults.
    ball->UpdateSimpleDraw();
    ASSERT_TRUE(ball->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    const char* names[] = {"image_alpha", "image_blend", "image_xscale", "image_yscale", "image_angle"};
    const double changed[] = {0.5, 0xFF0000, 2, -1, 45};
    const double unchanged[] = {1, 0xFFFFFF, 1, 1, 0};
    // The three arrays run in parallel. Each property is changed and then put back before the next
    // one, because a single changed property is enough to keep the flag clear and would hide what
    // the next one does.
    for (size_t i = 0; i < std::size(names); ++i) {
        WriteReal(ball, names[i], changed[i]);
        EXPECT_FALSE(ball->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW) << names[i];
        EXPECT_EQ(Real(ball, names[i]), changed[i]) << names[i];
        WriteReal(ball, names[i], unchanged[i]);
        EXPECT_TRUE(ball->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW) << names[i];
    }
    WriteReal(ball, "mask_index", 2.5);  // as float, halves to even
    EXPECT_EQ(ball->maskIndex, 2);
}

TEST_F(InstanceVariables, WithoutASpriteTheSizesAndFramesAreZero)
{
    CInstance* ball = StartOne();
    // The scale of 3 would multiply any made-up size, so the zeros show that a missing sprite
    // really counts as having no size.
    WriteReal(ball, "image_xscale", 3);
    for (const char* name : {"image_number", "sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
        EXPECT_EQ(Real(ball, name), 0) << name;
    WriteReal(ball, "sprite_index", 4.7);  // an integer conversion truncates
    EXPECT_EQ(Real(ball, "sprite_index"), 4);
}

TEST_F(InstanceVariables, PathAndTimeLineDefaultsUntilASetterMakesTheRecord)
{
    CInstance* ball = StartOne();
    const std::pair<const char*, double> defaults[] = {
        {"path_index", -1},     {"path_position", 0},      {"path_speed", 0},     {"path_endaction", 0},
        {"timeline_index", -1}, {"timeline_position", -1}, {"timeline_speed", -1}};
    // These reads must not create the record either, which the null check after the loop confirms.
    for (const auto& [name, value] : defaults)
        EXPECT_EQ(Real(ball, name), value) << name;
    EXPECT_EQ(ball->pathState, nullptr);

    // The first write creates the record that holds both the path and the time line values.
    // Positions are kept within 0 and 1, so 1.5 is stored as 1 and, further down, -0.5 as 0.
    WriteReal(ball, "path_position", 1.5);
    ASSERT_NE(ball->pathState, nullptr);
    EXPECT_EQ(Real(ball, "path_position"), 1);
    // The time line speed was never written. It goes from the default of -1 to 1 just because the
    // record now exists.
    EXPECT_EQ(Real(ball, "timeline_speed"), 1);  // the new record's speed
    WriteReal(ball, "path_positionprevious", -0.5);
    EXPECT_EQ(Real(ball, "path_positionprevious"), 0);
    // Both whole-number settings round halves to even: 2.5 gives 2 here and 3.5 gives 4 for
    // timeline_index. The time line position keeps its fraction.
    WriteReal(ball, "path_endaction", 2.5);
    EXPECT_EQ(Real(ball, "path_endaction"), 2);
    WriteReal(ball, "timeline_index", 3.5);
    EXPECT_EQ(Real(ball, "timeline_index"), 4);
    WriteReal(ball, "timeline_position", 7.25);
    EXPECT_EQ(Real(ball, "timeline_position"), 7.25);
}

TEST_F(InstanceVariables, PhysicsWithoutABodyReadsUndefinedAndRefusesWrites)
{
    CInstance* ball = StartOne();
    // The loop depends on the physics rows lying next to each other in the registry. Moving a row
    // out of this range would silently drop it from the check.
    for (int32_t i = Id("phy_rotation"); i <= Id("phy_col_normal_y"); ++i) {
        const RValue value = Read(ball, g_BuiltinVariables[i].name);
        EXPECT_EQ(RValue_Kind(&value), VALUE_UNDEFINED) << g_BuiltinVariables[i].name;
    }
    // Setters that need the instance's own body name the object in their message. The second group
    // below looks for the room's physics first and so reports a different error.
    const char* bodyRows[] = {"phy_rotation", "phy_angular_velocity", "phy_angular_damping", "phy_linear_damping",
                              "phy_bullet",   "phy_fixed_rotation",   "phy_active"};
    for (const char* name : bodyRows) {
        EXPECT_FALSE(WriteReal(ball, name, 1)) << name;
        EXPECT_EQ(errors.Last(),
                  "Can not set the physics property for object \"obj_ball\", as physics have not been "
                  "enabled for this object.")
            << name;
    }
    const char* worldRows[] = {"phy_position_x",        "phy_position_y", "phy_linear_velocity_x",
                               "phy_linear_velocity_y", "phy_speed_x",    "phy_speed_y"};
    for (const char* name : worldRows) {
        EXPECT_FALSE(WriteReal(ball, name, 1)) << name;
        EXPECT_EQ(errors.Last(), "Can not set any physics properties as physics has not been in this room.") << name;
    }
    // Without a room the world rows have nothing to set and say nothing.
    errors.Clear();
    // The room pointer is put back after the loop, before teardown. The loop uses EXPECT and not
    // ASSERT, so a failure inside it cannot leave the test early with the pointer still null.
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    for (const char* name : worldRows)
        EXPECT_TRUE(WriteReal(ball, name, 1)) << name;
    Room_Current = room;
    // A write that finds no room returns true, which counts as handled, and must not leave a
    // message behind.
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(InstanceVariables, GameWideValuesIgnoreTheInstance)
{
    CInstance* ball = StartOne();
    // The value is placed in the frame state and not in the instance, so the read succeeds only if
    // the getter looks there.
    g_Frame.deltaTime = 16667;
    EXPECT_EQ(Real(ball, "delta_time"), 16667);
    EXPECT_EQ(Real(ball, "async_load"), g_AsyncLoad);
    EXPECT_EQ(Real(ball, "event_data"), -1);
    EXPECT_EQ(Real(ball, "webgl_enabled"), 1);
    const RValue sequence = Read(ball, "sequence_instance");
    EXPECT_EQ(RValue_Kind(&sequence), VALUE_UNDEFINED);
}

TEST_F(InstanceVariables, OnAStructTheInstanceVariablesFindNoInstance)
{
    RValue structValue{};
    RValue_NewStruct(&structValue);
    // Starting from true means that the read itself has to write false. A flag that was left
    // untouched would fail the test.
    bool found = true;
    const RValue value = Read(structValue.obj, "x", ARRAY_INDEX_NO_INDEX, &found);
    EXPECT_FALSE(found);
    // The value stays unset and is not undefined, so a caller can tell a variable that was not
    // found from one that holds undefined.
    EXPECT_EQ(RValue_Kind(&value), VALUE_UNSET);
    RValue_Free(&structValue);
}

}  // namespace
