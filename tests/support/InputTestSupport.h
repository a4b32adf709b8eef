// A game window without a display and the input state around it: tests post
// device input to the window, run frames and read what the frame sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Lumbrix/Options.h"
#include "Lumbrix/RunnerState.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/KeyState.h"
#include "host/window/MessageQueue.h"
#include "host/window/offscreen/OffscreenWindow.h"
#include "tests/support/ScopedEnvironment.h"

class WindowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Runner_RecordMainThread();
        host::MessageQueue_Clear();
        host::KeyState_Clear();
        g_WindowSettings = WindowSettings{};
        g_WindowSettings.offscreen = true;
        g_WindowDisplay = WindowDisplay{};
        Window_SharedFlags = WindowSharedFlags{};
        g_RunFlag = 1;
        g_QuitSeen = 0;
        m_optionFlags = g_Options.flags;
        g_Options.flags |= OPTION_SHOW_CURSOR | OPTION_ALT_ENTER_FULLSCREEN;  // a game's defaults
    }

    void TearDown() override
    {
        if (Window_Handle())
            Win32_DestroyWindow(Window_Handle());
        // Making the window made the gamepads.
        Gamepad_Shutdown();
        host::MessageQueue_Clear();
        host::KeyState_Clear();
        g_RunFlag = 0;
        g_QuitSeen = 0;
        g_Options.flags = m_optionFlags;
    }

    host::OffscreenWindow* OpenWindow(int32_t width = 640, int32_t height = 480)
    {
        Win32_CreateMainWindow(width, height);
        return static_cast<host::OffscreenWindow*>(Window_Handle());
    }

private:
    uint32_t m_optionFlags = 0;  // the game's options, which tests set
};

// The window plus a started input state: one frame has run.
class InputFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = OpenWindow();
        IO_Init();
        Frame();
    }

    // What happens between two frames, then the frame's input update.
    void Frame()
    {
        ProcessMessages();
        IO_Update();
    }

    void Key(uint8_t vk, bool down, bool extended = false) { window->InputKey(vk, down, extended); }

    host::OffscreenWindow* window = nullptr;
};
