/*
 * Checks that a game simulates a frame the same way twice. The game adds and fetches its inputs,
 * runs a frame and calls AdvanceFrame, which records the new state and then, through Verify, loads
 * the state before it and has the listener run the frame again. That second run comes back into
 * SyncInput and AdvanceFrame on the same object, where _rolling_back makes them replay the saved
 * inputs and return before anything is recorded or verified again.
 */
#include "multiplayer/lib/SyncTestBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/system/Debugger.h"
#include "multiplayer/lib/SessionListener.h"

namespace {

// Generation -1 and NullFrame tie the input to no frame; the back end reads only its bits.
GameInput ZeroInput(int32_t size)
{
    GameInput input{};
    input.generation = -1;
    input.frame = GameInput::NullFrame;
    input.size = size;
    return input;
}

// A mismatch stops in an attached debugger; without one the game goes on.
void BreakIfDebugged()
{
    if (host::Debugger_IsAttached())
        host::Debugger_Break();
}

}  // namespace

// A negative player count gives empty input lists. _input_size is declared before the lists, so
// they are built with the clamped value.
SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                                 bool usePreferences)
    : LocalBackend(listener, manualStart, usePreferences),
      _players(players),
      _input_size(std::clamp(inputSize, 0, GAMEINPUT_MAX_BYTES)),
      _current_inputs(size_t(std::max(players, 0)), ZeroInput(_input_size)),
      _last_inputs(size_t(std::max(players, 0)), ZeroInput(_input_size))
{
    SyncConfig config;
    config.listener = listener;
    config.max_prediction_frames = SYNCTEST_PREDICTION_FRAMES;
    _sync.Configure(config);
}

int32_t SyncTestBackend::AddPlayer(const PlayerDesc& player, int32_t* handle)
{
    if (player.number < 1 || player.number > _players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    *handle = player.number - 1;
    return BACKEND_OK;
}

// Bits are merged, not replaced, so several calls within a frame add up: 0x01 and then 0x04 leave
// 0x05. AdvanceFrame clears them for the next frame.
int32_t SyncTestBackend::AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size)
{
    if (!_running)
        return BACKEND_NOT_RUNNING;
    if (handle < 0 || handle >= _players)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    uint8_t* bits = _current_inputs[size_t(handle)].bits;
    for (int32_t i = 0; i < std::clamp(size, 0, GAMEINPUT_MAX_BYTES); ++i)
        bits[i] |= bytes[i];
    return BACKEND_OK;
}

int32_t SyncTestBackend::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags)
{
    // The second run gets the very bytes of the first; drawing new random ones would make the two
    // runs differ.
    if (_rolling_back) {
        _last_inputs = _saved_inputs;
    } else {
        // Later states are saved as the counter advances, but frame 0 has to be saved before it
        // runs.
        if (_sync.FrameCount() == 0)
            _sync.SaveFrame();
        for (int32_t player = 1; _random_input && player < _players; ++player) {
            for (int32_t i = 0; i < _input_size; ++i)
                _current_inputs[size_t(player)].bits[i] = uint8_t(rand() & 0xFF);
        }
        _last_inputs = _current_inputs;
    }
    // A player whose bytes do not fit whole is left out: at 4 bytes each, a 10-byte buffer takes
    // two players.
    for (int32_t player = 0; player < _players && (player + 1) * _input_size <= size; ++player)
        memcpy(bytes + player * _input_size, _last_inputs[size_t(player)].bits, size_t(_input_size));
    *disconnectFlags = 0;
    return BACKEND_OK;
}

int32_t SyncTestBackend::AdvanceFrame()
{
    const int32_t before = _sync.FrameCount();
    _sync.AdvanceFrameCounter();
    for (GameInput& input : _current_inputs)
        memset(input.bits, 0, sizeof(input.bits));
    if (_rolling_back)
        return BACKEND_OK;
    const int32_t frame = _sync.FrameCount();
    const SavedGameState& saved = _sync.LastSavedState();
    // Taken before Verify, whose second run replays these inputs and saves the frame anew. The
    // state is copied because the ring owns its entry.
    _recorded_frame = frame;
    _saved_inputs = _last_inputs;
    _recorded_state.assign(saved.state, saved.state + saved.state_size);
    _recorded_checksum = saved.checksum;
    // No check across a synchronisation: the frame before lies in another room.
    if (before == _sync_frame || before == _sync_frame + 1) {
        // Moves the starting point without a check: after a synchronisation at frame 50, frames 51
        // and 52 pass and 53 is run again from 52. The initial _sync_frame of -1 lets frame 1 pass
        // likewise.
        _last_verified = frame;
        return BACKEND_OK;
    }
    if (frame > _last_verified)
        Verify(frame);
    return BACKEND_OK;
}

void SyncTestBackend::Verify(int32_t frame)
{
    _sync.LoadSavedFrame(_last_verified);
    _rolling_back = true;
    _listener->AdvanceFrame();
    if (_sync.FrameCount() != _recorded_frame) {
        fprintf(stderr, "Frame number %d does not match saved frame number %d\n", _sync.FrameCount(), _recorded_frame);
        BreakIfDebugged();
    }
    if (_sync.LastSavedState().checksum != _recorded_checksum)
        ReportChecksumMismatch(frame);
    // Moved on after a mismatch too, so a bad frame is reported once and the next check starts
    // from the second run's state.
    _last_verified = frame;
    _rolling_back = false;
}

void SyncTestBackend::ReportChecksumMismatch(int32_t frame)
{
    const SavedGameState& again = _sync.LastSavedState();
    const auto recordedSize = int32_t(_recorded_state.size());
    _listener->LogGameState("state-original.log", _recorded_state.data(), recordedSize);
    _listener->LogGameState("state-rollback.log", again.state, again.state_size);
    _listener->CompareGameStates(_recorded_state.data(), recordedSize, again.state, again.state_size);
    fprintf(stderr, "Checksum for frame %d does not match saved (%d != %d)\n", frame, int32_t(again.checksum),
            int32_t(_recorded_checksum));
    fflush(stderr);
    BreakIfDebugged();
}

int32_t SyncTestBackend::SetRandomInput(bool random)
{
    _random_input = random;
    return BACKEND_OK;
}

int32_t SyncTestBackend::SyncOnFrame(bool)
{
    _sync_frame = _sync.FrameCount();
    return BACKEND_OK;
}

int32_t SyncTestBackend::SetPlayerPrefs(const uint8_t* bytes, int32_t size, int32_t player)
{
    return SendPreferences(player, bytes, size);
}

int32_t SyncTestBackend::ConfirmedFrame()
{
    // The second run counts its own frame as confirmed, the first run only the one before: at
    // count 5 they give 5 and 4.
    const int32_t frame = _rolling_back ? _sync.FrameCount() : _sync.FrameCount() - 1;
    return frame < 1 ? 0 : frame;
}
