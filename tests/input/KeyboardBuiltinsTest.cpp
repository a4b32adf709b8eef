// Keyboard and mouse queries of the frame, the key map, the clears and the
// registration of the family.
#include "tests/support/FamilyOrder.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/InteractionTestSupport.h"

namespace {

// Drives the input builtins by name through Call and compares their answers with input fed to the
// window. Most tests follow one cycle: inject events or call a builtin that presses keys, run
// Frame so the events become state, then query that state. Pressed and released answers last until
// the next Frame, while held answers last until a key-up or a clear, so the order and number of
// Frame calls are part of each expectation. The table gives the expected registration order and
// argument counts, and only the InteractionFamily test reads it.
const FamilyRow kInteractionFamily[] = {
    {"show_message", 1},
    {"show_question", 1},
    {"show_message_async", 1},
    {"show_question_async", 1},
    {"show_error", 2},
    {"show_info", 0},
    {"load_info", 1},
    {"highscore_clear", 0},
    {"highscore_add", 2},
    {"highscore_value", 1},
    {"highscore_name", 1},
    {"draw_highscore", 4},
    {"get_integer", 2},
    {"get_integer_async", 2},
    {"get_string", 2},
    {"get_string_async", 2},
    {"get_login_async", 2},
    {"get_open_filename", 2},
    {"get_save_filename", 2},
    {"get_open_filename_ext", 4},
    {"get_save_filename_ext", 4},
    {"keyboard_get_numlock", 0},
    {"keyboard_set_numlock", 1},
    {"keyboard_key_press", 1},
    {"keyboard_key_release", 1},
    {"keyboard_set_map", 2},
    {"keyboard_get_map", 1},
    {"keyboard_unset_map", 0},
    {"keyboard_check", 1},
    {"keyboard_check_pressed", 1},
    {"keyboard_check_released", 1},
    {"keyboard_check_direct", 1},
    {"mouse_check_button", 1},
    {"mouse_check_button_pressed", 1},
    {"mouse_check_button_released", 1},
    {"mouse_wheel_up", 0},
    {"mouse_wheel_down", 0},
    {"keyboard_virtual_show", 4},
    {"keyboard_virtual_hide", 0},
    {"keyboard_virtual_status", 0},
    {"keyboard_virtual_height", 0},
    {"keyboard_clear", 1},
    {"mouse_clear", 1},
    {"io_clear", 0},
    {"device_mouse_dbclick_enable", 1},
    {"browser_input_capture", 1},
    {"gesture_drag_time", 1},
    {"gesture_drag_distance", 1},
    {"gesture_flick_speed", 1},
    {"gesture_double_tap_time", 1},
    {"gesture_double_tap_distance", 1},
    {"gesture_pinch_distance", 1},
    {"gesture_pinch_angle_towards", 1},
    {"gesture_pinch_angle_away", 1},
    {"gesture_rotate_time", 1},
    {"gesture_rotate_angle", 1},
    {"gesture_tap_count", 1},
    {"gesture_get_drag_time", 0},
    {"gesture_get_drag_distance", 0},
    {"gesture_get_flick_speed", 0},
    {"gesture_get_double_tap_time", 0},
    {"gesture_get_double_tap_distance", 0},
    {"gesture_get_pinch_distance", 0},
    {"gesture_get_pinch_angle_towards", 0},
    {"gesture_get_pinch_angle_away", 0},
    {"gesture_get_rotate_time", 0},
    {"gesture_get_rotate_angle", 0},
    {"gesture_get_tap_count", 0},
};

class KeyboardBuiltins : public InputFixture {
protected:
    // Call finds a builtin by its name, so the family is registered before any test body runs.
    void SetUp() override
    {
        InputFixture::SetUp();
        RegisterInteractionFamily();
    }

