/*
 * Fills, compares and prints one input record. Reset sets the size that Equals and Describe depend
 * on: both assert that it is not zero, and both look only at the first size bytes.
 */
#include "multiplayer/lib/GameInput.h"

#include <cstdio>
#include <cstring>

#include "multiplayer/lib/Rollback_Assert.h"
#include "multiplayer/lib/Rollback_Log.h"

void GameInput::Reset(const uint8_t* data, int32_t new_size)
{
    ROLLBACK_ASSERT(new_size);
    ROLLBACK_ASSERT(new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    generation = -1;
    frame = NullFrame;
    size = new_size;
    // Clears the whole array, not just size bytes, so a shorter input leaves no bytes of an older
    // one behind.
    memset(bits, 0, sizeof(bits));
    if (data)
        memcpy(bits, data, size_t(size));
}

bool GameInput::Equals(const GameInput& other, bool bitsOnly) const
{
    ROLLBACK_ASSERT(size && other.size);
    // There is no early return, so a later mismatch is logged even after an earlier one.
    bool equal = true;
    if (!bitsOnly && generation != other.generation) {
        Rollback_Log("generations don't match: %d, %d\n", generation, other.generation);
        equal = false;
    }
    if (!bitsOnly && frame != other.frame) {
        Rollback_Log("frames don't match: %d, %d\n", frame, other.frame);
        equal = false;
    }
    if (size != other.size) {
        Rollback_Log("sizes don't match: %d, %d\n", size, other.size);
        equal = false;
    }
    if (memcmp(bits, other.bits, size_t(size)) != 0) {
        Rollback_Log("bits don't match\n");
        equal = false;
    }
    return equal;
}

void GameInput::Describe(char* buf, size_t capacity, bool showFrame) const
{
    ROLLBACK_ASSERT(buf);
    ROLLBACK_ASSERT(size);
    if (capacity == 0)
        return;
    size_t used = 0;
    auto append = [&](const char* text) {
        const size_t length = strlen(text);
        // Keeps one byte for the terminator, so used never passes capacity - 1; with capacity 8,
        // "(size:2, bits:" is cut to "(size:2".
        const size_t room = capacity - 1 - used;
        const size_t taken = length < room ? length : room;
        memcpy(buf + used, text, taken);
        used += taken;
    };
    char head[64];
    if (showFrame)
        snprintf(head, sizeof(head), "(gen: %d, frame: %d, size: %d, bits:", generation, frame, size);
    else
        snprintf(head, sizeof(head), "(size:%d, bits:", size);
    append(head);
    for (int32_t i = 0; i < size * 8; ++i) {
        if (i % 8 == 0)
            append(" ");
        // A byte of 6 prints as 01100000.
        append((bits[i / 8] >> (i % 8)) & 1 ? "1" : "0");
    }
    append(")");
    buf[used] = '\0';
}
