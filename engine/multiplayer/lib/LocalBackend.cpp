/*
 * Runs the local session's start, preferences and chat by building zeroed events and handing them
 * to the listener before the call returns. Poll announces the running state once, and waits for
 * StartGame first if the session starts by hand or uses preferences. With preferences on,
 * StartGame is itself refused until SendPreferences has succeeded.
 */
#include "multiplayer/lib/LocalBackend.h"

#include <cstring>

#include "multiplayer/lib/SessionListener.h"

int32_t LocalBackend::Poll()
{
    if (_running)
        return BACKEND_OK;
    if ((_manual_start || _use_preferences) && !_start_requested)
        return BACKEND_OK;
    SessionEvent event = {};
    event.code = SESSION_EVENT_RUNNING;
    // _running is still false while the listener handles this event, so preferences sent from
    // inside it are accepted.
    _listener->OnEvent(event);
    _running = true;
    return BACKEND_OK;
}

int32_t LocalBackend::StartGame()
{
    if (_use_preferences && !_preferences_set)
        return BACKEND_NOT_ALLOWED;
    _start_requested = true;
    return BACKEND_OK;
}

int32_t LocalBackend::SetLocalPrefs(const uint8_t* bytes, int32_t size)
{
    return SendPreferences(0, bytes, size);
}

int32_t LocalBackend::SendPreferences(int32_t player, const uint8_t* bytes, int32_t size)
{
    if (!_use_preferences || _running)
        return BACKEND_NOT_ALLOWED;
    if (size > BACKEND_MAX_PREFERENCES)
        return BACKEND_PREFERENCES_TOO_LONG;
    SessionEvent event = {};
    event.code = SESSION_EVENT_PREFERENCES;
    event.u.preferences.player = player;
    // A negative size is sent as 0, and bytes is not read then.
    event.u.preferences.size = size > 0 ? size : 0;
    if (size > 0)
        memcpy(event.u.preferences.bytes, bytes, size_t(size));
    _listener->OnEvent(event);
    _preferences_set = true;
    return BACKEND_OK;
}

int32_t LocalBackend::Chat(const char* text, int32_t target)
{
    SessionEvent event = {};
    event.code = SESSION_EVENT_CHAT;
    event.u.chat.from = 0;
    event.u.chat.to = target;
    // At most 127 characters are copied, so the last byte stays zero and ends the text.
    if (text)
        strncpy(event.u.chat.text, text, sizeof(event.u.chat.text) - 1);
    _listener->OnEvent(event);
    return BACKEND_OK;
}
