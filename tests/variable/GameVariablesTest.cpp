// The builtin variables of the game: the running script's arguments, the
// room and its commands, score and lives, background slots and views, input,
// directories and the per-game values a new game resets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Input/IO_State.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/support/VariablesTestSupport.h"

namespace {

// The script argument globals point straight into this fixture's array, so a test reads and writes
// its arguments in place and can check them without going through the variables.
class GameVariables : public VariablesTest {
protected:
    void TearDown() override
    {
        // The pointer leads into a member of this fixture. It is reset before the base tears down,
        // so nothing reaches the array after the fixture is gone.
        g_pScriptArguments = nullptr;
        g_ScriptArgumentCount = 0;
        VariablesTest::TearDown();
    }

    // Room 0 holds two instances of an object that logs the "no lives" and "no health" events;
    // room 1 is empty. The major version decides whether room_speed is kept in the room or is the
    // game speed.
    void StartRooms(int32_t majorVersion = 2)
    {
        lxdata::RoomDesc first = RoomWith({Placed(0, 100001), Placed(0, 100002)});
        first.caption = "First";
        first.views.resize(8);
        // Only slots 0 and 3 get a value of their own, so a read that falls back to slot 0 gives
        // 11 and cannot be taken for another slot.
        first.views[0].xview = 11;
        first.views[3].xview = 33;
        first.backgrounds.resize(8);
        first.backgrounds[2].x = 5;
        Start({ObjectNamed("obj_player", {Log(EVENT_OTHER, 6, "no lives"), Log(EVENT_OTHER, 9, "no health")})},
              {first, RoomWith({})}, majorVersion);
    }

    // The arguments of a script called with (array [10, 20], 5).
    void CallWithTwoArguments()
    {
        RValue* array = &arguments[0];
        array->arr = Array_Create();
        // The argument holds a reference of its own, which RValue_Free gives back later.
        Array_AddRef(array->arr);
        array->flags = 0;
        array->kind = VALUE_ARRAY;
        // The resize has to come before the item pointers are taken, as the two elements do not
        // exist until then.
        Array_Resize(array->arr, 2);
        RValue_SetReal(Array_GetItemPtr(array->arr, 0), 10);
        RValue_SetReal(Array_GetItemPtr(array->arr, 1), 20);
        RValue_SetReal(&arguments[1], 5);
        g_pScriptArguments = arguments;
        // The count, not the size of the array behind the pointer, is what bounds the reads and
        // writes in the tests below.
        g_ScriptArgumentCount = 2;
    }

