// One player's input for one frame, the record that input queues store and
// peers exchange. Copied by value everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t GAMEINPUT_MAX_BYTES = 30;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 1;

struct GameInput {
    static constexpr int32_t NullFrame = -1;

    // The generation the input was made in; -1 when unset.
    int32_t generation;
    int32_t frame;
    // Meaningful bytes of bits, 1 to 30.
    int32_t size;
    // Bit i is bit (i mod 8) of byte i div 8.
    uint8_t bits[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS];

    bool IsNull() const { return frame == NullFrame; }
    // Unset generation and frame, all bytes zero, then the first new_size
    // bytes of data when it is given.
    void Reset(const uint8_t* data, int32_t new_size);
    // Sizes and bytes always; unless bitsOnly, generations and frames too.
    // Every mismatch is logged.
    bool Equals(const GameInput& other, bool bitsOnly) const;
    // "(gen: 1, frame: 7, size: 2, bits: 10000000 01000000)", or without the
    // frame "(size:2, bits: ...)", each byte's lowest bit first; cut to the
    // capacity.
    void Describe(char* buf, size_t capacity, bool showFrame) const;
};
