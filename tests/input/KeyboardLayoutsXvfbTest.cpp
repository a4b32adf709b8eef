// The real game window on a virtual X display, driven with exact key codes
// as a player of another country would type: AltGr layouts and AltGr rolled
// with Left Control, Num Lock and Caps Lock pressed by the player and by the
// game, a click or a virtual key held when another program's window took the
// focus, and direct checks of what the game's window is never told. Skipped
// where Xvfb, xdotool or setxkbmap is missing.
#include <set>
#include <thread>

#include "Files/Base/UTF8.h"
#include "Files/Input/VirtualKeys.h"
#include "host/window/Window.h"
#include "tests/input/SdlTextWatch.h"
#include "tests/input/XOtherClient.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/InteractionTestSupport.h"
#include "tests/support/XvfbTestSupport.h"
#include "tests/window/XWindowState.h"

namespace {

// X key codes of the evdev keyboard Xvfb has.
constexpr int kRightAlt = 108;
constexpr int kLeftAlt = 64;
constexpr int kF4 = 70;
constexpr int kE = 26;
constexpr int kKeypad7 = 79;
constexpr int kNumLock = 77;
constexpr int kLeftControl = 37;
constexpr int kCapsLock = 66;
constexpr int kA = 38;
constexpr int kC = 54;

class XKeyboardTest : public WindowFixture {
protected:
    // One display for the suite: its start costs more than most of its tests.
    static void TearDownTestSuite() { s_display.reset(); }

    void TearDown() override
    {
        IO_VirtualKeyFreeSlots();
        SdlTextWatch_Stop();
        XOtherClient_Close(other);
        other = nullptr;
        WindowFixture::TearDown();
        // What a failed test left held or set goes with its display.
        if (HasFailure())
            s_display.reset();
    }

    // The suite's display with no lock on, no key or button down and the US
    // layout, as a fresh one starts; false (the test is skipped) without the
    // programs.
    bool StartDisplay()
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("setxkbmap"))
            return false;
        if (s_display && !XOtherClient_ResetDisplay(s_display->Name()))
            s_display.reset();
        if (!s_display) {
            s_display = std::make_unique<VirtualDisplay>();
            s_layout = "us";
        }
        display = s_display.get();
        EXPECT_FALSE(display->Name().empty()) << "Xvfb did not start";
        environment.Set("DISPLAY", display->Name().c_str());
        environment.Set("WAYLAND_DISPLAY", nullptr);
        environment.Set("SDL_VIDEODRIVER", "x11");
        if (s_layout != "us")
            SetLayout("us");
        return true;
    }

    // The game window, shown, with the focus, its input started; and another
    // program's window beside it that can take the focus.
    bool OpenGame()
    {
        RegisterInteractionFamily();
        g_WindowSettings.offscreen = false;
        Win32_CreateMainWindow(320, 240);
        game = Window_Handle();
        if (!game || game->IsOffscreen())
            return false;
        game->Show(host::SW_SHOW);
        other = XOtherClient_Open(display->Name(), 400, 0, 200, 200);
        if (!other)
            return false;
        IO_Init();
        SdlTextWatch_Start();
        return FocusGame();
    }

    // SDL2 tells a focus change some 200 ms after the display made it.
    bool FocusGame()
    {
        for (int i = 0; i < 500 && !game->IsActive(); ++i) {
            game->SetFocus();
            Steps(1, true);
        }
        return game->IsActive();
    }

    // The other program takes the focus; the game is told.
    bool FocusOther()
    {
        if (!XOtherClient_Focus(other))
            return false;
        for (int i = 0; i < 500 && game->IsActive(); ++i)
            Steps(1, true);
        return !game->IsActive();
    }

    // Frames as the runner runs them, the game's input between them; the keys
    // pressed and the frames with button 1 pressed in them are noted. With
    // wait, a few milliseconds pass before each, for what the display tells
    // only later.
    void Steps(int count, bool wait = false)
    {
        for (int i = 0; i < count; ++i) {
            if (wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            ProcessMessages();
            IO_CopyTouchSnapshot();
            IO_Update();
            for (int32_t key = 0; key < 256; ++key) {
                if (IO_KeyPressed(key))
                    pressed.insert(key);
            }
            clickFrames += IO_MouseButtonPressed(1, 0);
        }
    }

    // Every event the display made so far is in the game's queue: the next
    // frames take it.
    void Settle()
    {
        ASSERT_TRUE(XWindowState_Sync(game));
        Steps(2);
    }

    void Xdo(const std::vector<std::string>& args)
    {
        ASSERT_TRUE(Xdotool(args));
        Settle();
    }

    void Layout(const char* layout)
    {
        SetLayout(layout);
        Settle();
    }

    void SetLayout(const char* layout)
    {
        int output = -1;
        const pid_t pid = Spawn({"setxkbmap", "-display", display->Name(), layout}, &output);
        ASSERT_GT(pid, 0);
        ReadAll(output);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "setxkbmap " << layout;
        s_layout = layout;
    }

    // Keypad 7 once: which of its two meanings the game saw.
    int32_t KeypadSeven()
    {
        pressed.clear();
        Xdo({"key", std::to_string(kKeypad7)});
        if (pressed.count(host::VK_NUMPAD0 + 7))
            return host::VK_NUMPAD0 + 7;
        return pressed.count(host::VK_HOME) ? host::VK_HOME : 0;
    }

    static double NumLock() { return Number(Call("keyboard_get_numlock")); }

    // The game's keybd_event: a press and a release of the key.
    void GameTypes(int32_t vk)
    {
        Call("keyboard_key_press", {Real(vk)});
        Call("keyboard_key_release", {Real(vk)});
        Settle();
    }

    static bool NothingHeld()
    {
        for (int32_t key = 0; key < 256; ++key) {
            if (IO_KeyDown(key))
                return false;
        }
        return true;
    }

    static inline std::unique_ptr<VirtualDisplay> s_display;
    static inline std::string s_layout;
    VirtualDisplay* display = nullptr;
    ScopedEnvironment environment;
    host::Window* game = nullptr;
    XOtherClient* other = nullptr;
    std::set<int32_t> pressed;
    int32_t clickFrames = 0;
};

