// The platform family's names in registration order with their argument
// counts, the stub blocks between them, and what the stubs return.
#include "tests/support/FamilyOrder.h"
#include "tests/vexa/VexaTestSupport.h"

namespace {

using namespace vexatest;

// The family in registration order, and the blocks of stubs between its runs.
const FamilyRow kVexaFamily[] = {
    {"Vexa_AddVirtualKey", 5},
    {"Vexa_DeleteVirtualKey", 1},
    {"Vexa_ShowVirtualKey", 1},
    {"Vexa_HideVirtualKey", 1},
    {"virtual_key_add", 5},
    {"virtual_key_delete", 1},
    {"virtual_key_show", 1},
    {"virtual_key_hide", 1},
    StubRows("push_local_notification", 25, "achievement_show_challenge_notifications", "extension_stubfunc_real"),
    {"cloud_file_save", 2},
    {"cloud_string_save", 2},
    {"cloud_synchronise", 0},
    {"Vexa_OpenURL", 1},
    {"Vexa_OpenURL_ext", 2},
    {"Vexa_OpenURL_full", 3},
    {"url_open", 1},
    {"url_open_ext", 2},
    {"url_open_full", 3},
    {"url_get_domain", 1},
    StubRows("clickable_add", 7, "clickable_set_style", "extension_stubfunc_real"),
    {"shop_leave_rating", 4},
    {"Vexa_GetTimer", 0},
    {"Vexa_GetPlatform", 0},
    {"Vexa_GetDevice", 0},
    {"Vexa_GetCPUDetails", 0},
    {"Vexa_GetConfig", 0},
    {"get_timer", 0},
    {"os_get_config", 0},
    {"os_get_info", 0},
    {"os_get_language", 0},
    {"os_get_region", 0},
    {"os_request_permission", 1},
    {"os_check_permission", 1},
    {"code_is_compiled", 0},
    {"display_get_dpi_x", 0},
    {"display_get_dpi_y", 0},
    {"display_set_gui_size", 2},
    {"display_get_gui_width", 0},
    {"display_get_gui_height", 0},
    {"display_set_gui_maximise", 2},
    {"display_set_gui_maximize", 2},
    StubRows("achievement_login_status", 1, "achievement_login_status", "extension_stubfunc_real"),
    {"Vexa_MouseCheckButton", 2},
    {"Vexa_MouseCheckButtonPressed", 2},
    {"Vexa_MouseCheckButtonReleased", 2},
    {"Vexa_MouseX", 1},
    {"Vexa_MouseY", 1},
    {"Vexa_MouseXRaw", 1},
    {"Vexa_MouseYRaw", 1},
    {"Vexa_GetTiltX", 0},
    {"Vexa_GetTiltY", 0},
    {"Vexa_GetTiltZ", 0},
    {"Vexa_IsKeypadOpen", 0},
    {"device_mouse_check_button", 2},
    {"device_mouse_check_button_pressed", 2},
    {"device_mouse_check_button_released", 2},
    {"device_mouse_x", 1},
    {"device_mouse_y", 1},
    {"device_mouse_raw_x", 1},
    {"device_mouse_raw_y", 1},
    {"device_mouse_x_to_gui", 1},
    {"device_mouse_y_to_gui", 1},
    {"device_get_tilt_x", 0},
    {"device_get_tilt_y", 0},
    {"device_get_tilt_z", 0},
    {"device_is_keypad_open", 0},
    {"os_is_paused", 0},
    {"window_has_focus", 0},
    {"base64_encode", 1},
    {"base64_decode", 1},
    {"md5_string_unicode", 1},
    {"md5_string_utf8", 1},
    {"md5_file", 1},
    {"sha1_string_unicode", 1},
    {"sha1_string_utf8", 1},
    {"sha1_file", 1},
    {"os_is_network_connected", 0},
    {"os_powersave_enable", 1},
    {"os_lock_orientation", 1},
    {"os_set_orientation_lock", 2},
    {"analytics_event", 1},
    {"analytics_event_ext", -1},
    StubRows("winphone_tile_title", 17, "winphone_tile_small_background_image", "extension_stubfunc_real"),
    {"lxl_release_mode", 1},
    {"application_surface_draw_enable", 1},
    {"application_get_position", 0},
    {"application_surface_enable", 1},
    {"application_surface_is_enabled", 0},
    StubRows("extension_stubfunc_real", 1, "extension_stubfunc_real", "extension_stubfunc_real"),
    StubRows("extension_stubfunc_string", 1, "extension_stubfunc_string", "extension_stubfunc_string"),
    StubRows("ps4_share_screenshot_enable", 208, "qnc_resume_movie_recording", "psn_tick"),
    {"qnc_record_input_playback", 1},
    {"qnc_save_input_playback", 1},
    {"qnc_input_playback", 1},
    StubRows("ps5_share_features_enable", 14, "switch_get_operation_mode", "psn_tick"),
    {"video_open", 1},
    {"video_close", 0},
    {"video_draw", 0},
    {"video_set_volume", 1},
    {"video_pause", 0},
    {"video_resume", 0},
    {"video_enable_loop", 1},
    {"video_seek_to", 1},
    {"video_get_duration", 0},
    {"video_get_position", 0},
    {"video_get_status", 0},
    {"video_get_format", 0},
    {"video_is_looping", 0},
    {"video_get_volume", 0},
    StubRows("switch_get_performance_mode", 138, "switch_mask_profanity", "psn_tick"),
    StubRows("win8_livetile_tile_notification", 33, "win8_livetile_notification_end", "win8_search_enable"),
    StubRows("uwp_livetile_tile_clear", 21, "uwp_device_touchscreen_available", "uwp_appbar_enable")};

// Gives the slot of a name in g_Functions, which the tests below use to reach the record behind a
// name and to compare positions. A missing name fails the test with that name in the message but
// does not stop it. The id starts at -1 so that it has a definite value even then. When a name is
// registered twice, this is the slot of the first.
int32_t IndexOf(const char* name)
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return id;
}

