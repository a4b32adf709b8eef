/*
 * Stores one player's inputs in a ring of slots by frame number, each shifted by the frame delay,
 * and guesses inputs that have not come yet. PushInput fills slots and checks them against the
 * running prediction; InputForFrame hands out stored inputs or the prediction. The first wrong
 * guess stays in _first_incorrect_frame, and ClearPrediction must remove it before InputForFrame
 * is called again. A generation's number is also the first frame it covers, and StartGeneration
 * prepares the slots from there on.
 */
#include "multiplayer/lib/InputQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Log.h"

namespace {

constexpr int32_t kMaxFrameDelay = 20;
constexpr int32_t kNegativeFrameDelay = 5;
constexpr int32_t kEaseStep = 5;
constexpr int32_t kEaseDeadZone = 2;
constexpr size_t kDescriptionSize = 1024;

// Frame mod 128, also for the frame before frame 0.
static_assert((INPUT_QUEUE_LENGTH & (INPUT_QUEUE_LENGTH - 1)) == 0, "a power of two");
int32_t Slot(int32_t frame)
{
    // Frame -1 gives slot 127, where a remainder would give -1. Frames 5 and 133 share slot 5, so
    // a reader must compare the slot's frame as well.
    return frame & (INPUT_QUEUE_LENGTH - 1);
}

int32_t ClampFrameDelay(int32_t delay)
{
    if (delay < 0)
        return kNegativeFrameDelay;
    return delay == 0 ? 1 : std::min(delay, kMaxFrameDelay);
}

}  // namespace

void InputQueue::Configure(int32_t id, int32_t input_size)
{
    _id = id;
    _last_user_added_frame = -1;
    _last_user_added_frame_generation = -1;
    _last_added_frame = -1;
    _last_added_frame_generation = -1;
    _first_incorrect_frame = GameInput::NullFrame;
    _last_frame_requested = -1;
    _frame_delay = 0;
    _prediction.Reset(nullptr, input_size);
    for (GameInput& slot : _inputs)
        slot.Reset(nullptr, input_size);
}

// Returns what was stored, padding included, and nothing when the input is dropped. With
// generation 40 and delay 3, input 40 goes to frame 43 after blanks at 40, 41 and 42. If the delay
// then falls to 1, input 41 aims at frame 42, before the expected 44, and is dropped.
std::vector<GameInput> InputQueue::PushInput(GameInput input)
{
    Rollback_Log("adding input frame number (%d, %d) to queue.\n", input.generation, input.frame);
    ROLLBACK_ASSERT(input.frame <= _last_user_added_frame + 1);
    _last_user_added_frame = input.frame;
    _last_user_added_frame_generation = input.generation;

    Rollback_Log("Prepare queue for frame (%d, %d).\n", input.generation, input.frame);
    const bool is_new_generation = input.generation != _last_added_frame_generation;
    const int32_t next = is_new_generation ? input.generation : _last_added_frame + 1;
    const int32_t frame = input.frame + _frame_delay;
    std::vector<GameInput> stored;
    if (frame < next) {
        Rollback_Log("Dropping input frame %d (expected next frame to be %d).\n", frame, next);
        return stored;
    }
    for (int32_t padding = next; padding < frame; ++padding) {
        Rollback_Log("Adding padding frame (%d, %d), is_new_generation: %d.\n", input.generation, padding,
                     int32_t(is_new_generation));
        // Within a generation a gap, as after a raised delay, repeats the input before it; a new
        // generation starts blank, since the slot before belongs to an older one.
        GameInput blank = is_new_generation ? GameInput{} : _inputs[Slot(padding - 1)];
        if (is_new_generation)
            blank.Reset(nullptr, input.size);
        blank.generation = input.generation;
        AddDelayedInputToQueue(blank, padding);
        stored.push_back(_inputs[Slot(padding)]);
    }
    const int32_t last_index = Slot(frame - 1);
    ROLLBACK_ASSERT(frame == 0 || frame == _inputs[last_index].frame + 1);
    AddDelayedInputToQueue(input, frame);
    stored.push_back(_inputs[Slot(frame)]);
    return stored;
}

