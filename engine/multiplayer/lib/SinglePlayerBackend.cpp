/*
 * Collects one frame's local input in _input: AddLocalInput merges bits into it, SyncInput copies
 * it out, and AdvanceFrame clears it for the next frame.
 */
#include "multiplayer/lib/SinglePlayerBackend.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t Clamp(int32_t size)
{
    return std::clamp(size, 0, GAMEINPUT_MAX_BYTES);
}

}  // namespace

int32_t SinglePlayerBackend::AddPlayer(const PlayerDesc& player, int32_t* handle)
{
    // Player numbers start at 1, handles at 0.
    if (player.number != 1)
        return BACKEND_PLAYER_OUT_OF_RANGE;
    *handle = 0;
    return BACKEND_OK;
}

int32_t SinglePlayerBackend::AddLocalInput(int32_t, const uint8_t* bytes, int32_t size)
{
    if (!_running)
        return BACKEND_NOT_RUNNING;
    for (int32_t i = 0; i < Clamp(size); ++i)
        _input[i] |= bytes[i];
    return BACKEND_OK;
}

int32_t SinglePlayerBackend::SyncInput(uint8_t* bytes, int32_t size, int32_t* disconnectFlags)
{
    // Bytes beyond GAMEINPUT_MAX_BYTES are left as the caller had them.
    memcpy(bytes, _input, size_t(Clamp(size)));
    *disconnectFlags = 0;
    return BACKEND_OK;
}

int32_t SinglePlayerBackend::AdvanceFrame()
{
    // Starts from -1, so the first call makes frame 0 the confirmed one.
    ++_frame;
    memset(_input, 0, sizeof(_input));
    return BACKEND_OK;
}
