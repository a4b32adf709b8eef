/*
 * Defines the shared input state, which starts zeroed except for the key map, where each code maps
 * to itself, and the copy-back flag, which makes the first frame overwrite the message side.
 */
#include "Files/Input/IO_State.h"

namespace {

constexpr std::array<int32_t, IO_KEY_COUNT> IO_IdentityKeyMap()
{
    std::array<int32_t, IO_KEY_COUNT> map{};
    for (int32_t i = 0; i < IO_KEY_COUNT; ++i)
        map[i] = i;
    return map;
}

}  // namespace

IOFrameInput g_IOFrame;
IOMessageInput g_IOMessage;
int32_t g_IOKeyboardStringLength = 0;
std::array<int32_t, IO_KEY_COUNT> g_IOKeyMap = IO_IdentityKeyMap();
IOTouchPoint g_IOTouchMessage[IO_TOUCH_POINTS];
IOTouchPoint g_IOTouchFrame[IO_TOUCH_POINTS];
IOTouchPoint g_IOTouchPressed;
IOClickPlace g_IOClickPlace;
bool g_IOCopyBack = true;