    RValue arguments[2] = {};
};

constexpr const char* kIllegal = "illegal access of argument, argument is not provided to script";

TEST_F(GameVariables, ArgumentsBeyondTheCountAreUndefinedOrAnError)
{
    CallWithTwoArguments();
    EXPECT_EQ(Real(nullptr, "argument_count"), 2);
    // A named argument past the count reads as undefined, whereas argument[i] past the count,
    // next, raises an error and reports the variable as not found.
    const RValue third = Read(nullptr, "argument2");
    EXPECT_EQ(RValue_Kind(&third), VALUE_UNDEFINED);
    // 2 is the first index past the two arguments; -1 and a missing index are refused in the same
    // way.
    for (int32_t index : {2, -1, ARRAY_INDEX_NO_INDEX}) {
        errors.Clear();
        bool found = true;
        Read(nullptr, "argument", index, &found);
        EXPECT_FALSE(found) << index;
        EXPECT_EQ(errors.Last(), kIllegal) << index;
    }
    EXPECT_EQ(Real(nullptr, "argument", 1), 5);
    EXPECT_EQ(Real(nullptr, "argument_relative"), 0);
}

TEST_F(GameVariables, NamedArgumentsReadAndWriteElementsWithAnIndex)
{
    CallWithTwoArguments();
    // The index goes into the array held by the argument, so argument0[1] is 20. Without an index
    // the read gives the whole array.
    EXPECT_EQ(Real(nullptr, "argument0", 1), 20);
    RValue whole = Read(nullptr, "argument0");
    EXPECT_EQ(RValue_Kind(&whole), VALUE_ARRAY);
    // Freeing the value read leaves the argument's own array alive, as the write and read that
    // follow show.
    RValue_Free(&whole);

    EXPECT_TRUE(WriteReal(nullptr, "argument0", 99, 1));
    EXPECT_EQ(Real(nullptr, "argument0", 1), 99);
    // Without an index the write replaces the argument itself, so the same slot reads 6 as
    // argument[1].
    EXPECT_TRUE(WriteReal(nullptr, "argument1", 6));
    EXPECT_EQ(Real(nullptr, "argument", 1), 6);
    RValue_Free(&arguments[0]);
}

TEST_F(GameVariables, ArgumentWritesStayInsideTheArgumentsTheCallReceived)
{
    CallWithTwoArguments();
    // argument[i] replaces the whole argument; an index beyond 15 means argument 0.
    EXPECT_TRUE(WriteReal(nullptr, "argument", 7, 1));
    EXPECT_EQ(arguments[1].real, 7);
    // Index 20 lands on argument 0 and replaces the array there with the number 8. Index 15, tried
    // below, is not redirected: it is checked against the count and refused.
    EXPECT_TRUE(WriteReal(nullptr, "argument", 8, 20));
    EXPECT_EQ(RValue_Kind(&arguments[0]), VALUE_REAL);
    EXPECT_EQ(arguments[0].real, 8);

    // Both arguments are plain numbers by now, so a raw copy shares no array reference, and a byte
    // comparison covers the kind and flags as well as the value.
    const RValue before[2] = {arguments[0], arguments[1]};
    struct Case {
        const char* name;
        int32_t index;
    };
    // The rows reach past the count in both forms: argument[i] just past it and at 15, and named
    // arguments with and without an index.
    const Case outside[] = {{"argument", 2}, {"argument", 15}, {"argument5", ARRAY_INDEX_NO_INDEX}, {"argument2", 0}};
    for (const Case& c : outside) {
        errors.Clear();
        EXPECT_FALSE(WriteReal(nullptr, c.name, 1, c.index)) << c.name;
        EXPECT_EQ(errors.Last(), kIllegal) << c.name;
    }
    EXPECT_EQ(memcmp(before, arguments, sizeof(before)), 0);

    // A script without arguments has no slot at all.
    g_pScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
    // Index 30 would mean argument 0, but with a count of zero even that slot is refused.
    EXPECT_FALSE(WriteReal(nullptr, "argument", 1, 30));
    EXPECT_FALSE(WriteReal(nullptr, "argument0", 1));
}

TEST_F(GameVariables, ConstantsHaveTheirKindsAndBits)
{
    StartRooms();
    const RValue undefinedValue = Read(nullptr, "undefined");
    EXPECT_EQ(RValue_Kind(&undefinedValue), VALUE_UNDEFINED);
    const RValue nan = Read(nullptr, "NaN");
    // A NaN is not equal to itself, so the test compares the bits. These are the positive quiet
    // NaN of an IEEE double.
    EXPECT_EQ(nan.v64, int64_t(0x7FF8000000000000));
    const RValue infinity = Read(nullptr, "infinity");
    EXPECT_EQ(infinity.v64, int64_t(0x7FF0000000000000));
    const RValue null = Read(nullptr, "pointer_null");
    EXPECT_EQ(RValue_Kind(&null), VALUE_PTR);
    EXPECT_EQ(null.v64, 0);
    const RValue invalid = Read(nullptr, "pointer_invalid");
    EXPECT_EQ(RValue_Kind(&invalid), VALUE_PTR);
    EXPECT_EQ(invalid.v64, -1);
    EXPECT_EQ(Real(nullptr, "debug_mode"), 0);  // the writer's header sets the debug bit
    EXPECT_EQ(Text(nullptr, "game_display_name"), "Made with Lumbrix");
    EXPECT_EQ(Text(nullptr, "game_project_name"), "Game");
}

TEST_F(GameVariables, RoomWritesRequestAChangeThatTheFrameMakes)
{
    StartRooms();
    EXPECT_EQ(Real(nullptr, "room"), 0);
    EXPECT_EQ(Real(nullptr, "room_first"), 0);
    EXPECT_EQ(Real(nullptr, "room_last"), 1);
    // A non-zero kind is put in directly, so that the room write can be seen to reset it to 0.
    g_GameState.transitionKind = 3;
    WriteReal(nullptr, "room", 0.6);
    // 0.6 is rounded to room 1 and only noted as pending. The current room stays 0 until a frame
    // carries out the change.
    EXPECT_EQ(g_PendingRoom, 1);
    EXPECT_EQ(Real(nullptr, "room"), 0);
    EXPECT_EQ(g_GameState.transitionKind, 0);

    WriteReal(nullptr, "room", 7);
    EXPECT_EQ(errors.Last(), "Unexisting room number: 7");
    // Only rooms 0 and 1 exist. The bad number also replaces the pending room 1 from the write
    // before, so that change is dropped too.
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);

