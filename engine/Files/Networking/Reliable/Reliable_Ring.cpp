/*
 * A number not yet in the array overwrites the slot at write; Take copies out what lies from first
 * up to write, then moves first there.
 */
#include "Files/Networking/Reliable/Reliable_Ring.h"

bool ReliableRing_Record(ReliableRing* ring, int32_t sequence)
{
    for (uint32_t number : ring->received) {
        if (number == uint32_t(sequence))
            return false;
    }
    ring->received[ring->write] = uint32_t(sequence);
    ring->write = uint8_t((ring->write + 1) % RELIABLE_RING_SIZE);
    return true;
}

int32_t ReliableRing_Waiting(const ReliableRing& ring)
{
    // With first 250 and write 3, 3 - 250 + 255 gives 8 waiting; without the added size it would
    // be negative.
    return (ring.write - ring.first + RELIABLE_RING_SIZE) % RELIABLE_RING_SIZE;
}

int32_t ReliableRing_Take(ReliableRing* ring, int32_t* out)
{
    const int32_t count = ReliableRing_Waiting(*ring);
    for (int32_t i = 0; i < count; ++i)
        out[i] = int32_t(ring->received[(ring->first + i) % RELIABLE_RING_SIZE]);
    ring->first = ring->write;
    return count;
}