std::vector<std::string> AltGrWith(std::initializer_list<int> keys)
{
    std::vector<std::string> args{"keydown", std::to_string(kRightAlt)};
    for (const int key : keys) {
        args.push_back("key");
        args.push_back(std::to_string(key));
    }
    args.push_back("keyup");
    args.push_back(std::to_string(kRightAlt));
    return args;
}

TEST_F(XKeyboardTest, WhatAltGrTypesReachesTheKeyboardStringInEveryLayout)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    for (const char* layout : {"de", "fr", "pl", "se", "es"}) {
        SCOPED_TRACE(layout);
        Layout(layout);
        IO_SetKeyboardString("");
        SdlTextWatch_Take();
        // A letter, AltGr with the top row's 2 and 7, the first letter row's and the home row's first keys, a letter.
        Xdo({"key", std::to_string(kE)});
        Xdo(AltGrWith({11, 16, 24, 38}));
        Xdo({"key", std::to_string(kE)});
        const std::string typed = SdlTextWatch_Take();
        EXPECT_GE(UTF8_Length(typed.c_str()), 4) << typed;
        EXPECT_EQ(std::string(IO_GetKeyboardString()), typed);
        EXPECT_EQ(IO_KeyDown(host::VK_CONTROL), 0) << "AltGr's Control goes with it";
    }
    // Every printable key of the German layout with AltGr.
    Layout("de");
    IO_SetKeyboardString("");
    SdlTextWatch_Take();
    Xdo(AltGrWith({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                   33, 34, 35, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 52, 53, 54, 55, 56, 57, 58}));
    const std::string typed = SdlTextWatch_Take();
    EXPECT_GE(UTF8_Length(typed.c_str()), 30) << typed;
    EXPECT_EQ(std::string(IO_GetKeyboardString()), typed);

    // AltGr+F4 is no menu command; Alt+F4 still closes the window.
    Xdo(AltGrWith({kF4}));
    EXPECT_EQ(g_QuitSeen, 0);
    EXPECT_EQ(g_RunFlag, 1);
    Xdo({"keydown", std::to_string(kLeftAlt), "key", std::to_string(kF4), "keyup", std::to_string(kLeftAlt)});
    EXPECT_EQ(g_QuitSeen, 1);
}

TEST_F(XKeyboardTest, NumLockReadsAndSetsTheStateTheKeypadFollows)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    const int32_t digit = host::VK_NUMPAD0 + 7;
    // On before the window opens.
    ASSERT_TRUE(Xdotool({"key", "Num_Lock"}));
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    EXPECT_EQ(NumLock(), 1);
    EXPECT_EQ(KeypadSeven(), digit);
    // The game's set.
    Call("keyboard_set_numlock", {Real(0)});
    Settle();
    EXPECT_EQ(NumLock(), 0);
    EXPECT_EQ(KeypadSeven(), host::VK_HOME);
    // The player's press.
    Xdo({"key", std::to_string(kNumLock)});
    EXPECT_EQ(NumLock(), 1);
    EXPECT_EQ(KeypadSeven(), digit);
    // Off and on again by the game.
    Call("keyboard_set_numlock", {Real(0)});
    Settle();
    Call("keyboard_set_numlock", {Real(1)});
    Settle();
    EXPECT_EQ(NumLock(), 1);
    EXPECT_EQ(KeypadSeven(), digit);
    // Toggled while another window has the focus.
    ASSERT_TRUE(FocusOther());
    Xdo({"key", std::to_string(kNumLock)});
    ASSERT_TRUE(FocusGame());
    Settle();
    EXPECT_EQ(NumLock(), 0);
    EXPECT_EQ(KeypadSeven(), host::VK_HOME);
}