    // Once the game is ending no room change is taken.
    g_PendingRoom = PENDING_ROOM_END;
    // Room 1 exists, so it is only the pending end of the game that refuses this write.
    WriteReal(nullptr, "room", 1);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
    EXPECT_EQ(consoles.error.Text(), "Unable to change room when exiting the game\n");
}

TEST_F(GameVariables, TransitionsAlwaysFallBackToKindZero)
{
    StartRooms();
    WriteReal(nullptr, "transition_kind", 4);
    EXPECT_EQ(Real(nullptr, "transition_kind"), 0);
    EXPECT_NE(consoles.error.Text().find("BUG: Room transitions don't function well - setting to 0"),
              std::string::npos);
    // The write is reported as done, yet the value read afterwards is still 0.
    EXPECT_TRUE(WriteReal(nullptr, "transition_steps", 9));
    EXPECT_EQ(Real(nullptr, "transition_steps"), 0);
}

TEST_F(GameVariables, TheRoomsSizeCaptionAndPersistence)
{
    StartRooms();
    EXPECT_EQ(Text(nullptr, "room_caption"), "First");
    WriteText(nullptr, "room_caption", "Second");
    EXPECT_EQ(Text(nullptr, "room_caption"), "Second");
    WriteReal(nullptr, "room_caption", 3);
    // Writing a number drops the text instead of converting it: the caption becomes null, which
    // reads as an empty string and not as "3".
    EXPECT_EQ(Room_Current->caption, nullptr);
    EXPECT_EQ(Text(nullptr, "room_caption"), "");

    WriteReal(nullptr, "room_width", 800.5);  // halves to even
    // 601.5 goes up to 602 while 800.5 above goes down to 800. Rounding halves up would give 801
    // for the width, so the pair of values settles the rule.
    WriteReal(nullptr, "room_height", 601.5);
    EXPECT_EQ(Real(nullptr, "room_width"), 800);
    EXPECT_EQ(Real(nullptr, "room_height"), 602);
    // A flag takes a fraction: 0.7 counts as true.
    WriteReal(nullptr, "room_persistent", 0.7);
    EXPECT_TRUE(Room_Current->persistent);

    // Without a room the reads give -1 and the writes do nothing.
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    WriteReal(nullptr, "room_width", 10);
    EXPECT_EQ(Real(nullptr, "room_width"), -1);
    // instance_id is the exception to -1: it gives -4, the same value as for an index with no
    // instance.
    EXPECT_EQ(Real(nullptr, "instance_id", 0), -4);
    EXPECT_EQ(Text(nullptr, "room_caption"), "");
    Room_Current = room;
    EXPECT_EQ(Room_Current->width, 800);
}

