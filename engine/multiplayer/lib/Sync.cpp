/*
 * Lets the game run ahead on predicted inputs and repairs it when a prediction proves wrong.
 * Configure comes first, since it sets the listener, the limits and one input queue for each
 * player. Inputs enter the queues through the two accept methods, InputsForCurrentFrame reads them
 * for the frame, and AdvanceFrameCounter saves the state that the next frame starts from.
 * CheckPredictions finds the earliest wrong frame and has RollBackTo load its saved state and
 * replay from there. A reset in SyncOnFrame starts a new generation, which separates later inputs
 * from those before it.
 */
#include "multiplayer/lib/Sync.h"

#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Log.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/Sync_Checksum.h"

namespace {

int32_t RingIndex(int32_t frame)
{
    // The second modulo keeps a negative frame inside the ring: -1 becomes SYNC_SAVED_FRAMES - 1,
    // where a single one would leave -1.
    return (frame % SYNC_SAVED_FRAMES + SYNC_SAVED_FRAMES) % SYNC_SAVED_FRAMES;
}

}  // namespace

// The array is not owned; CollectInputs reads one entry for each player from it.
Sync::Sync(ConnectStatus* connect_status) : _local_connect_status(connect_status) { }

Sync::~Sync()
{
    // The blocks go back through the listener, which therefore has to be alive still.
    for (SavedGameState& entry : _saved_states)
        ReleaseState(entry);
}

void Sync::ReleaseState(SavedGameState& entry)
{
    if (_callbacks && entry.state)
        _callbacks->FreeBuffer(entry.state);
    if (_callbacks && entry.instance_list)
        _callbacks->FreeBuffer(entry.instance_list);
    // Cleared so that a second release frees nothing. The frame and checksum keep their values.
    entry.state = nullptr;
    entry.state_size = 0;
    entry.instance_list = nullptr;
    entry.instance_list_size = 0;
}

void Sync::Configure(const SyncConfig& config)
{
    _config = config;
    _callbacks = config.listener;
    _framecount = 0;
    _rolling_back = false;
    _max_prediction_frames = config.max_prediction_frames;
    _frames_resimulated = 0;
    _inputs_rejected = 0;
    _input_queues.assign(size_t(config.num_players), InputQueue());
    for (int32_t i = 0; i < config.num_players; ++i)
        _input_queues[size_t(i)].Configure(i, config.input_size);
}

int32_t Sync::AcceptLocalInput(int32_t queue, GameInput input, const std::vector<bool>& player_is_active,
                               std::vector<GameInput>* stored)
{
    stored->clear();
    const int32_t behind = _framecount - MinConfirmedFrame(player_is_active);
    // With a limit of 8, frame 20 is refused when frame 12 is the last confirmed and accepted when
    // it is 13. The first test matters while nothing is confirmed: at frame 7 the distance to -1
    // is already 8, yet the input is taken.
    if (_framecount >= _max_prediction_frames && behind >= _max_prediction_frames) {
        ++_inputs_rejected;
        Rollback_Log("Rejecting input from emulator: reached prediction barrier.\n");
        return SYNC_PREDICTION_THRESHOLD;
    }
    // Later frames are saved by AdvanceFrameCounter, but nothing has advanced to frame 0, and a
    // rollback to it needs its state.
    if (_framecount == 0)
        SaveFrame();
    Rollback_Log("Sending undelayed local frame (%d, %d) to queue %d.\n", _current_generation, _framecount, queue);
    // Replaces the caller's generation and frame. The queue adds its delay, so with a delay of 2
    // the input of frame 10 is stored as frame 12.
    input.generation = _current_generation;
    input.frame = _framecount;
    *stored = _input_queues[size_t(queue)].PushInput(input);
    return SYNC_OK;
}

bool Sync::AcceptRemoteInput(int32_t queue, const GameInput& input)
{
    // Inputs sent before a reset can still arrive after it, so they are dropped but reported as
    // accepted; false is kept for inputs the queue cannot take.
    if (input.generation < _current_generation) {
        Rollback_Log("Dropping received input from old generation frame (%d, %d).\n", input.generation, input.frame);
        return true;
    }
    InputQueue& inputs = _input_queues[size_t(queue)];
    if (!inputs.CanTake(input)) {
        Rollback_Log("Refusing received input (%d, %d) that queue %d cannot take.\n", input.generation, input.frame,
                     queue);
        return false;
    }
    inputs.PushInput(input);
    return true;
}

