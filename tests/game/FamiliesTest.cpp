// Every family's rows resolve to their functions in the family's order with
// their argument counts.
#include <algorithm>

#include "tests/game/GameFnsTestSupport.h"

namespace {

// Adjacent literals join into one string, which ParseRows splits at the commas. A comma dropped at
// a line's end would fuse two entries: the second name and count would be ignored, and the total
// would come out one short. The order matters as much as the names, because ExpectRows compares
// position by position, starting from where event_inherited sits in the builtin table.
constexpr const char kMiscFamily[] =
    "event_inherited 0, event_perform 2, event_perform_async 2, event_user 1, event_perform_object 3, "
    "external_define -1, external_call -1, external_free 1, window_handle 0, window_device 0, "
    "show_debug_message 1, show_debug_overlay 1, debug_event -1, debug_get_callstack 0, gif_add_surface 3, "
    "gif_save 2, gif_save_buffer 1, gif_open -1, alarm_set 2, alarm_get 1, variable_global_exists 1, "
    "variable_global_get 1, variable_global_set 2, variable_instance_exists 2, variable_instance_get 2, "
    "variable_instance_set 3, variable_instance_get_names 1, variable_instance_names_count 1, "
    "variable_struct_exists 2, variable_struct_get 2, variable_struct_set 3, variable_struct_set_pre 3, "
    "variable_struct_set_post 3, variable_struct_get_names 1, variable_struct_names_count 1, "
    "variable_struct_remove 2, gc_collect 0, gc_enable 1, gc_is_enabled 0, gc_get_stats 0, "
    "gc_target_frame_time 1, gc_get_target_frame_time 1, clipboard_has_text 0, clipboard_set_text 1, "
    "clipboard_get_text 0, date_current_datetime 0, date_create_datetime 6, date_valid_datetime 6, "
    "date_inc_year 2, date_inc_month 2, date_inc_week 2, date_inc_day 2, date_inc_hour 2, date_inc_minute 2, "
    "date_inc_second 2, date_get_year 1, date_get_month 1, date_get_week 1, date_get_day 1, date_get_hour 1, "
    "date_get_minute 1, date_get_second 1, date_get_weekday 1, date_get_day_of_year 1, "
    "date_get_hour_of_year 1, date_get_minute_of_year 1, date_get_second_of_year 1, date_year_span 2, "
    "date_month_span 2, date_week_span 2, date_day_span 2, date_hour_span 2, date_minute_span 2, "
    "date_second_span 2, date_compare_datetime 2, date_compare_date 2, date_compare_time 2, date_date_of 1, "
    "date_time_of 1, date_datetime_string 1, date_date_string 1, date_time_string 1, date_days_in_month 1, "
    "date_days_in_year 1, date_leap_year 1, date_is_today 1, date_set_timezone 1, date_get_timezone 0, "
    "game_set_speed 2, game_get_speed 2, extension_exists 1, extension_get_options 1, "
    "extension_get_option_count 1, extension_get_option_names 1, extension_get_option_value 2";

// time_source_create has to stay first, since its place in the table is where the comparison
// starts. The -1 rows, such as call_later, take any number of arguments.
constexpr const char kTimeFamily[] =
    "time_source_create -1, time_source_destroy -1, time_source_start 1, time_source_stop 1, "
    "time_source_pause 1, time_source_resume 1, time_source_reset 1, time_source_reconfigure -1, "
    "time_source_get_period 1, time_source_get_reps_completed 1, time_source_get_reps_remaining 1, "
    "time_source_get_units 1, time_source_get_time_remaining 1, time_source_get_state 1, "
    "time_source_get_parent 1, time_source_get_children 1, time_source_exists 1, time_seconds_to_bpm 1, "
    "time_bpm_to_seconds 1, call_later -1, call_cancel 1";

// Rows are counted from move_random. place_snapped, further down this list, also stands for the
// whole family in the start-up order test.
constexpr const char kGameFamily[] =
    "move_random 2, place_free 2, place_empty 2, place_meeting 3, place_snapped 2, move_snap 2, "
    "move_towards_point 3, move_contact_solid 2, move_contact_all 2, move_outside_solid 2, move_outside_all 2, "
    "move_bounce_solid 1, move_bounce_all 1, move_wrap 3, motion_set 2, motion_add 2, distance_to_point 2, "
    "distance_to_object 1, path_start 4, path_end 0, mp_linear_step 4, mp_linear_path 5, "
    "mp_linear_step_object 4, mp_linear_path_object 5, mp_potential_settings 4, mp_potential_step 4, "
    "mp_potential_path 6, mp_potential_step_object 4, mp_potential_path_object 6, mp_grid_create 6, "
    "mp_grid_destroy 1, mp_grid_clear_all 1, mp_grid_clear_cell 3, mp_grid_clear_rectangle 5, "
    "mp_grid_add_cell 3, mp_grid_get_cell 3, mp_grid_add_rectangle 5, mp_grid_add_instances 3, mp_grid_path 7, "
    "mp_grid_draw 1, mp_grid_to_ds_grid 1, collision_point 5, collision_point_list 7, collision_rectangle 7, "
    "collision_rectangle_list 9, collision_circle 6, collision_circle_list 8, collision_ellipse 7, "
    "collision_ellipse_list 9, collision_line 7, collision_line_list 9, instance_find 2, instance_exists 1, "
    "instance_number 1, instance_position 3, instance_position_list 4, instance_nearest 3, instance_furthest 3, "
    "instance_place 3, instance_place_list 5, instance_create_depth 4, instance_create_layer 4, "
    "instance_copy 1, instance_change 2, instance_destroy -1, position_empty 2, position_meeting 3, "
    "position_destroy 2, position_change 4, instance_id_get 1, instance_deactivate_all 1, "
    "instance_deactivate_object 1, instance_deactivate_region 6, instance_activate_all 0, "
    "instance_activate_object 1, instance_activate_region 5, room_goto 1, room_goto_previous 0, "
    "room_goto_next 0, room_previous 1, room_next 1, room_restart 0, game_end -1, game_restart 0, "
    "game_load 1, game_save 1, game_save_buffer 1, game_load_buffer 1, transition_define 2, "
    "transition_exists 1, sleep 1, scheduler_resolution_set 1, scheduler_resolution_get 0, "
    "point_in_rectangle 6, point_in_triangle 8, point_in_circle 5, rectangle_in_rectangle 8, "
    "rectangle_in_triangle 10, rectangle_in_circle 7";

// Looks up the first expected name, reads as many consecutive table rows as the list holds and
// compares them pairwise. A row added, lost or moved inside a family therefore shows up as a
// mismatch from that position on. The function returns void because the ASSERT macros need that; a
// failed one leaves this helper, not the calling test.
void ExpectRows(const std::vector<FamilyRow>& expected)
{
    // front() on the next line needs at least one row.
    ASSERT_FALSE(expected.empty());
    const std::vector<FamilyRow> actual = RegisteredFrom(expected.front().name.c_str(), expected.size());
    // RegisteredFrom gives back fewer rows when the first name is unknown or the table ends early,
    // so equal sizes are what keep actual[i] in range below.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << "row " << i;
        EXPECT_EQ(actual[i].argc, expected[i].argc) << expected[i].name;
        // The lookup by name is checked apart from the position. The assertion stops the loop
        // before an id of -1 could index g_Functions.
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(expected[i].name.c_str(), &id));
        EXPECT_NE(g_Functions[id].function, nullptr) << expected[i].name;
    }
}