// Tests beforehand what PushInput and AddDelayedInputToQueue assert, so that an unfit input can be
// refused without tripping them.
bool InputQueue::CanTake(const GameInput& input) const
{
    if (input.size != _prediction.size || input.frame < 0 || input.frame > _last_user_added_frame + 1)
        return false;
    const bool is_new_generation = input.generation != _last_added_frame_generation;
    if (is_new_generation && input.frame != input.generation)
        return false;
    const int32_t next = is_new_generation ? input.generation : _last_added_frame + 1;
    // Too late: PushInput drops it.
    if (input.frame + _frame_delay < next)
        return true;
    if (next > 0 && _inputs[Slot(next - 1)].frame != next - 1)
        return false;
    // Checking the first frame to be stored is enough: each one that reaches the prediction's
    // frame ends the prediction or moves that frame on by one.
    return _prediction.IsNull() || _prediction.generation != input.generation || next <= _prediction.frame;
}

void InputQueue::AddDelayedInputToQueue(const GameInput& input, int32_t frame_number)
{
    Rollback_Log("adding delayed input frame number (%d, %d) to queue.\n", input.generation, frame_number);
    ROLLBACK_ASSERT(input.size == _prediction.size);
    ROLLBACK_ASSERT(input.generation != _last_added_frame_generation || frame_number == _last_added_frame + 1);
    const int32_t index_last_frame = Slot(frame_number - 1);
    ROLLBACK_ASSERT(frame_number == 0 || _inputs[index_last_frame].generation != input.generation ||
                    _inputs[index_last_frame].frame == frame_number - 1);

    GameInput& slot = _inputs[Slot(frame_number)];
    slot = input;
    slot.frame = frame_number;
    _last_added_frame = frame_number;
    _last_added_frame_generation = input.generation;

    if (_prediction.IsNull() || input.generation != _prediction.generation)
        return;
    ROLLBACK_ASSERT(frame_number <= _prediction.frame);
    // Only sizes and bits are compared, because the prediction keeps its own frame number. Just
    // the first mismatch is kept, being the earliest frame to correct.
    if (_first_incorrect_frame == GameInput::NullFrame && !_prediction.Equals(slot, true)) {
        Rollback_Log("frame %d does not match prediction.  marking error.\n", frame_number);
        _first_incorrect_frame = frame_number;
    }
    // A prediction made at frame 10 and last asked for 12 moves to 11 and then 12 as inputs 10 and
    // 11 match; when 12 matches too, the prediction ends.
    if (_prediction.frame == _last_frame_requested && _first_incorrect_frame == GameInput::NullFrame) {
        Rollback_Log("prediction is correct!  dumping out of prediction mode.\n");
        _prediction.frame = GameInput::NullFrame;
    } else if (frame_number == _prediction.frame) {
        ++_prediction.frame;
    }
}

bool InputQueue::InputForFrame(int32_t generation, int32_t requested_frame, GameInput* input)
{
    Rollback_Log("requesting input frame (%d, %d).\n", generation, requested_frame);
    ROLLBACK_ASSERT(_first_incorrect_frame == GameInput::NullFrame);
    _last_frame_requested = requested_frame;

    if (_prediction.IsNull()) {
        const GameInput& slot = _inputs[Slot(requested_frame)];
        // The generation must match too, as the slot may still hold the same frame from an older
        // one.
        if (slot.generation == generation && slot.frame == requested_frame) {
            Rollback_Log("returning confirmed frame number (%d, %d).\n", slot.generation, slot.frame);
            *input = slot;
            return true;
        }
        if (generation == _last_added_frame_generation) {
            const int32_t index = Slot(_last_added_frame);
            Rollback_Log("basing new prediction frame from previously added frame (index: %d, frame: (%d, %d)).\n",
                         index, _inputs[index].generation, _inputs[index].frame);
            _prediction = _inputs[index];
        } else {
            Rollback_Log("basing new prediction frame from nothing, since we have no frames yet for generation: %d.\n",
                         generation);
            memset(_prediction.bits, 0, sizeof(_prediction.bits));
            _prediction.generation = generation;
        }
        // From here the prediction's frame is the next one awaiting a real input; later requests
        // leave it alone and only stamp their own copy.
        _prediction.frame = requested_frame;
    }

    ROLLBACK_ASSERT(_prediction.frame >= 0);
    *input = _prediction;
    input->frame = requested_frame;
    Rollback_Log("returning prediction frame number %d (%d, %d).\n", requested_frame, _prediction.generation,
                 _prediction.frame);
    return false;
}