TEST_F(XKeyboardTest, AClickAfterAPressReleasedOverAnotherWindowIsSeen)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    int32_t x = 0;
    int32_t y = 0;
    game->GetClientPosition(&x, &y);
    const std::string inX = std::to_string(x + 50);
    const std::string inY = std::to_string(y + 50);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Xdo({"mousemove", inX, inY, "mousedown", "1"});
        EXPECT_EQ(IO_MouseButtonDown(1, 0), 1);
        ASSERT_TRUE(FocusOther());
        Xdo({"mousemove", "450", "50", "mouseup", "1"});
        EXPECT_EQ(IO_MouseButtonReleased(1, 0) + IO_MouseButtonDown(1, 0), 0) << "the release was not the game's";
        ASSERT_TRUE(FocusGame());
        clickFrames = 0;
        Xdo({"mousemove", inX, inY, "click", "1"});
        EXPECT_EQ(clickFrames, 1);
        EXPECT_EQ(IO_MouseButtonDown(1, 0), 0);
    }
}

// The display is asked even while the game has the focus: a key held before
// the focus came and a button pressed over another program's window (the
// focus stays where no window manager moves it) never reach the game's window.
TEST_F(XKeyboardTest, KeyboardCheckDirectSeesWhatTheFocusedGameIsNeverTold)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    const auto direct = [](int32_t code) { return Number(Call("keyboard_check_direct", {Real(code)})); };
    ASSERT_TRUE(FocusOther());
    ASSERT_TRUE(Xdotool({"keydown", "a"}));
    ASSERT_TRUE(FocusGame());
    Settle();
    EXPECT_EQ(direct('A'), 1);
    Xdo({"keyup", "a"});
    EXPECT_EQ(direct('A'), 0);
    Xdo({"mousemove", "450", "50", "mousedown", "3"});
    ASSERT_TRUE(game->IsActive());
    EXPECT_EQ(direct(host::VK_RBUTTON), 1);
    Xdo({"mouseup", "3"});
    EXPECT_EQ(direct(host::VK_RBUTTON), 0);
}

// A key the player holds reads held until its own key-up, whichever key of
// AltGr and Left Control went down first: Control stays with the player's
// Left Control when AltGr goes up, and AltGr keeps typing (Alt with Control
// is no menu key) when the player's Left Control goes up first.
TEST_F(XKeyboardTest, AltGrAndLeftControlRolledEitherWayKeepWhatThePlayerHolds)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    const std::string altGr = std::to_string(kRightAlt);
    const std::string control = std::to_string(kLeftControl);
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        Layout(layout);
        Xdo({"keydown", altGr, "keydown", control, "keyup", altGr});
        EXPECT_EQ(IO_KeyDown(host::VK_CONTROL), 1);
        EXPECT_EQ(IO_KeyDown(host::VK_LCONTROL), 1);
        Steps(30);
        EXPECT_EQ(IO_KeyDown(host::VK_CONTROL), 1);
        EXPECT_EQ(IO_KeyDown(host::VK_LCONTROL), 1);
        Xdo({"keydown", std::to_string(kC)});
        EXPECT_EQ(IO_KeyDown(host::VK_CONTROL) + IO_KeyDown('C'), 2) << "Control+C";
        Xdo({"keyup", std::to_string(kC), "keyup", control});
        EXPECT_TRUE(NothingHeld());
    }
    const std::string e = std::to_string(kE);
    // Control let go before AltGr; the same, then F4; Control held through AltGr+e.
    const std::vector<std::vector<std::string>> rolls = {
        {"keydown", control, "keydown", altGr, "keyup", control, "key", e, "keyup", altGr},
        {"keydown", control, "keydown", altGr, "keyup", control, "key", e, "key", std::to_string(kF4), "keyup", altGr},
        {"keydown", control, "keydown", altGr, "key", e, "keyup", altGr, "keyup", control},
    };
    for (const auto& roll : rolls) {
        SCOPED_TRACE(roll.size());
        IO_SetKeyboardString("");
        Xdo(roll);
        EXPECT_EQ(std::string(IO_GetKeyboardString()), "\u20ac");
        EXPECT_EQ(g_QuitSeen, 0);
        EXPECT_EQ(g_RunFlag, 1);
        EXPECT_TRUE(NothingHeld());
    }
}

