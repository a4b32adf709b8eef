/*
 * Keeps the last 40 frame advantages and the last 10 inputs in rings indexed by frame number, and
 * turns the mean advantage into a number of frames to wait.
 */
#include "multiplayer/lib/network/TimeSync.h"

#include <algorithm>
#include <cmath>

#include "multiplayer/lib/Rollback_Log.h"

void TimeSync::RecordFrame(const GameInput& input, int32_t advantage)
{
    // Frame 43 overwrites slot 3 of both rings. The frame must not be negative, since its
    // remainder is the index.
    _last_inputs[input.frame % TIMESYNC_SAMPLE_FRAME_COUNT] = input;
    _local[input.frame % TIMESYNC_FRAME_WINDOW_SIZE] = advantage;
}

int32_t TimeSync::RecommendedWait(bool require_idle_input) const
{
    // A 32-bit sum that wraps as the machine's does.
    uint32_t sum = 0;
    for (int32_t advantage : _local)
        sum += uint32_t(advantage);
    // The divisor is fixed, so slots not yet filled count as zero. A sum of 100 gives 2.5, rounded
    // to 3 and returned; 99 gives 2.475, rounded to 2, and no wait.
    const float average = float(int32_t(sum)) / float(TIMESYNC_FRAME_WINDOW_SIZE);
    const int32_t wait = int32_t(std::lround(average));
    if (wait < 3)
        return 0;
    if (require_idle_input) {
        for (int32_t i = 1; i < TIMESYNC_SAMPLE_FRAME_COUNT; ++i) {
            if (!_last_inputs[i].Equals(_last_inputs[0], true)) {
                Rollback_Log("iteration %d:  rejecting due to input stuff at position %d...!!!\n", wait, i);
                return 0;
            }
        }
    }
    return std::min(wait, TIMESYNC_MAX_WAIT);
}
