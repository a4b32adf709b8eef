/*
 * Starts, polls and stops SDL2's game-controller subsystem and decides which devices count as
 * XInput-class. The started flag gates the polling: updates and change checks do nothing before a
 * successful start. Input_Update refreshes the device values and then lets the XInput slots
 * follow, while Input_TakeDeviceChanges drains the queued device events on its own.
 */
#include "host/input/Input.h"
#include "host/input/sdl/SdlDevices.h"
#include "host/sdl/SdlLock.h"

namespace host {

namespace {

bool g_started = false;

// The three XInput-class products by vendor and product id.
constexpr struct {
    uint16_t vendor;
    uint16_t product;
} kXInputProducts[] = {{0x28DE, 0x11FF}, {0x045E, 0x02A1}, {0x045E, 0x028E}};

// Values are read by polling; their events would only fill the queue.
constexpr Uint32 kValueEvents[] = {
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,
    SDL_CONTROLLERBUTTONDOWN,
    SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN,
    SDL_CONTROLLERTOUCHPADMOTION,
    SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE,
};

}  // namespace

// Checks the product ids first, so a listed product counts even when SDL2 gives it another type.
// The raw pads list exactly the devices this rejects, so no device shows up as both.
bool SdlInput_IsXInputClass(int deviceIndex)
{
    const Uint16 vendor = SDL_JoystickGetDeviceVendor(deviceIndex);
    const Uint16 product = SDL_JoystickGetDeviceProduct(deviceIndex);
    for (const auto& known : kXInputProducts) {
        if (known.vendor == vendor && known.product == product)
            return true;
    }
    const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(deviceIndex);
    return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

// Device indices shift as devices come and go, while an instance id stays with one attachment. The
// index is therefore looked up anew and is good only until the devices change.
int SdlInput_DeviceIndexOf(SDL_JoystickID id)
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    }
    return -1;
}

bool SdlInput_IsDeviceEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
        return true;
    default:
        return false;
    }
}

bool Input_Start()
{
    // SDL2 counts the starts of a subsystem; returning here keeps one start for the one stop in
    // Input_Stop.
    if (g_started)
        return true;
    std::lock_guard<std::mutex> sdl(Sdl_Lock());
    // The runner handles its own signals; SDL2's would turn SIGINT and SIGTERM into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Raw pads are read while another window has the focus too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    for (Uint32 type : kValueEvents)
        SDL_EventState(type, SDL_IGNORE);
    g_started = true;
    // Pads already attached get their slots now, without waiting for the first Input_Update.
    SdlXInput_Refresh();
    return true;
}

bool Input_IsStarted()
{
    return g_started;
}

void Input_Stop()
{
    if (!g_started)
        return;
    // The devices are closed while the subsystem that owns them still runs.
    SdlXInput_CloseAll();
    SdlRawPads_CloseAll();
    SdlJoysticks_CloseAll();
    std::lock_guard<std::mutex> sdl(Sdl_Lock());
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
}

void Input_Update()
{
    if (!g_started)
        return;
    SDL_JoystickUpdate();
    SdlXInput_Refresh();
}

bool Input_TakeDeviceChanges()
{
    if (!g_started)
        return false;
    SDL_JoystickUpdate();
    SDL_Event events[16];
    bool changed = false;
    for (;;) {
        // Both reads share one buffer because only the counts matter. The loop runs until both
        // ranges are empty, so forty queued events give a single true.
        const int taken = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
        const int more = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED,
                                        SDL_CONTROLLERDEVICEREMAPPED);
        if (taken <= 0 && more <= 0)
            return changed;
        changed = true;
    }
}

std::string Input_ControllerMappings()
{
    // The mappings belong to the game-controller subsystem: up while they are read.
    std::lock_guard<std::mutex> sdl(Sdl_Lock());
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // As starts are counted, this one and the stop below leave a running session up, and the
    // mappings can be read before Input_Start too.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return {};
    std::string text;
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* mapping = SDL_GameControllerMappingForIndex(i);
        if (!mapping)
            continue;
        text += mapping;
        text += '\n';
        // The mapping is a copy SDL2 allocated for the caller.
        SDL_free(mapping);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return text;
}

}  // namespace host