TEST(FamiliesTest, MiscellaneousRowsFollowTheFamilyOrder)
{
    const std::vector<FamilyRow> all = ParseRows(kMiscFamily);
    // ExpectRows takes its length from the list itself, so a list cut short would still match the
    // start of the family. The fixed count catches that.
    ASSERT_EQ(all.size(), 95u);
    ExpectRows(all);
}

TEST(FamiliesTest, GameControlRowsFollowTheFamilyOrder)
{
    const std::vector<FamilyRow> all = ParseRows(kGameFamily);
    // As with the other lists, the total pins the size of the list before its content is compared.
    ASSERT_EQ(all.size(), 99u);
    ExpectRows(all);
}

TEST(FamiliesTest, TimeSourceRowsFollowTheFamilyOrder)
{
    const std::vector<FamilyRow> all = ParseRows(kTimeFamily);
    // The rows run from time_source_create to call_cancel, with the two bpm conversions and
    // call_later among them.
    ASSERT_EQ(all.size(), 21u);
    ExpectRows(all);
}

TEST(FamiliesTest, TheFamiliesComeInStartUpOrder)
{
    // This test calls Function_Find directly, without RegisteredFrom, so it has to register the
    // families itself. The call does nothing if an earlier test in the process already did.
    RegisterGameFamilies();
    int32_t game = -1, math = -1, misc = -1, time = -1;
    ASSERT_TRUE(Function_Find("place_snapped", &game));
    ASSERT_TRUE(Function_Find("abs", &math));
    // An id is an index into g_Functions, so a smaller id means an earlier registration. One
    // member per family is enough here, because the other tests show that the game, miscellaneous
    // and time rows are contiguous. The three comparisons chain into game, math, miscellaneous,
    // time.
    EXPECT_LT(game, math);
    ASSERT_TRUE(Function_Find("event_inherited", &misc));
    ASSERT_TRUE(Function_Find("time_source_create", &time));
    EXPECT_LT(math, misc);
    EXPECT_LT(misc, time);
}

}  // namespace
