// The rollback inputs' blocks: sizing, packing the local devices, copying
// the synchronised blocks per player, and reading values back.
#include "multiplayer/Rollback_Input.h"

#include <cstring>

#include "multiplayer/Rollback_InputCodes.h"
#include "multiplayer/Rollback_InputState.h"

namespace {

// Bits count from the lowest bit of each byte: position 10 is byte 1, mask 4. Clearing is
// explicit, so a reused block keeps no old bit.
void WriteBit(uint8_t* block, int32_t position, bool set)
{
    const uint8_t mask = uint8_t(1 << (position % 8));
    if (set)
        block[position / 8] |= mask;
    else
        block[position / 8] &= uint8_t(~mask);
}

// The value's low bits, its highest bit at the position.
void WriteValue(uint8_t* block, int32_t position, int32_t width, uint32_t value)
{
    // The highest bit goes first, so a lone 8-bit value is stored mirrored: 250 (11111010) at
    // position 0 gives the byte 95. Rollback_ReadInputBits undoes exactly this order, so the two
    // must change together.
    for (int32_t i = 0; i < width; ++i)
        WriteBit(block, position + i, (value >> (width - 1 - i)) & 1);
}

// Block index of the blocks of all players, each the size of the player's own.
void CopyBlock(InputBuffer& to, const InputBuffer& from, int32_t index)
{
    // The target's size is the stride, so it must equal the input size: with 2-byte blocks, player
    // 3 starts at byte 6.
    memcpy(to.Data(), from.Data() + size_t(index) * to.Size(), to.Size());
}

}  // namespace

void Rollback_SetUpInputBuffers(int32_t players)
{
    RollbackInputState& state = g_RollbackInputs;
    // Twelve one-bit inputs take 2 bytes, so four players need 8 bytes in each synchronised
    // buffer.
    const uint32_t size = uint32_t(state.inputSize);
    state.playersWithInput = players;
    state.localInput.Resize(size);
    state.currentInputs.resize(size_t(players));
    state.previousInputs.resize(size_t(players));
    for (int32_t i = 0; i < players; ++i) {
        state.currentInputs[size_t(i)].Resize(size);
        state.previousInputs[size_t(i)].Resize(size);
    }
    state.syncedInputs.Resize(size * uint32_t(players));
    state.previousSyncedInputs.Resize(size * uint32_t(players));
}

const InputBuffer& Rollback_PackLocalInput()
{
    RollbackInputState& state = g_RollbackInputs;
    uint8_t* block = state.localInput.Data();
    // Bits that are not written below, such as those of an absent pad, must read as 0 and not as
    // last frame's value.
    memset(block, 0, state.localInput.Size());
    const int32_t capacity = int32_t(state.localInput.Size() * 8);
    int32_t position = 0;
    for (const InputDefinition& entry : state.definitions) {
        const int32_t width = Rollback_InputWidth(entry.keyCode);
        // A list defined after the blocks were sized packs what fits.
        if (position + width > capacity)
            break;
        uint32_t value = 0;
        if (Rollback_ReadDevice(entry.keyCode, &value))
            WriteValue(block, position, width, value);
        // The position moves on even when no device was read, so the later inputs keep the same
        // bit positions on every machine.
        position += width;
    }
    return state.localInput;
}

InputBuffer& Rollback_GetSyncedInputs()
{
    return g_RollbackInputs.syncedInputs;
}

InputBuffer& Rollback_GetPreviousSyncedInputs()
{
    return g_RollbackInputs.previousSyncedInputs;
}

void Rollback_CopySyncedInputs()
{
    RollbackInputState& state = g_RollbackInputs;
    // The previous blocks are taken before the copy below overwrites them. A second call without
    // newly synchronised inputs would make previous equal to current, and button edges would
    // vanish.
    for (int32_t i = 0; i < state.playersWithInput; ++i) {
        CopyBlock(state.previousInputs[size_t(i)], state.previousSyncedInputs, i);
        CopyBlock(state.currentInputs[size_t(i)], state.syncedInputs, i);
    }
    memcpy(state.previousSyncedInputs.Data(), state.syncedInputs.Data(), state.syncedInputs.Size());
}

uint32_t Rollback_ReadInputBits(const uint8_t* block, int32_t* position, int32_t keyCode)
{
    const int32_t width = Rollback_InputWidth(keyCode);
    uint32_t value = 0;
    // Shifts in one bit at a time, highest first: the byte 95 read over 8 bits gives back 250.
    // Callers must read the codes in definition order, since the position only moves by widths.
    for (int32_t i = 0; i < width; ++i) {
        const int32_t bit = *position + i;
        value = (value << 1) | ((block[bit / 8] >> (bit % 8)) & 1);
    }
    *position += width;
    return value;
}

void Rollback_ResetInputs()
{
    RollbackInputState& state = g_RollbackInputs;
    state.definitions.clear();
    state.mockDefinitions.clear();
    state.inputSize = 0;
    // The size is cleared together with the list, which lets the next created game install the
    // defaults.
    Rollback_FreeInputBlocks();
}

void Rollback_FreeInputBlocks()
{
    RollbackInputState& state = g_RollbackInputs;
    state.currentInputs.clear();
    state.previousInputs.clear();
    state.localInput.Free();
    state.syncedInputs.Free();
    state.previousSyncedInputs.Free();
    // With no players left, Rollback_CopySyncedInputs has no per-player block to index until the
    // buffers are set up again.
    state.playersWithInput = 0;
}
