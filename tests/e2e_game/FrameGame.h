// The frame test game's side shared with the tests: the rows of its table of
// event functions (an event's code index in the data file picks one) and the
// step counts at which its events act. Every row prints one line.
#pragma once

#include <cstdint>

enum FrameGameRow : int32_t {
    // "create <id>"; alarm 0 is set to kFrameAlarmPeriod.
    FRAME_ROW_CREATE,
    // As FRAME_ROW_CREATE, and the instance itself is made persistent.
    FRAME_ROW_CREATE_PERSISTENT,
    // "alarm <id>"; alarm 0 is set to kFrameAlarmPeriod again.
    FRAME_ROW_ALARM,
    // "begin_step <id>", "step <id>", "end_step <id>".
    FRAME_ROW_BEGIN_STEP,
    FRAME_ROW_STEP,
    FRAME_ROW_END_STEP,
    // "step <id>"; on its kFrameSwitchSteps-th step the game goes to room 1.
    FRAME_ROW_STEP_GOTO_ROOM1,
    // "step <id>"; on its kFrameEndSteps-th step the game ends.
    FRAME_ROW_STEP_END_GAME,
    // "step <id>"; on its kFrameSwitchSteps-th step the game restarts the
    // first time, and ends the second time.
    FRAME_ROW_STEP_RESTART_ONCE,
    // "<event> <id> <room caption> <layer name>#<layer id>@<layer depth>";
    // "-" for a missing room or layer name.
    FRAME_ROW_GAME_START,
    FRAME_ROW_ROOM_START,
    FRAME_ROW_ROOM_END,
    FRAME_ROW_GAME_END,
    // "step <id>"; on its kFrameEndSteps-th step it calls LXL_game_end without arguments.
    FRAME_ROW_STEP_LXL_GAME_END,
    // Game-end code (LXEN): "end_code".
    FRAME_ROW_END_CODE,
    FRAME_ROW_COUNT
};

constexpr int32_t kFrameAlarmPeriod = 3;
constexpr int32_t kFrameSwitchSteps = 4;
constexpr int32_t kFrameEndSteps = 10;
