// The rollback core every back end runs on: the frame counter, a ring of the
// last ten saved game states with their checksums, one input queue per
// player, and the rules by which frames run on predicted input and are rolled
// back and simulated again when the real input differs.
#pragma once

#include <cstdint>
#include <vector>

#include "multiplayer/lib/ConnectStatus.h"
#include "multiplayer/lib/GameInput.h"
#include "multiplayer/lib/InputQueue.h"

class SessionListener;

constexpr int32_t SYNC_SAVED_FRAMES = 10;

// Result codes of accepting a local input.
constexpr int32_t SYNC_OK = 0;
// Too many frames ahead of the slowest active player.
constexpr int32_t SYNC_PREDICTION_THRESHOLD = 4;

// One entry of the ring: the state at the start of a frame, owned by the
// entry and released through the listener.
struct SavedGameState {
    uint8_t* state = nullptr;
    int32_t state_size = 0;
    uint8_t* instance_list = nullptr;
    int32_t instance_list_size = 0;
    int32_t frame = 0;
    uint32_t checksum = 0;
};

struct SyncConfig {
    SessionListener* listener = nullptr;
    int32_t max_prediction_frames = 0;
    int32_t num_players = 0;
    // Bytes of input per player, at most 30.
    int32_t input_size = 0;
};

class Sync {
public:
    // The owner's connection states, one per player.
    explicit Sync(ConnectStatus* connect_status);
    ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    // Fresh queues for the players; the ring stays.
    void Configure(const SyncConfig& config);

    // SYNC_OK with the frames stored, or SYNC_PREDICTION_THRESHOLD.
    int32_t AcceptLocalInput(int32_t queue, GameInput input, const std::vector<bool>& player_is_active,
                             std::vector<GameInput>* stored);
    // Inputs of an older generation are dropped. False, with a log line, for
    // an input the player's queue cannot take (InputQueue::CanTake).
    bool AcceptRemoteInput(int32_t queue, const GameInput& input);
    // Every player's input at offset player * input size; returns the mask of
    // the players disconnected by then, whose bytes stay zero.
    int32_t InputsForCurrentFrame(uint8_t* values, int32_t size);
    int32_t ConfirmedInputsForFrame(uint8_t* values, int32_t size, int32_t frame);

    // The next frame, saved.
    void AdvanceFrameCounter();
    void SaveFrame();
    void LoadSavedFrame(int32_t frame);
    // Loads the frame and simulates again up to the current one.
    void RollBackTo(int32_t seek_to);
    // Rolls back to the first wrongly predicted frame or the frame marked
    // for a rerun.
    void CheckPredictions();
    // True when every active player has confirmed the current frame, which
    // then starts a new generation when reset is set; else the frame is
    // marked for a rerun.
    bool SyncOnFrame(bool reset, const std::vector<bool>& player_is_active);
    // The oldest newest frame of the active players; -1 when none has one.
    int32_t MinConfirmedFrame(const std::vector<bool>& player_is_active);

    // False unless the ring still holds the frame's state.
    bool ChecksumOfFrame(int32_t frame, uint32_t* checksum) const;
    const SavedGameState& LastSavedState() const;
    int32_t LastSavedFrame() const { return _last_saved_frame; }

    void SetConfirmedFrame(int32_t frame) { _last_confirmed_frame = frame; }
    int32_t FrameDelayOf(int32_t queue) const { return _input_queues[size_t(queue)].FrameDelay(); }
    void SetFrameDelay(int32_t queue, int32_t delay) { _input_queues[size_t(queue)].SetFrameDelay(delay); }
    void EaseFrameDelay(int32_t queue, int32_t delay) { _input_queues[size_t(queue)].EaseFrameDelay(delay); }

    int32_t FrameCount() const { return _framecount; }
    int32_t CurrentGeneration() const { return _current_generation; }
    int32_t LastConfirmedFrame() const { return _last_confirmed_frame; }
    bool InRollback() const { return _rolling_back; }
    int32_t FramesResimulated() const { return _frames_resimulated; }
    int32_t InputsRejected() const { return _inputs_rejected; }

private:
    void ReleaseState(SavedGameState& entry);
    // Each player's bytes as the reader gives them, or zeros for a player
    // disconnected before the frame or one the reader has no input of.
    template <typename Read>
    int32_t CollectInputs(uint8_t* values, int32_t size, int32_t frame, Read read);

    SessionListener* _callbacks = nullptr;
    SavedGameState _saved_states[SYNC_SAVED_FRAMES];
    int32_t _last_saved_frame = -1;
    SyncConfig _config;
    bool _rolling_back = false;
    int32_t _last_confirmed_frame = -1;
    int32_t _current_generation = 0;
    int32_t _reset_on_frame = -1;
    int32_t _rerun_frame = -1;
    int32_t _framecount = 0;
    int32_t _max_prediction_frames = 0;
    int32_t _frames_resimulated = 0;
    int32_t _inputs_rejected = 0;
    std::vector<InputQueue> _input_queues;
    ConnectStatus* _local_connect_status;
};
