// The room the runner moves to at the end of the frame, or what it does
// instead of moving.
#pragma once

#include <cstdint>

constexpr int32_t PENDING_ROOM_NONE = -1;
constexpr int32_t PENDING_ROOM_END = -100;
constexpr int32_t PENDING_ROOM_RESTART = -200;
constexpr int32_t PENDING_ROOM_LOAD = -300;
constexpr int32_t PENDING_ROOM_ABORT = -400;

// A room index, or one of the codes above.
extern int32_t g_PendingRoom;