bool InputQueue::ConfirmedInput(int32_t requested_frame, GameInput* input) const
{
    ROLLBACK_ASSERT(_first_incorrect_frame == GameInput::NullFrame || requested_frame < _first_incorrect_frame);
    const GameInput& slot = _inputs[Slot(requested_frame)];
    if (slot.frame != requested_frame)
        return false;
    *input = slot;
    return true;
}

// Counts stored frames, delay included: input 7 under a delay of 3 gives 10.
int32_t InputQueue::LastConfirmedFrame() const
{
    Rollback_Log("returning last confirmed frame %d.\n", _last_added_frame);
    return _last_added_frame;
}

void InputQueue::ClearPrediction(int32_t frame)
{
    ROLLBACK_ASSERT(_first_incorrect_frame == GameInput::NullFrame || frame <= _first_incorrect_frame);
    Rollback_Log("resetting all prediction errors back to frame %d.\n", frame);
    // A prediction still waiting at frame 8 survives a clear to frame 10, because frames 8 and 9
    // have yet to be checked.
    if (!_prediction.IsNull() && _prediction.frame < frame)
        return;
    _prediction.frame = GameInput::NullFrame;
    _first_incorrect_frame = GameInput::NullFrame;
    _last_frame_requested = -1;
}

// With start 40 and delay 3, frames 40 to 42 become blank inputs of the new generation, as the
// delay keeps real inputs out of them. From 43 on, older inputs are wiped until a slot holds
// another frame or already has the new generation.
void InputQueue::StartGeneration(int32_t start_frame, int32_t generation)
{
    Rollback_Log("Discard frame in queue %d, start_frame: %d, current_generation: %d.\n", _id, start_frame, generation);
    for (int32_t frame = start_frame; frame < start_frame + INPUT_QUEUE_LENGTH; ++frame) {
        GameInput& slot = _inputs[Slot(frame)];
        if (frame < start_frame + _frame_delay) {
            Rollback_Log("Reset input before frame_delay offset in queue: %d, %d.\n", _id, frame);
            slot.Reset(nullptr, slot.size);
            slot.generation = generation;
            slot.frame = frame;
            continue;
        }
        if (slot.frame != frame || slot.generation == generation)
            return;
        char description[kDescriptionSize];
        slot.Describe(description, sizeof(description), true);
        Rollback_Log("Discarding input in queue: %d, %s.\n", _id, description);
        memset(slot.bits, 0, sizeof(slot.bits));
        slot.frame = GameInput::NullFrame;
    }
}

void InputQueue::SetFrameDelay(int32_t delay)
{
    // Compared before clamping: 0 on a newly configured queue stays 0, while coming from 4 it
    // becomes 1.
    if (delay == _frame_delay)
        return;
    ApplyFrameDelay(ClampFrameDelay(delay));
}

void InputQueue::EaseFrameDelay(int32_t delay)
{
    if (delay == _frame_delay)
        return;
    // Moves at most 5 frames a call and ignores steps of 2 or less: from 3, a wish for 12 gives 8
    // and then 12, while a wish for 5 changes nothing.
    const int32_t target = delay > _frame_delay ? std::min(delay, _frame_delay + kEaseStep)
                                                : std::max(delay, _frame_delay - kEaseStep);
    if (std::abs(target - _frame_delay) <= kEaseDeadZone)
        return;
    ApplyFrameDelay(ClampFrameDelay(target));
}

void InputQueue::ApplyFrameDelay(int32_t delay)
{
    // Stored inputs keep their frames; the next PushInput makes up the difference by padding or
    // dropping.
    _frame_delay = delay;
    Rollback_Log("frame delay set to %d.\n", delay);
}
