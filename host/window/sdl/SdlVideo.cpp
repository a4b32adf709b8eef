#include "host/window/sdl/SdlVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/sdl/SdlLock.h"

namespace host {

namespace {

int g_Users = 0;
std::string g_Error;
SDL_Cursor* g_Cursors[int(SystemCursor::Count)];

// SDL2 has no up-arrow or help cursor: they show as the arrow.
SDL_SystemCursor SdlSystemCursor(SystemCursor cursor)
{
    switch (cursor) {
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

void FreeCursors()
{
    for (SDL_Cursor*& cursor : g_Cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

}  // namespace

// Without a display server SDL2 could pick a console driver; the offscreen
// window serves that case. An explicit SDL_VIDEODRIVER is the user's choice.
bool SdlVideo_DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
// SDL2's video start loads libdbus, whose process-wide blocks are freed only by
// dbus_shutdown, which a library must not call. Not ours to fix; the only
// leak suppression of the program, so it lives beside its cause.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif

bool SdlVideo_Acquire()
{
    if (g_Users == 0) {
        if (!SdlVideo_DisplayNamed())
            return false;
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        // The runner's own crash handler owns the signals; closing the window
        // is the window procedure's business, not a quit of the whole program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // As on Windows, the click that activates the window is a click in it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            SdlVideo_SetError(SDL_GetError());
            return false;
        }
    }
    ++g_Users;
    return true;
}

const char* SdlVideo_Error()
{
    return g_Error.c_str();
}

void SdlVideo_SetError(const char* text)
{
    g_Error = text;
}

void SdlVideo_Release()
{
    if (g_Users == 0 || --g_Users > 0)
        return;
    FreeCursors();
    std::lock_guard<std::mutex> sdl(Sdl_Lock());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Cursor* SdlVideo_Cursor(SystemCursor cursor)
{
    const int index = int(cursor);
    if (cursor == SystemCursor::None || index < 0 || index >= int(SystemCursor::Count))
        return nullptr;
    if (!g_Cursors[index])
        g_Cursors[index] = SDL_CreateSystemCursor(SdlSystemCursor(cursor));
    return g_Cursors[index];
}

}  // namespace host
