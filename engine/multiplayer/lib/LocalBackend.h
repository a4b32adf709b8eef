// What the two back ends that run every player on this machine share: the
// start check, the start request, the preferences and the chat, all answered
// by session events sent straight to the listener.
#pragma once

#include <cstdint>

#include "multiplayer/lib/Backend.h"

class SessionListener;

class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manualStart, bool usePreferences)
        : _listener(listener), _manual_start(manualStart), _use_preferences(usePreferences)
    { }

    // Sends the running event once the start may happen.
    int32_t Poll() override;
    int32_t StartGame() override;
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t size) override;
    int32_t Chat(const char* text, int32_t target) override;

    bool IsRunning() const { return _running; }

protected:
    // The preferences event for the player, once preferences are allowed.
    int32_t SendPreferences(int32_t player, const uint8_t* bytes, int32_t size);

    SessionListener* _listener;
    bool _running = false;

private:
    bool _manual_start;
    bool _use_preferences;
    bool _preferences_set = false;
    bool _start_requested = false;
};
