#include "host/window/sdl/SdlDirectKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "host/window/Messages.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace host {

namespace {

SDL_Window* g_DirectWindow = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11)

// Set once the display's connection broke during a read; it is not asked again.
bool g_DisplayLost = false;

struct KeysymKey {
    KeySym keysym;
    uint8_t vk;
};

// Keys by their unshifted symbol; letters, digits, function and number-pad
// digit keys are ranges and handled apart.
constexpr KeysymKey kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Select, VK_SELECT},
    {XK_Execute, VK_EXECUTE},
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Up, VK_UP},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_End, VK_END},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL},
    {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU},
    {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_less, VK_OEM_102},
};

// 0 for a symbol the engine has no code for.
uint8_t VirtualKeyOf(KeySym keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return uint8_t('A' + (keysym - XK_a));
    if (keysym >= XK_0 && keysym <= XK_9)
        return uint8_t('0' + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return uint8_t(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return uint8_t(VK_NUMPAD0 + (keysym - XK_KP_0));
    for (const KeysymKey& key : kKeys) {
        if (key.keysym == keysym)
            return key.vk;
    }
    return 0;
}

bool NumLockOn(Display* display)
{
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.locked_mods & XkbKeysymToModifiers(display, XK_Num_Lock)) != 0;
}

// With Num Lock on, the number pad's keys give their digits, as the second
// level of their symbols says; Num Lock is asked of the server only then.
KeySym SymbolOf(Display* display, KeyCode code, int* numLock)
{
    const KeySym first = XkbKeycodeToKeysym(display, code, 0, 0);
    if (!IsKeypadKey(first))
        return first;
    if (*numLock < 0)
        *numLock = NumLockOn(display) ? 1 : 0;
    const KeySym second = *numLock ? XkbKeycodeToKeysym(display, code, 0, 1) : NoSymbol;
    return IsKeypadKey(second) ? second : first;
}

// The window's X11 display and window; false elsewhere, and once the display was lost.
bool X11Of(SDL_Window* window, Display** display, ::Window* xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (g_DisplayLost || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xWindow = info.info.x11.window;
    return true;
}

Display* X11Display()
{
    Display* display = nullptr;
    ::Window window = 0;
    return X11Of(g_DirectWindow, &display, &window) ? display : nullptr;
}

// The keycode of the key the keyboard's layout names RALT; 0 when none is.
KeyCode RightAltKeycode(Display* display)
{
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!keyboard)
        return 0;
    KeyCode found = 0;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && !found; ++code) {
            if (strncmp(keyboard->names->keys[code].name, "RALT", XkbKeyNameLength) == 0)
                found = KeyCode(code);
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

// X11's buttons 8 and 9 are the extra buttons.
unsigned int X11Button(int sdlButton)
{
    return sdlButton <= 3 ? unsigned(sdlButton) : unsigned(sdlButton + 4);
}

void ReadKeyboard(Display* display, bool down[256])
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    if (g_DisplayLost)
        return;
    int numLock = -1;
    for (int code = 8; code < 256; ++code) {
        if (!(uint8_t(keys[code / 8]) & (1u << (code % 8))))
            continue;
        const uint8_t vk = VirtualKeyOf(SymbolOf(display, KeyCode(code), &numLock));
        if (vk)
            down[vk] = true;
    }
    down[VK_SHIFT] = down[VK_SHIFT] || down[VK_LSHIFT] || down[VK_RSHIFT];
    down[VK_CONTROL] = down[VK_CONTROL] || down[VK_LCONTROL] || down[VK_RCONTROL];
    down[VK_MENU] = down[VK_MENU] || down[VK_LMENU] || down[VK_RMENU];
}

// The core pointer's mask has the three main buttons; the extra buttons are
// known from the window's messages only. Asked directly: SDL2 answers its
// global mouse state from events it has not pumped yet.
void ReadMouse(Display* display, bool down[256])
{
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    // The mask is good even when the pointer is on another screen.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    down[VK_LBUTTON] = down[VK_LBUTTON] || (mask & Button1Mask);
    down[VK_MBUTTON] = down[VK_MBUTTON] || (mask & Button2Mask);
    down[VK_RBUTTON] = down[VK_RBUTTON] || (mask & Button3Mask);
}

// Xlib's own answer to a broken connection is to end the process. Within a
// read the break is noted instead: the read ends, and the window is told to
// close as if its user had closed it, so that the game ends in its own way.
int NoteBrokenConnection(Display* display)
{
    fprintf(stderr, "The connection to the X display %s broke\n", DisplayString(display));
    return 0;
}

void NoteLostDisplay(Display*, void*)
{
    g_DisplayLost = true;
}

void CloseWindowOfLostDisplay()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(g_DirectWindow);
    SDL_PushEvent(&event);
}