TEST_F(GameVariables, RoomSpeedRefusesLessThanOneAfterRounding)
{
    StartRooms(1);
    // 0.4 rounds to 0, which is below the lowest speed of 1, so the write fails and reports an
    // error.
    EXPECT_FALSE(WriteReal(nullptr, "room_speed", 0.4));
    EXPECT_EQ(errors.Last(), "Trying to set the room speed to a value <= 0.");
    EXPECT_TRUE(WriteReal(nullptr, "room_speed", 1.6));  // the test rounds, the store truncates
    // 1.6 passes the check as 2 but is stored as 1. In major version 1 the value lives in the room
    // itself.
    EXPECT_EQ(Room_Current->speed, 1);
    EXPECT_EQ(Real(nullptr, "room_speed"), 1);
}

TEST_F(GameVariables, RoomSpeedIsTheGameSpeedInVersionTwo)
{
    StartRooms(2);
    EXPECT_TRUE(WriteReal(nullptr, "room_speed", 45));
    EXPECT_EQ(GameSpeed_GetFPS(), 45);
    EXPECT_EQ(Real(nullptr, "room_speed"), 45);
    // The room's own speed keeps its 30: in version 2 the write goes to the game speed and leaves
    // the room untouched.
    EXPECT_EQ(Room_Current->speed, 30);
}

TEST_F(GameVariables, InstanceIdsCountFromTheHeadOfTheActiveList)
{
    StartRooms();
    EXPECT_EQ(Real(nullptr, "instance_count"), 2);
    // The expected ids are read from the list itself, so the test fixes how indexes map to the
    // list and not which of the two instances comes first.
    const double expected[] = {double(Room_Current->activeHead->id),
                               double(Room_Current->activeHead->nextInstance->id)};
    EXPECT_EQ(Real(nullptr, "instance_id", 0), expected[0]);
    EXPECT_EQ(Real(nullptr, "instance_id", 1), expected[1]);
    for (int32_t index : {2, -1, ARRAY_INDEX_NO_INDEX})
        EXPECT_EQ(Real(nullptr, "instance_id", index), -4) << index;
}

TEST_F(GameVariables, RunningOutOfLivesOrHealthTellsEveryInstanceOnce)
{
    StartRooms();
    WriteReal(nullptr, "lives", 1);
    WriteReal(nullptr, "lives", 3);
    EXPECT_TRUE(g_TestEvents.log.empty());
    // The drop from 3 to 0 sends the event to both instances. The later write of 0 starts from 0
    // and sends nothing, so it is the step from above zero that counts.
    WriteReal(nullptr, "lives", 0.4);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"no lives:100001", "no lives:100002"}));
    WriteReal(nullptr, "lives", 0);
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
    EXPECT_EQ(Real(nullptr, "lives"), 0);

    g_TestEvents.log.clear();
    // Health keeps its fraction, unlike lives: 0.25 is still above zero and sends no event.
    WriteReal(nullptr, "health", 0.25);
    EXPECT_TRUE(g_TestEvents.log.empty());
    WriteReal(nullptr, "health", 0);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"no health:100001", "no health:100002"}));
    // Going from 0 to -5 does not cross zero again, so no event is sent, but the negative value is
    // kept.
    WriteReal(nullptr, "health", -5);
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
    EXPECT_EQ(Real(nullptr, "health"), -5);
}

TEST_F(GameVariables, ScoreCaptionsAndTheirSwitches)
{
    StartRooms();
    EXPECT_EQ(Text(nullptr, "caption_health"), "Health: ");
    EXPECT_EQ(Text(nullptr, "caption_score"), "");
    RValue caption{};
    RValue_SetString(&caption, "Points: ");
    Write(nullptr, "caption_score", caption);
    EXPECT_EQ(g_GameState.captionScore, caption.str);  // the record is shared
    // One reference belongs to the local value and one to the game state. Freeing the local one
    // below leaves the caption readable.
    EXPECT_EQ(caption.str->refCount, 2);
    RValue_Free(&caption);
    EXPECT_EQ(Text(nullptr, "caption_score"), "Points: ");
    WriteReal(nullptr, "caption_score", 1);
    EXPECT_EQ(g_GameState.captionScore, nullptr);

    WriteReal(nullptr, "score", 10.5);
    EXPECT_EQ(Real(nullptr, "score"), 10);
    // Changing the score does not count as choosing whether it is shown. Writing show_score does,
    // even when the value written is 0.
    EXPECT_FALSE(g_GameState.showScoreSet);
    WriteReal(nullptr, "show_score", 0);
    EXPECT_EQ(Real(nullptr, "show_score"), 0);
    EXPECT_TRUE(g_GameState.showScoreSet);
    WriteReal(nullptr, "show_lives", 1);
    EXPECT_EQ(Real(nullptr, "show_lives"), 1);
    WriteReal(nullptr, "cursor_sprite", 2.5);
    EXPECT_EQ(Real(nullptr, "cursor_sprite"), 2);
}

