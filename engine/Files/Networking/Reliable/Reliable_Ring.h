// A sender's last 255 received sequence numbers: the duplicate filter of
// reliable UDP and the numbers still to be acknowledged, from the first
// index up to the write index (both counted modulo 255).
#pragma once

#include <cstdint>

constexpr int32_t RELIABLE_RING_SIZE = 255;

struct ReliableRing {
    uint32_t received[RELIABLE_RING_SIZE];
    uint8_t first;
    uint8_t write;
};

// False, leaving the ring as it was, when the number is in it already.
bool ReliableRing_Record(ReliableRing* ring, int32_t sequence);
// The numbers waiting for acknowledgement: at most 254.
int32_t ReliableRing_Waiting(const ReliableRing& ring);
// Copies the waiting numbers in ring order into out (room for 254) and
// counts them acknowledged; returns how many.
int32_t ReliableRing_Take(ReliableRing* ring, int32_t* out);
