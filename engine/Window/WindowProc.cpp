/*
 * Routes window messages to the input state, the pause detection and the delayed display reset.
 * Sizes reach the reset by two ways: OnSize takes reports outside a frame drag, and OnExitSizeMove
 * takes the final size after one. Both write g_WindowDisplay, whose countdown the frame runs down.
 * In WndProc, a case that returns ends the message there, while one that breaks hands it on to
 * DefWindowProc as well.
 */
#include "Window/WindowProc.h"

#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/Joystick.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowPause.h"
#include "host/window/MessageQueue.h"
#include "host/window/Window.h"

using namespace host;

namespace {

// Records the size as one the window reported and leaves the countdown alone, so a reset already
// under way is not put off by later sizes.
void TakeWindowSize(int32_t width, int32_t height)
{
    g_WindowDisplay.resized = true;
    g_WindowDisplay.requestedWidth = width;
    g_WindowDisplay.requestedHeight = height;
}

void StartDisplayReset(int32_t width, int32_t height)
{
    TakeWindowSize(width, height);
    g_WindowDisplay.resetCountdown = WINDOW_RESET_FRAMES;
}

void OnSize(uintptr_t kind, intptr_t lParam)
{
    // Sizes during a frame drag are passed over; OnExitSizeMove reads the final one.
    if (g_Window.inSizing)
        return;
    const bool fullscreen = Window_GetFullscreen();
    const bool fullscreenChanged = fullscreen != g_WindowDisplay.fullscreenAtLastSize;
    // Stored ahead of the returns below, so reports that are otherwise ignored, such as a
    // minimise, still update it.
    g_WindowDisplay.fullscreenAtLastSize = fullscreen;
    if (fullscreen || (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) || g_WindowDisplay.inTransition)
        return;
    // The way out of fullscreen ends at the size the display code gave.
    if (fullscreenChanged) {
        Window_ForgetOwnSizes();
        return;
    }
    // A window still fullscreen reports none of the user's sizes.
    if (Window_SharedFlags.fullscreen)
        return;
    // The low word is the width and the high word the height: 0x02580320 is 800 x 600.
    int32_t width = LoWord(uintptr_t(lParam));
    int32_t height = HiWord(uintptr_t(lParam));
    // An empty client area becomes -1 x -1, the value for no requested size.
    if (width == 0 || height == 0)
        width = height = -1;
    // The engine's own sizing on the way to a size the game asked for.
    if (Window_TakeOwnSize(width, height))
        return;
    // Any other size is the user's or the window manager's: a reset that
    // counts down, whoever started it, takes the latest (a window manager's
    // drag comes as sizes one after the other, without a sizing loop).
    if (g_WindowDisplay.resetCountdown == 0)
        StartDisplayReset(width, height);
    else
        TakeWindowSize(width, height);
}

void OnExitSizeMove(Window* window)
{
    // WM_SIZING set this, and OnSize ignores reports until it is cleared. Unlike there, an empty
    // side is raised to 1 here, so the reset gets a real size.
    g_Window.inSizing = false;
    int32_t width = 0;
    int32_t height = 0;
    window->GetClientSize(&width, &height);
    StartDisplayReset(width < 1 ? 1 : width, height < 1 ? 1 : height);
}

void OnActivate(Window* window, uintptr_t wParam, intptr_t lParam)
{
    const bool active = LoWord(wParam) != WA_INACTIVE;
    // A zero lParam names no other window taking over; switching to another window of the game
    // therefore registers no pause.
    if (!active && lParam == 0)
        VexaFunctions_RegisterPause();
    // A fullscreen window is minimised when it loses the activation and restored when it regains
    // it; a windowed one is left as it is.
    if (Window_GetFullscreen())
        window->Show(active ? SW_RESTORE : SW_MINIMIZE);
}

void OnNcActivate(Window* window, uintptr_t wParam)
{
    // Asks for the focus just when it is marked as lost. The flag is set first, so a repeat of
    // this message does not ask again.
    if (Window_SharedFlags.focus == 0 && wParam == 1) {
        Window_SharedFlags.focus = 1;
        window->SetFocus();
    }
    if (g_WindowDisplay.modeChangePending && !Window_GetFullscreen()) {
        g_pErrorConsole->Output("Trying to reset display as we're not in fullscreen\n");
        g_WindowDisplay.resetCountdown = WINDOW_RESET_FRAMES;
    }
}

// Each limit that is set grows by the frame of its axis: the system's limits are outer sizes.
void OnGetMinMaxInfo(Window* window, intptr_t lParam)
{
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    window->GetClientSize(&clientWidth, &clientHeight);
    // Without a client width, outer minus client size would not be the frame's size, so the
    // system's limits stay.
    if (clientWidth <= 0)
        return;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    window->GetOuterSize(&outerWidth, &outerHeight);
    // An outer size of 816 x 639 around 800 x 600 gives a frame of 16 x 39; a minimum client width
    // of 320 then becomes an outer minimum of 336.
    const int32_t frameWidth = outerWidth - clientWidth;
    const int32_t frameHeight = outerHeight - clientHeight;
    auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
    if (g_Window.minWidth > 0)
        info->minTrackSize.x = g_Window.minWidth + frameWidth;
    if (g_Window.minHeight > 0)
        info->minTrackSize.y = g_Window.minHeight + frameHeight;
    if (g_Window.maxWidth > 0)
        info->maxTrackSize.x = g_Window.maxWidth + frameWidth;
    if (g_Window.maxHeight > 0)
        info->maxTrackSize.y = g_Window.maxHeight + frameHeight;
}

// Alt and Control also go in as their left or right key.
int32_t SideKey(uintptr_t vk, intptr_t lParam)
{
    // The extended bit marks the right-hand key, so right Control goes in as VK_CONTROL and then
    // as VK_RCONTROL. Other keys give 0, which the callers take as no second key.
    const bool right = (lParam & KF_EXTENDED) != 0;
    if (vk == VK_MENU)
        return right ? VK_RMENU : VK_LMENU;
    if (vk == VK_CONTROL)
        return right ? VK_RCONTROL : VK_LCONTROL;
    return 0;
}

void OnKeyDown(uintptr_t vk, intptr_t lParam)
{
    const bool autoRepeat = (lParam & KF_REPEAT) != 0;
    Win32_KeyDown(int32_t(vk), autoRepeat);
    if (const int32_t side = SideKey(vk, lParam))
        Win32_KeyDown(side, autoRepeat);
}

void OnKeyUp(uintptr_t vk, intptr_t lParam)
{
    Win32_KeyUp(int32_t(vk));
    if (const int32_t side = SideKey(vk, lParam))
        Win32_KeyUp(side);
}

int32_t ButtonOf(uint32_t message, uintptr_t wParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        return 3;
    default:
        // The extra buttons share one message, and the high word of wParam tells them apart.
        // Anything not listed above lands here, so pass button messages only.
        return HiWord(wParam) == XBUTTON1 ? 4 : 5;
    }
}