// Order matters as well as presence, because the stub blocks are described only by their first
// name, length and last name. A builtin added to the family needs its row at the same place in the
// table, or a longer count in its block.
TEST_F(VexaTest, EveryNameInItsOrderWithItsCount)
{
    EXPECT_TRUE(RegisteredInOrder(kVexaFamily));
    // The start of the family plus its length has to land exactly on the end of the function
    // table. This makes the test sensitive to other families: one registered after this one in the
    // same process would move the end and fail it.
    EXPECT_EQ(IndexOf("Vexa_AddVirtualKey") + FamilyLength(kVexaFamily), g_FunctionCount)
        << "nothing registered after the stubs of the other Windows targets";
}

// An alias is a second record with the same function pointer, so a change to one body reaches both
// names. The pairs are not always the obvious ones: Vexa_OpenURL_full shares its body with
// url_open_ext, although the table lists 3 arguments for the one and 2 for the other.
TEST_F(VexaTest, AliasesShareTheirBodyAndTheFirstRecordOfANameWins)
{
    const char* const pairs[][2] = {
        {"Vexa_OpenURL", "url_open"},
        {"Vexa_OpenURL_full", "url_open_ext"},
        {"Vexa_GetTimer", "get_timer"},
        {"Vexa_GetConfig", "os_get_config"},
        {"Vexa_MouseXRaw", "device_mouse_raw_x"},
        {"Vexa_MouseCheckButton", "device_mouse_check_button"},
        {"display_set_gui_maximise", "display_set_gui_maximize"},
    };
    for (const auto& pair : pairs)
        EXPECT_EQ(g_Functions[IndexOf(pair[0])].function, g_Functions[IndexOf(pair[1])].function) << pair[1];
    // The last slot of the -1 blocks repeats the last name: lookups find the first.
    const int32_t last = IndexOf("switch_mask_profanity");
    // The name occupies two neighbouring slots. Looking it up returns the lower one, so the upper
    // record can be reached only by its index.
    EXPECT_STREQ(g_Functions[last + 1].name, "switch_mask_profanity");
    // The name before it sits directly in front of the first record, which confirms that the
    // lookup did not return the repeat.
    EXPECT_EQ(IndexOf("switch_check_profanity"), last - 1);
}

// The stub blocks in the family table give no argument counts for their names, so a sample is
// checked here. It takes names from several blocks and includes a count of -1, which is also what
// analytics_event_ext has, a builtin that accepts differing numbers of arguments.
TEST_F(VexaTest, StubCountsAreTheListedOnes)
{
    const std::pair<const char*, int32_t> counts[] = {
        {"switch_controller_support_set_all", 8},
        {"xboxone_stats_get_social_leaderboard", 7},
        {"xboxlive_matchmaking_create", -1},
        {"achievement_send_challenge", 5},
        {"win8_secondarytile_pin", 8},
        {"uwp_appbar_add_element", 7},
        {"extension_stubfunc_real", 0},
        {"switch_controller_get_default joycon_assignment", 0},
    };
    // The names are looked up exactly as written, including the one with a space in it. Tidying
    // that spelling in the table alone would make the lookup fail.
    for (const auto& [name, argc] : counts)
        EXPECT_EQ(g_Functions[IndexOf(name)].argc, argc) << name;
}

// A stub's value depends on its block: psn_tick gives -1, the extension and achievement stubs give
// 0, and the string stub gives an empty text. Scripts can test for these values, so moving a name
// to another block changes what they see.
TEST_F(VexaTest, StubsReturnTheirValueWhateverTheArguments)
{
    EXPECT_EQ(RealOf(Call("psn_tick")), -1);
    // Neither the number nor the type of the arguments matters to a stub: psn_tick gives the same
    // -1 for a text and a number as for none.
    EXPECT_EQ(RealOf(Call("psn_tick", {Str("x"), Real(3)})), -1);
    EXPECT_EQ(RealOf(Call("switch_controller_get_default joycon_assignment")), -1);
    EXPECT_EQ(RealOf(Call("achievement_login")), 0);
    // This stub is listed with 0 arguments, yet a call with one still gets its 0 and not an error.
    EXPECT_EQ(RealOf(Call("extension_stubfunc_real", {Real(1)})), 0);
    EXPECT_EQ(Text(Call("extension_stubfunc_string")), "");
    // The console is captured only from here on, so the text compared below comes from the two
    // Windows stubs alone.
    TestConsole lines{g_pDebugConsole};
    EXPECT_EQ(RealOf(Call("win8_search_enable", {Real(1)})), 0);
    EXPECT_EQ(lines.Text(), "Windows8 functionality not supported\n");
    EXPECT_EQ(RealOf(Call("uwp_appbar_enable", {Real(1)})), 0);
    // The captured text accumulates and is not cleared between the calls, so the first stub's line
    // is expected again in front of the new one. The two stubs return the same 0 and are told
    // apart only by their messages.
    EXPECT_EQ(lines.Text(), "Windows8 functionality not supported\nWindows UWP functionality not supported\n");
}

}  // namespace