TEST_F(GameVariables, ViewsAndBackgroundsTakeSlotsZeroToSeven)
{
    StartRooms();
    EXPECT_EQ(Real(nullptr, "view_xview"), 11);
    // Index 9 is past the last slot, 7, and reads slot 0, just like a read without an index.
    EXPECT_EQ(Real(nullptr, "view_xview", 9), 11);
    EXPECT_EQ(Real(nullptr, "view_xview", 3), 33);
    // The flag is cleared before each write under test, so what it holds afterwards comes from
    // that write alone: the port position raises it, the border does not.
    g_ViewChanged = false;
    WriteReal(nullptr, "view_xport", 2.5, 4);
    EXPECT_EQ(Room_Current->views[4].xport, 2);
    EXPECT_TRUE(g_ViewChanged);
    g_ViewChanged = false;
    WriteReal(nullptr, "view_hborder", 7, 4);
    EXPECT_EQ(Room_Current->views[4].hborder, 7);
    EXPECT_FALSE(g_ViewChanged);
    WriteReal(nullptr, "view_visible", 0.6, 2);
    EXPECT_EQ(Real(nullptr, "view_visible", 2), 1);
    WriteReal(nullptr, "view_enabled", 1);
    EXPECT_TRUE(Room_Current->viewsEnabled);
    EXPECT_EQ(Real(nullptr, "view_current"), 0);

    EXPECT_EQ(Real(nullptr, "background_x", 2), 5);
    WriteReal(nullptr, "background_alpha", 0.25, 7);
    // 0.25 has an exact float form, so the comparison needs no tolerance.
    EXPECT_EQ(Room_Current->backgrounds[7].alpha, 0.25f);
    // 4294967295 has all 32 bits set and would turn into -1 as a signed value. It is written under
    // one spelling and read under the other, which shows that both name the same setting.
    WriteReal(nullptr, "background_colour", 4294967295.0);
    EXPECT_EQ(Real(nullptr, "background_color"), 4294967295.0);
    WriteReal(nullptr, "background_showcolour", 0);
    EXPECT_EQ(Real(nullptr, "background_showcolor"), 0);
    EXPECT_EQ(Real(nullptr, "background_width", 2), 0);

    // Without a room: -1 (the camera 0), nothing stored, but the view still counts as changed.
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    g_ViewChanged = false;
    EXPECT_TRUE(WriteReal(nullptr, "view_angle", 30));
    EXPECT_TRUE(g_ViewChanged);
    EXPECT_EQ(Real(nullptr, "view_angle"), -1);
    EXPECT_EQ(Real(nullptr, "view_camera"), 0);
    EXPECT_EQ(Real(nullptr, "view_current"), -1);
    EXPECT_EQ(Real(nullptr, "background_width"), -1);
    Room_Current = room;
    // The angle of 30 written without a room was not stored, although that write raised the flag.
    EXPECT_EQ(Room_Current->views[0].angle, 0.0f);
}