// keyboard_key_press and keyboard_key_release of a lock key are typed as the
// player's would be: the display's lock turns, and what the player and the
// game type next, and the keypad, follow it.
TEST_F(XKeyboardTest, TheGamesOwnLockKeyPressesTurnTheLocks)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    IO_SetKeyboardString("");
    GameTypes(host::VK_CAPITAL);
    GameTypes('A');
    Xdo({"key", std::to_string(kA)});
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "AA") << "the game's A, then the player's";
    GameTypes(host::VK_CAPITAL);
    GameTypes('A');
    Xdo({"key", std::to_string(kA)});
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "AAaa");
    // The player's Caps Lock after the game's.
    GameTypes(host::VK_CAPITAL);
    Xdo({"key", std::to_string(kCapsLock), "key", std::to_string(kA)});
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "AAaaa");

    Call("keyboard_set_numlock", {Real(0)});
    Settle();
    ASSERT_EQ(NumLock(), 0);
    GameTypes(host::VK_NUMLOCK);
    EXPECT_EQ(NumLock(), 1);
    EXPECT_EQ(KeypadSeven(), host::VK_NUMPAD0 + 7);
    Xdo({"keydown", std::to_string(kKeypad7)});
    EXPECT_EQ(Number(Call("keyboard_check_direct", {Real(host::VK_NUMPAD0 + 7)})), 1) << "the display's lock";
    Xdo({"keyup", std::to_string(kKeypad7)});
    GameTypes(host::VK_NUMLOCK);
    EXPECT_EQ(NumLock(), 0);
    EXPECT_EQ(KeypadSeven(), host::VK_HOME);
    // keyboard_set_numlock keeps its meaning: on stays on.
    Call("keyboard_set_numlock", {Real(1)});
    Settle();
    Call("keyboard_set_numlock", {Real(1)});
    Settle();
    EXPECT_EQ(NumLock(), 1);
    EXPECT_EQ(KeypadSeven(), host::VK_NUMPAD0 + 7);
}

// A virtual key acts while a touch is down inside it: the mouse's button,
// held on the key when another program's window took the focus, ends its
// touch there, wherever it comes up, and lets the capture go; the next click
// presses the key once and captures the mouse again.
TEST_F(XKeyboardTest, AVirtualKeyHeldWithTheMouseIsLetGoWithTheFocus)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is missing (scripts/install-deps installs them)";
    ASSERT_TRUE(OpenGame()) << "no focused window on " << display->Name();
    VirtualKey* key = IO_VirtualKeyFindFree();
    ASSERT_NE(key, nullptr);
    *key = VirtualKey{VIRTUAL_KEY_IN_USE, key->id, 0, 0, 320, 240, 320, 240, {0, 0}, 'Q', 0};
    int32_t x = 0;
    int32_t y = 0;
    game->GetClientPosition(&x, &y);
    const std::string inX = std::to_string(x + 50);
    const std::string inY = std::to_string(y + 50);
    for (const bool overGame : {false, true}) {
        SCOPED_TRACE(overGame ? "up over the game" : "up over the other window");
        Xdo({"mousemove", inX, inY, "mousedown", "1"});
        EXPECT_EQ(IO_KeyDown('Q'), 1);
        ASSERT_TRUE(FocusOther());
        if (overGame)
            Xdo({"mouseup", "1"});
        else
            Xdo({"mousemove", "450", "50", "mouseup", "1"});
        ASSERT_TRUE(FocusGame());
        EXPECT_EQ(g_Window.captureCount, 0) << "no button is held";
        int32_t held = 0;
        for (int32_t frame = 0; frame < 30; ++frame) {
            Steps(1);
            held += IO_KeyDown('Q') + IO_KeyPressed('Q');
        }
        EXPECT_EQ(held, 0);
        ASSERT_TRUE(Xdotool({"mousemove", inX, inY, "mousedown", "1"}));
        ASSERT_TRUE(XWindowState_Sync(game));
        int32_t presses = 0;
        for (int32_t frame = 0; frame < 10; ++frame) {
            Steps(1);
            presses += IO_KeyPressed('Q');
        }
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(IO_KeyDown('Q'), 1);
        EXPECT_TRUE(game->HasCapture()) << "the held button captures the mouse again";
        Xdo({"mouseup", "1"});
        EXPECT_EQ(IO_KeyDown('Q'), 0);
    }
}

}  // namespace