    // Takes the code as a double, as a script would pass it, so negative and out-of-range codes go
    // through the same path as valid ones.
    double Check(const char* name, double code)
    {
        const Val argument = Real(code);
        return Number(Call(name, {argument}));
    }
};

// Code 1 asks about any key and code 0 is its opposite: it answers 1 when no key is held or, for
// the pressed query, when none went down this frame. The two tables run the same queries before
// and after A goes down.
TEST_F(KeyboardBuiltins, NoKeyAnyKeyAndOutOfRangeCodes)
{
    struct Case {
        const char* when;
        double code;
        double held;
        double pressed;
    };
    const Case idle[] = {{"no key", 0, 1, 1}, {"any key", 1, 0, 0}, {"A", 'A', 0, 0}, {"300", 300, 0, 0}};
    // With A held, 300 and -1 still answer 0. An out-of-range code is neither folded onto a real
    // key nor taken as "any".
    const Case typing[] = {{"no key", 0, 0, 0}, {"any key", 1, 1, 1}, {"A", 'A', 1, 1},
                           {"B", 'B', 0, 0},    {"300", 300, 0, 0},   {"-1", -1, 0, 0}};
    Frame();
    for (const Case& c : idle) {
        EXPECT_EQ(Check("keyboard_check", c.code), c.held) << "idle, " << c.when;
        EXPECT_EQ(Check("keyboard_check_pressed", c.code), c.pressed) << "idle, " << c.when;
    }
    Key('A', true);
    Frame();
    for (const Case& c : typing) {
        EXPECT_EQ(Check("keyboard_check", c.code), c.held) << "typing, " << c.when;
        EXPECT_EQ(Check("keyboard_check_pressed", c.code), c.pressed) << "typing, " << c.when;
    }
    // A is still down here, but this frame brings no new key-down. Pressed therefore drops to 0
    // for A and rises to 1 for code 0, although the key is held.
    Frame();
    EXPECT_EQ(Check("keyboard_check_pressed", 'A'), 0) << "pressed lasts one frame";
    EXPECT_EQ(Check("keyboard_check_pressed", 0), 1) << "no new key-down";
    Key('A', false);
    Frame();
    EXPECT_EQ(Check("keyboard_check_released", 'A'), 1);
    // Any key also works for released: the key-up of A alone answers both 'A' and 1, and with
    // nothing left down the held query for 0 turns to 1.
    EXPECT_EQ(Check("keyboard_check_released", 1), 1);
    EXPECT_EQ(Check("keyboard_check", 0), 1);
}

// Mouse codes differ from key codes: -1 is any button and 0 is no button, while 1 is an ordinary
// button. With button 2 down, -1 and 2 answer 1, and the out-of-range 7 and -2 answer 0.
TEST_F(KeyboardBuiltins, MouseButtonsOfDeviceZero)
{
    window->InputMouseButton(2, true, 5, 5);
    Frame();
    struct Case {
        double button;
        double held;
        double pressed;
    };
    const Case cases[] = {{0, 0, 0}, {-1, 1, 1}, {2, 1, 1}, {1, 0, 0}, {7, 0, 0}, {-2, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Check("mouse_check_button", c.button), c.held) << c.button;
        EXPECT_EQ(Check("mouse_check_button_pressed", c.button), c.pressed) << c.button;
    }
    Frame();
    EXPECT_EQ(Check("mouse_check_button_pressed", 2), 0);
    window->InputMouseButton(2, false, 5, 5);
    // A positive wheel delta counts as up, and the down query must stay 0 in the same frame.
    window->InputWheel(120);
    Frame();
    EXPECT_EQ(Check("mouse_check_button_released", -1), 1);
    EXPECT_EQ(Check("mouse_check_button", 0), 1);
    EXPECT_EQ(Number(Call("mouse_wheel_up")), 1);
    EXPECT_EQ(Number(Call("mouse_wheel_down")), 0);
}

// A click whose down and up both arrive between two frames is still one press.
TEST_F(KeyboardBuiltins, AClickBetweenTwoFramesIsPressedInExactlyOneFrame)
{
    window->InputMouseButton(1, true, 5, 5);
    window->InputMouseButton(1, false, 5, 5);
    Frame();
    EXPECT_EQ(Check("mouse_check_button_pressed", 1), 1);
    EXPECT_EQ(Check("mouse_check_button_released", 1), 1);
    // Held shows the state at the end of the queued events, so it is 0 although pressed and
    // released are both 1 in this frame.
    EXPECT_EQ(Check("mouse_check_button", 1), 0);
    EXPECT_EQ(Check("mouse_check_button", 0), 1);
    Frame();
    EXPECT_EQ(Check("mouse_check_button_pressed", 1), 0);
    EXPECT_EQ(Check("mouse_check_button_released", 1), 0);
}

TEST_F(KeyboardBuiltins, KeyMapAndClears)
{
    const Val a = Real('A');
    const Val b = Real('B');
    Call("keyboard_set_map", {a, b});
    // The map goes from the physical key to the code the game sees: pressing A must read as B, and
    // A itself must read as up.
    EXPECT_EQ(Number(Call("keyboard_get_map", {a})), 'B');
    Key('A', true);
    Frame();
    EXPECT_EQ(Check("keyboard_check", 'B'), 1);
    EXPECT_EQ(Check("keyboard_check", 'A'), 0);
    // The clear takes the mapped code, B, and works at once: no Frame runs before the next check.
    Call("keyboard_clear", {b});
    EXPECT_EQ(Check("keyboard_check", 'B'), 0);
    Key('A', false);
    Call("keyboard_unset_map");
    Frame();
    // A key without an entry maps to itself, so getting 'A' back shows that the entry to B is
    // gone.
    EXPECT_EQ(Number(Call("keyboard_get_map", {a})), 'A');

    window->InputMouseButton(1, true, 1, 1);
    window->InputMouseButton(3, true, 1, 1);
    Frame();
    const Val any = Real(-1);
    // The any-button code clears buttons 1 and 3 together, though neither has had its button-up.
    Call("mouse_clear", {any});
    EXPECT_EQ(Check("mouse_check_button", -1), 0);
    Key('C', true);
    Frame();
    Call("io_clear");
    EXPECT_EQ(Check("keyboard_check", 1), 0);
}

TEST_F(KeyboardBuiltins, KeysPressedByScriptArriveAsTypedAndNumLockToggles)
{
    const Val c = Real('C');
    Call("keyboard_key_press", {c});
    Frame();
    EXPECT_EQ(Check("keyboard_check_pressed", 'C'), 1);
    EXPECT_EQ(Check("keyboard_check_direct", 'C'), 1);
    // The direct query also takes 1 as any key; it falls back to 0 below once the scripted release
    // has arrived.
    EXPECT_EQ(Check("keyboard_check_direct", 1), 1);
    Call("keyboard_key_release", {c});
    Frame();
    EXPECT_EQ(Check("keyboard_check_released", 'C'), 1);
    EXPECT_EQ(Check("keyboard_check_direct", 1), 0);

    // A code past 255 keeps its low byte: 321 and 577 are 'A'.
    Call("keyboard_key_press", {Real(321)});
    Frame();
    EXPECT_EQ(Check("keyboard_check_pressed", 'A'), 1);
    EXPECT_EQ(Check("keyboard_check_direct", 'A'), 1);
    // The release uses a different number from the press on purpose: 321 - 256 and 577 - 512 are
    // both 65, so they must meet on the same key.
    Call("keyboard_key_release", {Real(577)});
    Frame();
    EXPECT_EQ(Check("keyboard_check_released", 'A'), 1);
    EXPECT_EQ(Check("keyboard_check_direct", 1), 0);

    EXPECT_EQ(Number(Call("keyboard_get_numlock")), 0);
    const Val on = Real(1);
    Call("keyboard_set_numlock", {on});
    Frame();
    EXPECT_EQ(Number(Call("keyboard_get_numlock")), 1);
    // Asking for on twice shows that the call sets a state: a plain toggle would read 0 after the
    // second one.
    Call("keyboard_set_numlock", {on});
    Frame();
    EXPECT_EQ(Number(Call("keyboard_get_numlock")), 1) << "already on: nothing is sent";
    const Val off = Real(0);
    Call("keyboard_set_numlock", {off});
    Frame();
    EXPECT_EQ(Number(Call("keyboard_get_numlock")), 0);
}

// A key the game presses types its character as the player's key would.
TEST_F(KeyboardBuiltins, KeyPressOfAPrintableKeyTypesItsCharacter)
{
    // Press and release both go in before the single Frame, so a character must be typed even by a
    // key that is up again when the frame ends.
    const auto tap = [this](int32_t key) {
        Call("keyboard_key_press", {Real(key)});
        Call("keyboard_key_release", {Real(key)});
        Frame();
    };
    for (const int32_t key : {int32_t('H'), int32_t('I'), int32_t(host::VK_SPACE), int32_t('1')})
        tap(key);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 1");
    EXPECT_EQ(IO_GetLastChar(), '1');
    // Shift makes capitals and the digits' signs; Control types nothing; Backspace removes one.
    Call("keyboard_key_press", {Real(host::VK_SHIFT)});
    // Traced from "hi 1": Shift+H adds H and Shift+1 adds a sign, Control+X adds nothing, and
    // Backspace removes the sign, leaving "hi 1H".
    tap('H');
    tap('1');
    Call("keyboard_key_release", {Real(host::VK_SHIFT)});
    Call("keyboard_key_press", {Real(host::VK_CONTROL)});
    tap('X');
    Call("keyboard_key_release", {Real(host::VK_CONTROL)});
    tap(host::VK_BACK);
    tap(host::VK_F1 + 4);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi 1H");
    // 8 is the Backspace character. The function key tapped after it types nothing, so it must not
    // replace the last character.
    EXPECT_EQ(IO_GetLastChar(), 8);
}

// The key-up releases the code the key-down set, whatever the map became.
TEST_F(KeyboardBuiltins, AKeyRemappedOrUnmappedWhileHeldIsReleasedByItsKeyUp)
{
    Key('A', true);
    Frame();
    Call("keyboard_set_map", {Real('A'), Real(host::VK_SPACE)});
    // The repeat arrives after the map changed, yet it must keep A held and not start Space, or
    // the one key-up would leave a code stuck.
    Key('A', true);  // the key repeats
    Frame();
    EXPECT_EQ(Check("keyboard_check", 'A'), 1);
    EXPECT_EQ(Check("keyboard_check", host::VK_SPACE), 0);
    Key('A', false);
    Frame();
    EXPECT_EQ(Check("keyboard_check_released", 'A'), 1);
    EXPECT_EQ(Check("keyboard_check", 'A'), 0);
    EXPECT_EQ(Check("keyboard_check", host::VK_SPACE), 0);
    // No key held at all is the real check here: it would catch any code left down by the remap,
    // not just the two named above.
    EXPECT_EQ(Check("keyboard_check", 0), 1);
    // Its next press takes the map.
    Key('A', true);
    Frame();
    EXPECT_EQ(Check("keyboard_check", host::VK_SPACE), 1);
    Key('A', false);
    Frame();
    EXPECT_EQ(Check("keyboard_check", 0), 1);

    Call("keyboard_set_map", {Real('B'), Real('C')});
    Key('B', true);
    Frame();
    EXPECT_EQ(Check("keyboard_check", 'C'), 1);
    // Dropping the map while B is down must not lose the link to C, the code its key-down set. The
    // key-up has to clear C.
    Call("keyboard_unset_map");
    Key('B', false);
    Frame();
    EXPECT_EQ(Check("keyboard_check", 'C'), 0);
    EXPECT_EQ(Check("keyboard_check", 'B'), 0);
    EXPECT_EQ(Check("keyboard_check", 0), 1);
    EXPECT_EQ(Number(Call("keyboard_get_map", {Real('A')})), 'A');
}

TEST(InteractionFamily, NamesInTheirOrderWithTheirArgumentCounts)
{
    // This is a plain TEST without the KeyboardBuiltins fixture, so it registers the family
    // itself.
    RegisterInteractionFamily();
    EXPECT_TRUE(RegisteredInOrder(kInteractionFamily));
}

TEST_F(KeyboardBuiltins, DirectChecksOfEveryCodeAnswerFromTheMessagesWithoutADisplayAndAfterTheWindowCloses)
{
    Key('A', true);
    Frame();
    // The first pass ends by destroying the window and the second repeats every check without one.
    // A was never released, so the answers must stay the same.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "window open" : "window closed");
        for (int32_t code = -300; code <= 600; ++code) {
            // Only 65 and the any-key code 1 answer 1. Unlike keyboard_key_press, the query does
            // not keep the low byte: 321 must give 0 here.
            const double expected = code == 'A' || code == 1 ? 1 : 0;
            ASSERT_EQ(Check("keyboard_check_direct", code), expected) << code;
        }
        const Val odd[] = {Real(std::nan("")), Real(-0.0), Real(65.7), Real(-1e300), Real(1e300),
                           Int64(INT64_MIN),   Int64(65),  Bool(true), Undefined()};
        // For these values only the kind of the result is checked: whatever the argument, even
        // undefined, the answer is a real. The values that matter are checked one by one below.
        for (const Val& argument : odd) {
            const Val result = Call("keyboard_check_direct", {argument});
            EXPECT_EQ(result.v.kind, VALUE_REAL);
        }
        EXPECT_EQ(Number(Call("keyboard_check_direct", {Int64(65)})), 1);
        // Rounding would turn 65.7 into 66, which is B and not held, so an answer of 1 proves
        // truncation to 65.
        EXPECT_EQ(Number(Call("keyboard_check_direct", {Real(65.7)})), 1) << "the code is truncated";
        EXPECT_EQ(Number(Call("keyboard_check_direct", {Real(std::nan(""))})), 0);
        if (open)
            Win32_DestroyWindow(Window_Handle());
        ASSERT_EQ(Window_Handle(), nullptr);
    }
}

}  // namespace