TEST_F(GameVariables, InputKeepsOnlyValuesTheDevicesCanHave)
{
    StartRooms();
    WriteReal(nullptr, "keyboard_key", 65);
    // 300 is no key code, so the write is ignored and 65 stays. The mouse button below treats 6
    // the same way.
    WriteReal(nullptr, "keyboard_key", 300);
    EXPECT_EQ(Real(nullptr, "keyboard_key"), 65);
    WriteReal(nullptr, "mouse_button", 2);
    WriteReal(nullptr, "mouse_button", 6);
    EXPECT_EQ(Real(nullptr, "mouse_button"), 2);
    WriteReal(nullptr, "mouse_lastbutton", 3);
    EXPECT_EQ(Real(nullptr, "mouse_lastbutton"), 3);

    WriteText(nullptr, "keyboard_string", "h\xC3\xA9llo");
    EXPECT_EQ(Text(nullptr, "keyboard_string"), "h\xC3\xA9llo");
    WriteReal(nullptr, "keyboard_string", 1);
    // A number empties keyboard_string, whereas keyboard_lastchar, below, ignores a number and
    // keeps its character.
    EXPECT_EQ(Text(nullptr, "keyboard_string"), "");
    WriteText(nullptr, "keyboard_lastchar", "abc");
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "a");
    WriteReal(nullptr, "keyboard_lastchar", 66);
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "a");
    // One whole character back: the first one, or a first byte that starts none as itself.
    WriteText(nullptr, "keyboard_lastchar", "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "\xC3\xA9");
    WriteText(nullptr, "keyboard_lastchar", "\xE2\x82\xAC");
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "\xE2\x82\xAC");
    WriteText(nullptr, "keyboard_lastchar", "\xE0");
    // 0xE0 announces a three-byte UTF-8 sequence, but nothing follows it. The byte is taken as the
    // character U+00E0, which is C3 A0 in UTF-8.
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "\xC3\xA0");
    g_IOFrame.lastChar = -61;  // a sign-extended byte, as an old raw recording holds it
    // -61 as an unsigned byte is 256 - 61 = 195, or 0xC3. U+00C3 is written as C3 83.
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "\xC3\x83");
    g_IOFrame.lastChar = 0xD800;
    // 0xD800 is a surrogate and has no UTF-8 form of its own, so the read gives the replacement
    // character U+FFFD, which is EF BF BD.
    EXPECT_EQ(Text(nullptr, "keyboard_lastchar"), "\xEF\xBF\xBD");

    // Views off: the window (twice the room's size here) maps onto the whole room.
    const GR_DisplaySizes savedDisplay = g_Display;
    g_Display.displayWidth = Room_Current->width * 2;
    g_Display.displayHeight = Room_Current->height * 2;
    g_IOFrame.deviceX[0] = 123;
    g_IOFrame.deviceY[0] = 45;
    // Half of 123 is 61.5 and half of 45 is 22.5; both lose their fraction, giving 61 and 22.
    EXPECT_EQ(Real(nullptr, "mouse_x"), 61);
    EXPECT_EQ(Real(nullptr, "mouse_y"), 22);
    g_Display = savedDisplay;
}

TEST_F(GameVariables, TheWorkingDirectoryIsMadeOnceFromTheGameFile)
{
    char* saved = g_GameFilePath;
    // The directory runs up to and including the last slash or backslash. A path without either
    // gives "/".
    const std::pair<const char*, const char*> cases[] = {
        {"/games/tool/data.win", "/games/tool/"},
        {"C:\\Games\\data.win", "C:\\Games\\"},
        {"data.win", "/"},
        {"/data.win", "/"},
    };
    for (const auto& [path, directory] : cases) {
        // The directory is made only once, so the earlier result has to be released before each
        // case can produce its own.
        Variable_FreeGameState();
        g_GameFilePath = const_cast<char*>(path);
        Variable_InitWorkingDirectory();
        EXPECT_EQ(Text(nullptr, "working_directory"), directory) << path;
    }
    EXPECT_NE(consoles.debug.Text().find("####!!!!$$$$$$ pwd - /games/tool/\n"), std::string::npos);
    g_GameFilePath = const_cast<char*>("/elsewhere/data.win");
    Variable_InitWorkingDirectory();
    // Without a release in between, the second call keeps "/" from the last case and ignores the
    // new path.
    EXPECT_EQ(Text(nullptr, "working_directory"), "/");
    // The path pointed at string literals during the test. The loader's own pointer has to be back
    // before the fixture takes the game down.
    g_GameFilePath = saved;
}