int32_t Sync::InputsForCurrentFrame(uint8_t* values, int32_t size)
{
    // The result of InputForFrame is ignored on purpose: predicted bits are to be copied as well
    // as stored ones.
    return CollectInputs(values, size, _framecount, [this](InputQueue& queue, GameInput* input) {
        queue.InputForFrame(_current_generation, _framecount, input);
        return true;
    });
}

int32_t Sync::ConfirmedInputsForFrame(uint8_t* values, int32_t size, int32_t frame)
{
    // A frame without a confirmed input leaves that player's bytes zero.
    return CollectInputs(values, size, frame,
                         [frame](InputQueue& queue, GameInput* input) { return queue.ConfirmedInput(frame, input); });
}

template <typename Read>
int32_t Sync::CollectInputs(uint8_t* values, int32_t size, int32_t frame, Read read)
{
    ROLLBACK_ASSERT(size >= _config.num_players * _config.input_size);
    memset(values, 0, size_t(size));
    int32_t disconnect_flags = 0;
    for (int32_t i = 0; i < _config.num_players; ++i) {
        const ConnectStatus& status = _local_connect_status[i];
        // A disconnected player's inputs still count up to last_frame, so replaying older frames
        // gives the same result. With last_frame 50, frame 50 is read, while frame 51 gets zeros
        // and the player's bit, which is 4 for index 2.
        if (status.disconnected && frame > status.last_frame) {
            disconnect_flags |= 1 << i;
            continue;
        }
        GameInput input;
        if (read(_input_queues[size_t(i)], &input))
            memcpy(values + i * _config.input_size, input.bits, size_t(_config.input_size));
    }
    return disconnect_flags;
}

void Sync::AdvanceFrameCounter()
{
    // Counted before saving: the state stored under a frame is the one before that frame is
    // simulated.
    ++_framecount;
    SaveFrame();
}

void Sync::SaveFrame()
{
    SavedGameState& entry = _saved_states[RingIndex(_framecount)];
    // The slot may hold an older frame or this same frame from before a rollback; its blocks would
    // leak if they were overwritten.
    ReleaseState(entry);
    entry.frame = _framecount;
    _callbacks->SaveGameState(&entry.state, &entry.state_size, &entry.instance_list, &entry.instance_list_size);
    // The listener's return value is not used; a null state marks the failure, and LoadSavedFrame
    // asserts on such an entry.
    if (!entry.state)
        entry.state_size = 0;
    entry.checksum = Sync_Checksum(entry.state, entry.state_size);
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", entry.frame, entry.state_size,
                 entry.checksum);
    _last_saved_frame = _framecount;
}

void Sync::LoadSavedFrame(int32_t frame)
{
    const SavedGameState* state = &_saved_states[RingIndex(frame)];
    // Another frame with the same ring index may have taken the slot since.
    ROLLBACK_ASSERT(state->frame == frame);
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", state->frame, state->state_size,
                 state->checksum);
    ROLLBACK_ASSERT(state->state && state->state_size);
    _callbacks->LoadGameState(state->state, state->state_size, state->instance_list, state->instance_list_size);
    _framecount = state->frame;
    _last_saved_frame = state->frame;
}

void Sync::RollBackTo(int32_t seek_to)
{
    const int32_t framecount = _framecount;
    // Going back from 12 to 9 gives 3, and replaying frames 9, 10 and 11 ends at 12 again.
    const int32_t count = _framecount - seek_to;
    Rollback_Log("Reset from: %d, to: %d. Now catching up one frame at the time!\n", _framecount, seek_to);
    _frames_resimulated += count;
    _rolling_back = true;

    LoadSavedFrame(seek_to);
    ROLLBACK_ASSERT(_framecount == seek_to);
    // Comes after the load because the queues need the restored frame number.
    for (InputQueue& queue : _input_queues)
        queue.ClearPrediction(_framecount);

    _reset_on_frame = -1;
    for (int32_t i = 0; i < count; ++i) {
        // The loop does not move _framecount itself; the listener's frame has to lead to
        // AdvanceFrameCounter.
        _callbacks->AdvanceFrame();
        // A replayed frame can reset through SyncOnFrame, which drops the old generation's inputs,
        // so the remaining frames are not replayed. From 20 back to 15 with a reset on 17, the
        // replay stops at 18.
        if (_reset_on_frame != -1) {
            ROLLBACK_ASSERT(_reset_on_frame == _framecount - 1);
            break;
        }
    }
    ROLLBACK_ASSERT(_framecount <= framecount);
    _rolling_back = false;
    Rollback_Log("---\n");
}

