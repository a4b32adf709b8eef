// The input test game: one object whose step event types and clicks into
// its own window on a fixed schedule (unless LX_INPUT_GAME_IDLE is set),
// moves its instance by what the frame's input state says, and prints one
// line per frame with that state and the instance's position.
#pragma once

#include <cstdint>

enum InputGameRow : int32_t { INPUT_ROW_STEP, INPUT_ROW_COUNT };

// The game ends in the step of this frame.
constexpr int32_t kInputGameFrames = 12;
