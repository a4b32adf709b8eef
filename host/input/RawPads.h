// Controllers that are not XInput-class, as raw devices: buttons, axes and
// hats in the order the system numbers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The most of each kind a raw pad reports.
inline constexpr int32_t RAWPAD_MAX_BUTTONS = 128;
inline constexpr int32_t RAWPAD_MAX_AXES = 8;
inline constexpr int32_t RAWPAD_MAX_HATS = 4;

// Poll results: the device answered, or it is gone.
inline constexpr uint32_t RAWPAD_OK = 0;
inline constexpr uint32_t RAWPAD_INPUTLOST = 0x8007001Eu;

struct RawPadInfo {
    uint8_t instanceGuid[16];  // this attachment
    // The product: SDL2's 16 bytes with the name checksum cleared, as
    // mapping lines write them.
    uint8_t productGuid[16];
    std::string instanceName;
    std::string productName;
};

// Values of one poll: buttons 0 or 1, axes -1 .. 1, hats as masks (1 up,
// 2 right, 4 down, 8 left).
struct RawPadState {
    uint8_t buttons[RAWPAD_MAX_BUTTONS];
    float axes[RAWPAD_MAX_AXES];
    int32_t hats[RAWPAD_MAX_HATS];
};

struct RawPad;

// The attached raw pads in the system's order.
std::vector<RawPadInfo> RawPad_Enumerate();
// Null when the device is no longer attached.
RawPad* RawPad_Open(const uint8_t instanceGuid[16]);
void RawPad_Close(RawPad* pad);
void RawPad_GetCounts(const RawPad* pad, int32_t* buttons, int32_t* axes, int32_t* hats);
// RAWPAD_OK with the state filled, else RAWPAD_INPUTLOST.
uint32_t RawPad_Poll(RawPad* pad, RawPadState* state);

}  // namespace host
