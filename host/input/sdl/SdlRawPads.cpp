/*
 * Lists, opens and polls the controllers that are not XInput-class. The listing gives each
 * attachment a GUID made from its SDL2 instance id; opening turns that back into the id and then
 * into the current device index. Open pads are kept in one process-wide list, so that
 * SdlRawPads_CloseAll can free those still open, after which their pointers are invalid.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/input/Input.h"
#include "host/input/RawPads.h"
#include "host/input/sdl/SdlDevices.h"

namespace host {

// An open handle with its counts capped at the RAWPAD_MAX_ limits, so a poll cannot run past the
// arrays of RawPadState.
struct RawPad {
    SDL_Joystick* joystick;
    int32_t buttons;
    int32_t axes;
    int32_t hats;
};

namespace {

std::vector<RawPad*> g_openRawPads;

// The instance id in the first four bytes, the rest zero.
void InstanceGuid(SDL_JoystickID id, uint8_t guid[16])
{
    memset(guid, 0, 16);
    memcpy(guid, &id, sizeof id);
}

// Reverses InstanceGuid; the last twelve bytes are ignored.
SDL_JoystickID InstanceOf(const uint8_t guid[16])
{
    SDL_JoystickID id;
    memcpy(&id, guid, sizeof id);
    return id;
}

RawPadInfo InfoOf(int deviceIndex)
{
    RawPadInfo info{};
    InstanceGuid(SDL_JoystickGetDeviceInstanceID(deviceIndex), info.instanceGuid);
    const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(deviceIndex);
    memcpy(info.productGuid, product.data, 16);
    info.productGuid[2] = 0;
    info.productGuid[3] = 0;
    const char* name = SDL_JoystickNameForIndex(deviceIndex);
    // SDL2 may have no name for a device, and a std::string cannot be made from null.
    info.instanceName = name ? name : "";
    info.productName = info.instanceName;
    return info;
}

}  // namespace

void SdlRawPads_CloseAll()
{
    for (RawPad* pad : g_openRawPads) {
        SDL_JoystickClose(pad->joystick);
        delete pad;
    }
    g_openRawPads.clear();
}

std::vector<RawPadInfo> RawPad_Enumerate()
{
    std::vector<RawPadInfo> pads;
    if (!Input_IsStarted())
        return pads;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SdlInput_IsXInputClass(i))
            pads.push_back(InfoOf(i));
    }
    return pads;
}

RawPad* RawPad_Open(const uint8_t instanceGuid[16])
{
    if (!Input_IsStarted())
        return nullptr;
    const int index = SdlInput_DeviceIndexOf(InstanceOf(instanceGuid));
    // A device that has gone gives index -1 and ends in null, just like a failed open.
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick)
        return nullptr;
    auto* pad = new RawPad{joystick, std::min(SDL_JoystickNumButtons(joystick), RAWPAD_MAX_BUTTONS),
                           std::min(SDL_JoystickNumAxes(joystick), RAWPAD_MAX_AXES),
                           std::min(SDL_JoystickNumHats(joystick), RAWPAD_MAX_HATS)};
    g_openRawPads.push_back(pad);
    return pad;
}

void RawPad_Close(RawPad* pad)
{
    // A pointer that is not in the list, such as null or a pad already closed, is ignored without
    // being dereferenced.
    const auto found = std::find(g_openRawPads.begin(), g_openRawPads.end(), pad);
    if (found == g_openRawPads.end())
        return;
    g_openRawPads.erase(found);
    SDL_JoystickClose(pad->joystick);
    delete pad;
}

void RawPad_GetCounts(const RawPad* pad, int32_t* buttons, int32_t* axes, int32_t* hats)
{
    *buttons = pad->buttons;
    *axes = pad->axes;
    *hats = pad->hats;
}

uint32_t RawPad_Poll(RawPad* pad, RawPadState* state)
{
    // Tested before the state is touched, so a lost device leaves the caller's old values in
    // place.
    if (!SDL_JoystickGetAttached(pad->joystick))
        return RAWPAD_INPUTLOST;
    // Entries beyond the pad's own counts read as zero.
    memset(state, 0, sizeof *state);
    for (int32_t i = 0; i < pad->buttons; ++i)
        state->buttons[i] = SDL_JoystickGetButton(pad->joystick, i) ? 1 : 0;
    // Dividing by 32767 makes the positive end exactly 1; -32768 gives slightly less than -1,
    // which the clamp brings back.
    for (int32_t i = 0; i < pad->axes; ++i)
        state->axes[i] = std::clamp(float(SDL_JoystickGetAxis(pad->joystick, i)) / 32767.0f, -1.0f, 1.0f);
    // SDL2's hat bits are the masks the pads use.
    for (int32_t i = 0; i < pad->hats; ++i)
        state->hats[i] = SDL_JoystickGetHat(pad->joystick, i);
    return RAWPAD_OK;
}

}  // namespace host
