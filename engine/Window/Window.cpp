/*
 * Creates the game window and keeps its record in g_Window. The wanted size is fitted to the
 * screen, the style is chosen from the header flags, the frame is measured, and the window is
 * created with WndProc as its procedure. Caption, icon and cursor follow, since they need the
 * handle. g_WindowSettings has to be filled before creation; key events pass through here to the
 * input state with their modifier bits.
 */
#include "Window/Window.h"

#include <algorithm>

#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_Main.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Window/WindowCaption.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowProc.h"
#include "host/window/KeyState.h"
#include "host/window/MessageQueue.h"
#include "host/window/Window.h"

WindowSettings g_WindowSettings;
WindowState g_Window;
WindowSharedFlags Window_SharedFlags;

namespace {

constexpr int32_t kProgramIcon = 152;
constexpr uint32_t kStyleSizeable = 0xCF0000;
constexpr uint32_t kStyleFixed = 0xCA0000;

struct ClientSize {
    int32_t width;
    int32_t height;
};

// A window larger than the screen is cut to it, in proportion with flag 0x10.
ClientSize FitToScreen(int32_t width, int32_t height, uint32_t flags, const host::ScreenMetrics& screen)
{
    const bool keepAspect = (flags & GAME_FLAG_SHRINK_TO_SCREEN) != 0;
    // At least 1 each way, so the proportional cuts below do not divide by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // With keepAspect, 4000 x 1000 on a screen 2000 wide becomes 2000 x 500; without it, 2000 x
    // 1000. The product is taken in 64 bits so it cannot overflow.
    if (width > screen.width) {
        if (keepAspect)
            height = int32_t(int64_t(height) * screen.width / width);
        width = screen.width;
    }
    if (!(flags & GAME_FLAG_BORDERLESS)) {
        // The client height left beside the caption and the upper and lower frame: 1080 - (23 + 2
        // * 4) = 1049. With keepAspect, 1600 x 1200 then becomes 1398 x 1049.
        const int32_t room = screen.height - (screen.captionHeight + 2 * screen.sizingFrameHeight);
        if (room < height) {
            if (keepAspect)
                width = int32_t(int64_t(width) * room / height);
            height = room;
        }
    }
    // The cuts round down and can reach 0: 5000 x 1 on a screen 1000 wide gives a height of 1 *
    // 1000 / 5000 = 0, raised to 1 here.
    return ClientSize{std::max(width, 1), std::max(height, 1)};
}

uint32_t WindowStyle(uint32_t flags)
{
    if (flags & (GAME_FLAG_BORDERLESS | GAME_FLAG_FULLSCREEN))
        return host::WS_POPUP;
    return (flags & GAME_FLAG_SIZEABLE) ? kStyleSizeable : kStyleFixed;
}

const host::Icon* LoadProgramIcon(bool small)
{
    const host::Icon* icon = host::LoadIcon(kProgramIcon, host::IconSize(small));
    if (!icon)
        g_pOutputConsole->Output(small ? "Unable to load small icon\n" : "Unable to load icon\n");
    return icon;
}

int32_t Modifiers()
{
    int32_t modifiers = 0;
    if (host::KeyState_IsDown(host::VK_SHIFT))
        modifiers |= IO_MODIFIER_SHIFT;
    if (host::KeyState_IsDown(host::VK_MENU))
        modifiers |= IO_MODIFIER_ALT;
    if (host::KeyState_IsDown(host::VK_CONTROL))
        modifiers |= IO_MODIFIER_CONTROL;
    return modifiers;
}

}  // namespace

host::Window* Window_Handle()
{
    return g_Window.handle;
}

uint32_t Window_WindowedStyle()
{
    // The fullscreen bit alone is masked out, so a borderless game still gets the popup style.
    return WindowStyle(g_WindowSettings.headerFlags & ~GAME_FLAG_FULLSCREEN);
}

void Window_SendIcons(host::Window* window)
{
    // The display shows one icon per window: the large one.
    const host::Icon* icon = host::LoadIcon(kProgramIcon, host::IconSize(false));
    if (window && icon)
        window->SetIcon(*icon);
}

bool Window_WillBeOffscreen()
{
    return g_WindowSettings.offscreen || g_CommandLine.headless || !host::DisplayNamed();
}

