// How far the local game runs ahead of one peer over the last 40 frames sent,
// and how many frames it should wait for the two to drift back together.
#pragma once

#include <cstdint>

#include "multiplayer/lib/GameInput.h"

constexpr int32_t TIMESYNC_FRAME_WINDOW_SIZE = 40;
constexpr int32_t TIMESYNC_SAMPLE_FRAME_COUNT = 10;
constexpr int32_t TIMESYNC_MAX_WAIT = 9;

class TimeSync {
public:
    // The input sent and the frame advantage at that moment; a positive
    // advantage means the local game is ahead.
    void RecordFrame(const GameInput& input, int32_t advantage);
    // 0 to 9 frames; drifts of less than 3 frames are not corrected. With
    // require_idle_input, nothing unless the last ten inputs were equal.
    int32_t RecommendedWait(bool require_idle_input) const;

private:
    int32_t _local[TIMESYNC_FRAME_WINDOW_SIZE] = {};
    GameInput _last_inputs[TIMESYNC_SAMPLE_FRAME_COUNT] = {};
};
