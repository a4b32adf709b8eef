// The self-checking back end: every player runs on this machine, and every
// frame is simulated a second time from the state saved at the frame before,
// with the same inputs. A frame that then ends in another state than the
// first time is reported with both states and their differences: the game
// is not deterministic.
#pragma once

#include <cstdint>
#include <vector>

#include "multiplayer/lib/GameInput.h"
#include "multiplayer/lib/LocalBackend.h"
#include "multiplayer/lib/Sync.h"

constexpr int32_t SYNCTEST_PREDICTION_FRAMES = 8;

class SyncTestBackend : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                    bool usePreferences);

    int32_t AddPlayer(const PlayerDesc& player, int32_t* handle) override;
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SetRandomInput(bool random) override;
    int32_t SyncOnFrame(bool) override;
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t size, int32_t player) override;
    int32_t ConfirmedFrame() override;

    int32_t FrameCount() const { return _sync.FrameCount(); }

private:
    // Simulates the frame after the last verified one again and reports a
    // frame number or checksum that differs from the first run's.
    void Verify(int32_t frame);
    void ReportChecksumMismatch(int32_t frame);

    // Only its frame counter and its ring of saved states are used: it has no
    // players, so it never reads connection states.
    Sync _sync{nullptr};
    int32_t _players;
    int32_t _input_size;
    std::vector<GameInput> _current_inputs;
    std::vector<GameInput> _last_inputs;
    std::vector<GameInput> _saved_inputs;
    int32_t _last_verified = 0;
    int32_t _sync_frame = -1;
    bool _rolling_back = false;
    bool _random_input = true;
    // The frame as first run: its number, its checksum and a copy of its state.
    int32_t _recorded_frame = 0;
    uint32_t _recorded_checksum = 0;
    std::vector<uint8_t> _recorded_state;
};