void Sync::CheckPredictions()
{
    int32_t first_incorrect = GameInput::NullFrame;
    for (size_t i = 0; i < _input_queues.size(); ++i) {
        const int32_t incorrect = _input_queues[i].FirstIncorrectFrame();
        if (incorrect == GameInput::NullFrame)
            continue;
        Rollback_Log("considering incorrect frame %d reported by queue %d.\n", incorrect, int32_t(i));
        // The earliest frame of all queues is taken, so one rollback covers every wrong
        // prediction.
        if (first_incorrect == GameInput::NullFrame || incorrect < first_incorrect)
            first_incorrect = incorrect;
    }
    if (first_incorrect == GameInput::NullFrame && _rerun_frame == -1) {
        Rollback_Log("prediction ok.  proceeding.\n");
        return;
    }
    Rollback_Log("rerunning frame. first_incorrect: %d, _rerun_frame: %d.\n", first_incorrect, _rerun_frame);
    int32_t seek_to = first_incorrect;
    if (seek_to == GameInput::NullFrame || (_rerun_frame != -1 && _rerun_frame < seek_to))
        seek_to = _rerun_frame;
    // Cleared before the replay, during which SyncOnFrame may ask for another rerun.
    _rerun_frame = -1;
    RollBackTo(seek_to);
}

bool Sync::SyncOnFrame(bool reset, const std::vector<bool>& player_is_active)
{
    const int32_t min_confirmed_frame = MinConfirmedFrame(player_is_active);
    Rollback_Log("SyncOnFrame _framecount: %d, min_confirmed_frame: %d.\n", _framecount, min_confirmed_frame);
    // Some input of this frame is still predicted, so the frame is marked to be run again by
    // CheckPredictions. A mark already set is kept.
    if (min_confirmed_frame != -1 && min_confirmed_frame < _framecount) {
        if (_rerun_frame == -1)
            _rerun_frame = _framecount;
        return false;
    }
    Rollback_Log("SyncOnFrame sync succeeded!.\n");
    if (!reset)
        return true;
    _reset_on_frame = _framecount;
    _last_confirmed_frame = _framecount;
    // A reset on frame 40 starts generation 41 at frame 41. Inputs with a lower generation are
    // dropped from then on.
    _current_generation = _framecount + 1;
    for (InputQueue& queue : _input_queues) {
        queue.StartGeneration(_current_generation, _current_generation);
        queue.ClearPrediction(_framecount);
    }
    return true;
}

int32_t Sync::MinConfirmedFrame(const std::vector<bool>& player_is_active)
{
    ROLLBACK_ASSERT(player_is_active.size() == (size_t)_config.num_players);
    int32_t min_frame = -1;
    for (int32_t i = 0; i < _config.num_players; ++i) {
        if (!player_is_active[size_t(i)])
            continue;
        const int32_t frame = _input_queues[size_t(i)].LastConfirmedFrame();
        Rollback_Log("considering last confirmed frame %d reported by queue %d.\n", frame, i);
        // Queues that report -1 are passed over: 12, -1 and 9 give 9. The result is -1 only if no
        // active player has a confirmed frame.
        if (frame != -1 && (min_frame == -1 || frame < min_frame))
            min_frame = frame;
    }
    return min_frame;
}

bool Sync::ChecksumOfFrame(int32_t frame, uint32_t* checksum) const
{
    // RingIndex would map a negative frame to a valid slot, so it is refused first.
    if (frame < 0)
        return false;
    const SavedGameState& entry = _saved_states[RingIndex(frame)];
    if (entry.frame != frame || !entry.state)
        return false;
    *checksum = entry.checksum;
    return true;
}

const SavedGameState& Sync::LastSavedState() const
{
    // The entry and its blocks stay owned by the ring and last until the slot is saved over.
    return _saved_states[RingIndex(_last_saved_frame)];
}