void OnButtonDown(Window* window, int32_t button, intptr_t lParam)
{
    // The first button down takes the capture, so its release arrives even outside the window.
    // Left down, right down, left up leaves the count at 1 and the capture in place.
    if (g_Window.captureCount == 0)
        window->SetCapture(true);
    ++g_Window.captureCount;
    IO_OnMouseButtonDown(button, LParamX(lParam), LParamY(lParam));
}

void OnButtonUp(Window* window, int32_t button, intptr_t lParam)
{
    // A release can come without a counted press, for instance after ForgetHeldButtons; the count
    // then goes to -1 and is put back to 0.
    if (--g_Window.captureCount <= 0) {
        g_Window.captureCount = 0;
        window->SetCapture(false);
    }
    IO_OnMouseButtonUp(button, LParamX(lParam), LParamY(lParam));
}

intptr_t OnWheel(uintptr_t wParam)
{
    // The high word is signed: 0xFF88 reads as -120, a turn down. A delta of 0 calls neither
    // handler.
    const int16_t delta = int16_t(HiWord(wParam));
    bool handled = false;
    if (delta > 0)
        IO_OnWheelUp(&handled);
    else if (delta < 0)
        IO_OnWheelDown(&handled);
    return handled ? 0 : 1;
}

// The buttons held when the focus went come up where the game is not told:
// none is held for the capture any more.
void ForgetHeldButtons(Window* window)
{
    if (g_Window.captureCount == 0)
        return;
    // Set straight to 0, as the releases may go to another window and never count it down.
    g_Window.captureCount = 0;
    window->SetCapture(false);
}