void Win32_CreateMainWindow(int32_t width, int32_t height)
{
    const uint32_t flags = g_WindowSettings.headerFlags;
    const bool offscreen = g_WindowSettings.offscreen || g_CommandLine.headless;
    // Starts from a fresh record: size limits, the capture count and the destroyed flag of an
    // earlier window do not carry over.
    g_Window = WindowState{};
    DInput_CreatePads();

    const host::ScreenMetrics screen = host::GetScreenMetrics(offscreen);
    const ClientSize client = FitToScreen(width, height, flags, screen);
    g_Window.style = WindowStyle(flags);
    g_Window.clientWidth = client.width;
    g_Window.clientHeight = client.height;
    // The display state starts with the window. A game that starts fullscreen
    // is fullscreen for the window code too: the size changes of its switch
    // are no user's resize, and leaving goes back to the header's size.
    g_WindowDisplay = WindowDisplay{};
    if (flags & GAME_FLAG_FULLSCREEN) {
        g_WindowDisplay.fullscreen = g_WindowDisplay.fullscreenAtLastSize = true;
        // The size as passed in, before FitToScreen cut it.
        g_WindowDisplay.restoreWidth = width;
        g_WindowDisplay.restoreHeight = height;
    }

    // Only the growth of this rectangle counts. A client area of 800 x 600 with 8 pixels of frame
    // at the sides and bottom and 31 on top gives an outer size of 816 x 639; the position is
    // worked out again from that.
    int32_t left = (screen.width - client.width) / 2;
    int32_t top = (screen.height - client.height) / 2;
    int32_t right = left + client.width;
    int32_t bottom = top + client.height;
    g_pDebugConsole->Output("AdjustWindowRectEx\n");
    host::AdjustWindowRect(g_Window.style, offscreen, &left, &top, &right, &bottom);
    g_Window.outerWidth = right - left;
    g_Window.outerHeight = bottom - top;

    g_pDebugConsole->Output("RegisterClassEx\n");
    // The icons are not kept here; these calls report on the console when one cannot be loaded.
    LoadProgramIcon(false);
    LoadProgramIcon(true);

    g_pDebugConsole->Output("CreateWindowEx\n");
    host::WindowCreateInfo info;
    // The position centres the outer frame, while the size handed over is the client area's: 816 x
    // 639 on 1920 x 1080 goes to 552, 220.
    info.x = (screen.width - g_Window.outerWidth) / 2;
    info.y = (screen.height - g_Window.outerHeight) / 2;
    info.width = client.width;
    info.height = client.height;
    info.style = g_Window.style;
    info.procedure = WndProc;
    info.offscreen = offscreen;
    info.openGL = true;
    g_Window.handle = host::CreateWindow(info);
    // On failure the handle stays null, which callers can test through Window_Handle, and caption,
    // cursor and DInput_Init are skipped.
    if (!g_Window.handle) {
        g_pOutputConsole->Output("Failed to create mainwindow\n");
        return;
    }

    // Reports a window that was meant for the display but came out offscreen, when the host gives
    // a reason.
    if (!offscreen && g_Window.handle->IsOffscreen() && *host::DisplayError())
        g_pErrorConsole->Output("The display refused the window (%s): it runs offscreen\n", host::DisplayError());

    Window_SetCaption(g_WindowSettings.displayName);
    Window_SendIcons(g_Window.handle);

    // The game's options are read later; their show-cursor default is on.
    const bool showCursor = (flags & GAME_FLAG_SHOW_CURSOR) != 0;
    g_Window.cursor = showCursor ? host::SystemCursor::Arrow : host::SystemCursor::None;
    g_Window.handle->SetCursor(g_Window.cursor);

    DInput_Init();
}

void Win32_DestroyWindow(host::Window* window)
{
    host::DestroyWindow(window);
    // The null test matters: without it, a null argument would match an empty handle and mark the
    // window destroyed.
    if (window && window == g_Window.handle) {
        g_Window.handle = nullptr;
        g_Window.destroyed = true;
    }
}

void Win32_BringWindowToFront()
{
    host::Window* window = g_Window.handle;
    if (!window)
        return;
    window->Show(host::SW_SHOWDEFAULT);
    window->BringToTop();
    window->SetForeground();
    // Passing through topmost lifts the window above the others; the last call takes the state
    // away again, so it does not stay on top.
    window->SetTopmost(false);
    window->SetTopmost(true);
    window->SetTopmost(false);
    window->Show(host::SW_SHOW);
}

void Win32_KeyDown(int32_t vk, bool autoRepeat)
{
    IO_OnKeyDown(vk, Modifiers(), autoRepeat);
}

void Win32_KeyUp(int32_t vk)
{
    IO_OnKeyUp(vk, Modifiers());
}

void Win32_PostQuit()
{
    // The quit goes through the queue and takes effect when ProcessMessages reads it, not at this
    // call.
    host::PostMessage(g_Window.handle, host::WM_QUIT, 0, 0);
}
