// The back end of a game of one player: no saving, no prediction and no
// rollback; every frame runs once on the local input.
#pragma once

#include <cstdint>

#include "multiplayer/lib/GameInput.h"
#include "multiplayer/lib/LocalBackend.h"

class SinglePlayerBackend : public LocalBackend {
public:
    using LocalBackend::LocalBackend;

    int32_t AddPlayer(const PlayerDesc& player, int32_t* handle) override;
    // Inputs given in one frame accumulate.
    int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) override;
    int32_t SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags) override;
    int32_t AdvanceFrame() override;
    int32_t SyncOnFrame(bool) override { return BACKEND_OK; }
    int32_t ConfirmedFrame() override { return _frame; }

private:
    int32_t _frame = -1;
    uint8_t _input[GAMEINPUT_MAX_BYTES] = {};
};