void OnDeviceChange()
{
    // Joysticks are listed again on every notice; the two pad scans depend on the feature flag and
    // on "-nodirectinput".
    Joystick_Enumerate();
    if (g_WindowSettings.featureFlags & WINDOW_FEATURE_XINPUT)
        XInput_Rescan();
    if (!g_WindowSettings.noDirectInput)
        DInput_Rescan();
}

}  // namespace

intptr_t WndProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_DESTROY:
        Window_SharedFlags.word = 0;
        // ProcessMessages picks this up and clears the run flag.
        PostMessage(window, WM_QUIT, 0, 0);
        break;
    case WM_SIZE:
        OnSize(wParam, lParam);
        break;
    case WM_ACTIVATE:
        OnActivate(window, wParam, lParam);
        break;
    case WM_SETFOCUS:
        Window_SharedFlags.focus = 1;
        return 0;
    case WM_KILLFOCUS:
        Window_SharedFlags.focus = 0;
        return 0;
    case WM_CLOSE:
        g_pOutputConsole->Output("###game_end###254\n");
        // Returning without DefWindowProc keeps the window alive: the default would destroy it at
        // once, while the posted quit lets the main loop end first.
        PostMessage(window, WM_QUIT, 0, 0);
        return 0;
    case WM_ACTIVATEAPP:
        IO_ClearKeys();
        IO_ClearMouseDevice(0);
        // A button held at the focus change comes up where the game is not told:
        // its touch (a virtual key's press) ends with it.
        IO_ClearMouseTouch();
        // Keys and mouse state are cleared on gaining and losing the activation alike, but the
        // capture is given up only on losing it.
        if (wParam == 0)
            ForgetHeldButtons(window);
        Window_SharedFlags.focus = wParam != 0;
        break;
    case WM_SETCURSOR:
        // Outside the client area the default applies, which shows the resize arrows on the frame.
        // Returning 1 keeps it from replacing the cursor set here.
        if (LoWord(uintptr_t(lParam)) != HTCLIENT)
            break;
        window->SetCursor(Option_Is(OPTION_SHOW_CURSOR) ? g_Window.cursor : SystemCursor::None);
        return 1;
    case WM_ERASEBKGND:
        // Claims the background as erased, so the default does not paint over the game's picture.
        return 1;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(window, lParam);
        break;
    case WM_NCACTIVATE:
        OnNcActivate(window, wParam);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Alt+F4 goes to DefWindowProc, which turns it into a close; the game's input does not see
        // this key press.
        if (message == WM_SYSKEYDOWN && wParam == VK_F4)
            break;
        OnKeyDown(wParam, lParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyUp(wParam, lParam);
        return 0;
    case WM_CHAR:
        IO_OnChar(uint32_t(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // Alt+Enter arrives as a key-menu command with Enter's code in lParam. The mask drops the
        // low four bits, which the system uses itself. The command is consumed even when the
        // option is off.
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == VK_RETURN) {
            if (Option_Is(OPTION_ALT_ENTER_FULLSCREEN))
                Window_SetFullscreen(!Window_GetFullscreen());
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        IO_OnMouseMove(LParamX(lParam), LParamY(lParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        OnButtonDown(window, ButtonOf(message, wParam), lParam);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    // Releases over the frame count too: a button pressed in the client area may come up there,
    // and the capture would otherwise stay.
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCXBUTTONUP:
        OnButtonUp(window, ButtonOf(message, wParam), lParam);
        break;
    case WM_MOUSEWHEEL:
        return OnWheel(wParam);
    case WM_SIZING:
        // Set by an actual resize, so the end of a plain move finds it clear and starts no display
        // reset.
        g_Window.inSizing = true;
        return 0;
    case WM_DEVICECHANGE:
        OnDeviceChange();
        break;
    case WM_EXITSIZEMOVE:
        if (!g_Window.inSizing)
            break;
        OnExitSizeMove(window);
        return 0;
    case WM_IME_NOTIFY:
        // Opening the input method's candidate list asks to leave fullscreen; when already
        // windowed, the call changes nothing.
        if (wParam == IMN_OPENCANDIDATE)
            Window_SetFullscreen(false);
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