TEST_F(GameVariables, ErrorsAndTheFontPageSize)
{
    StartRooms();
    EXPECT_EQ(Real(nullptr, "font_texture_page_size"), 1024);
    WriteReal(nullptr, "font_texture_page_size", 2048);
    EXPECT_EQ(Real(nullptr, "font_texture_page_size"), 2048);
    WriteReal(nullptr, "error_occurred", 0.5);
    // 0.5 already counts as true, while 0.4 below counts as false.
    EXPECT_EQ(Real(nullptr, "error_occurred"), 1);
    WriteText(nullptr, "error_last", "it broke");
    EXPECT_EQ(Text(nullptr, "error_last"), "it broke");
    WriteReal(nullptr, "error_occurred", 0.4);
    EXPECT_EQ(Real(nullptr, "error_occurred"), 0);
    WriteReal(nullptr, "error_last", 0);
    EXPECT_EQ(Text(nullptr, "error_last"), "");
}

TEST_F(GameVariables, TheFontPageSizeKeepsASmallPageUpToTheLargestTexture)
{
    StartRooms();
    // The upper limit comes from g_MaxTextureSize, so the expected text is built from it and not
    // written out as a fixed number.
    const std::string refused = "font_texture_page_size - value must be between 32 and " +
        std::to_string(g_MaxTextureSize) + "\n";
    struct Case {
        double value;
        double kept;
    };
    // Values outside the range move to the nearer limit: 31 becomes 32, and one above the maximum
    // becomes the maximum. The last row, cut to 32 bits, would be 1024 and pass as a valid size;
    // it has to be treated as the large number it is.
    const Case cases[] = {{32, 32},
                          {0, 32},
                          {-5, 32},
                          {31, 32},
                          {double(g_MaxTextureSize), double(g_MaxTextureSize)},
                          {double(g_MaxTextureSize) + 1, double(g_MaxTextureSize)},
                          {4294967296.0 + 1024, double(g_MaxTextureSize)}};
    for (const Case& c : cases) {
        consoles.debug.Clear();
        WriteReal(nullptr, "font_texture_page_size", c.value);
        EXPECT_EQ(Real(nullptr, "font_texture_page_size"), c.kept) << c.value;
        // A value that is kept as written prints nothing; any value that had to be moved prints
        // the range once.
        EXPECT_EQ(consoles.debug.Text(), c.value == c.kept ? "" : refused) << c.value;
    }
    consoles.debug.Clear();
    WriteText(nullptr, "font_texture_page_size", "");
    // The maximum is left over from the last row of the table: a text changes nothing but prints
    // the same message.
    EXPECT_EQ(Real(nullptr, "font_texture_page_size"), double(g_MaxTextureSize));
    EXPECT_TRUE(consoles.debug.Has(refused)) << "a text is no size";
    // The size goes back to 1024, the value ErrorsAndTheFontPageSize reads at its start.
    WriteReal(nullptr, "font_texture_page_size", 1024);
}

TEST_F(GameVariables, ANewGameResetsLivesScoreTransitionAndCursor)
{
    StartRooms();
    WriteReal(nullptr, "lives", 3);
    WriteReal(nullptr, "score", 50);
    WriteReal(nullptr, "cursor_sprite", 4);
    // The kind is set directly because a write through transition_kind would already turn it into
    // 0 and leave the reset nothing to do.
    g_GameState.transitionKind = 2;
    Run_ResetFrameState();
    // Lives and the cursor sprite go back to -1 and not to 0, unlike the score and the transition
    // kind.
    EXPECT_EQ(Real(nullptr, "lives"), -1);
    EXPECT_EQ(Real(nullptr, "score"), 0);
    EXPECT_EQ(Real(nullptr, "transition_kind"), 0);
    EXPECT_EQ(Real(nullptr, "cursor_sprite"), -1);
}

}  // namespace