// The display's answer in read, or false when the connection broke.
bool AskDisplay(Display* display, bool read[256], bool buttons)
{
    const XIOErrorHandler previous = XSetIOErrorHandler(NoteBrokenConnection);
    XSetIOErrorExitHandler(display, NoteLostDisplay, nullptr);
    ReadKeyboard(display, read);
    if (buttons && !g_DisplayLost)
        ReadMouse(display, read);
    // Xlib's default back: after a break the display answers nothing more.
    XSetIOErrorExitHandler(display, nullptr, nullptr);
    XSetIOErrorHandler(previous);
    if (!g_DisplayLost)
        return true;
    CloseWindowOfLostDisplay();
    return false;
}

#endif

}  // namespace

void SdlDirectKeys_Attach(SDL_Window* window)
{
    g_DirectWindow = window;
#if defined(SDL_VIDEO_DRIVER_X11)
    g_DisplayLost = false;
#endif
}

void SdlDirectKeys_Detach(SDL_Window* window)
{
    if (g_DirectWindow == window)
        g_DirectWindow = nullptr;
}

bool SdlDirectKeys_Read(bool down[256], bool buttons)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display();
    if (!display)
        return false;
    bool read[256] = {};
    if (!AskDisplay(display, read, buttons))
        return false;
    for (int vk = 0; vk < 256; ++vk)
        down[vk] = down[vk] || read[vk];
    return true;
#else
    (void)down;
    (void)buttons;
    return false;
#endif
}

bool SdlDirectKeys_RightAltIsAltGr()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display();
    if (!display)
        return false;
    const KeyCode code = RightAltKeycode(display);
    XkbStateRec state;
    if (code == 0 || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    const KeySym symbol = XkbKeycodeToKeysym(display, code, state.group, 0);
    return symbol == XK_ISO_Level3_Shift || symbol == XK_Mode_switch;
#else
    return false;
#endif
}

void SdlDirectKeys_SetLock(uint8_t vk, bool on)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = X11Display();
    if (!display || (vk != VK_NUMLOCK && vk != VK_CAPITAL))
        return;
    const unsigned int mask = XkbKeysymToModifiers(display, vk == VK_NUMLOCK ? XK_Num_Lock : XK_Caps_Lock);
    if (mask == 0)
        return;
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
    XFlush(display);
#else
    (void)vk;
    (void)on;
#endif
}

bool SdlDirectKeys_ReleaseButtons(SDL_Window* window, uint32_t buttons)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window xWindow = 0;
    if (!X11Of(window, &display, &xWindow))
        return false;
    bool sent = true;
    for (int button = 1; button <= 5; ++button) {
        if (!(buttons & SDL_BUTTON(button)))
            continue;
        XEvent event{};
        event.xbutton.type = ButtonRelease;
        event.xbutton.display = display;
        event.xbutton.window = xWindow;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.button = X11Button(button);
        event.xbutton.same_screen = True;
        sent = XSendEvent(display, xWindow, False, ButtonReleaseMask, &event) != 0 && sent;
    }
    XFlush(display);
    return sent;
#else
    (void)window;
    (void)buttons;
    return false;
#endif
}

}  // namespace host
