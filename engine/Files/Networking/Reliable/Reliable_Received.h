// The sequence numbers received from one sender: the duplicate filter of
// reliable UDP. A number is known for a span after it was last seen, so
// that every resend of a datagram is known again, however many others came
// between and however long the path held them. A copy carries the CRC of
// the first: a known number with another CRC is another datagram (a sender
// that runs again and counts from its first number again), not a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

// Places a number by a hash under a key drawn for the process: numbers a
// sender picks cannot be made to share a bucket.
struct ReliableNumberHash {
    size_t operator()(uint32_t number) const;
};

struct ReliableReceived {
    struct Known {
        // When it was last seen.
        int64_t seen;
        uint32_t crc;
    };
    std::unordered_map<uint32_t, Known, ReliableNumberHash> known;
    // Every sighting, earliest first; one earlier than its number's last
    // sighting no longer counts.
    std::deque<std::pair<uint32_t, int64_t>> sightings;
    // The most sightings held since the room was last fitted: once far fewer
    // are held, the room of the rest is given back.
    size_t most = 0;
};

// False for a copy of a datagram known already: its number with its CRC.
// Either way the number is seen now, with this CRC.
bool ReliableReceived_Record(ReliableReceived* received, uint32_t number, uint32_t crc, int64_t now);
// Forgets the sightings made at or before the time: the sightings dropped.
size_t ReliableReceived_ForgetUntil(ReliableReceived* received, int64_t time);
// Forgets the earliest sighting, whenever it was made: 1, or 0 when there is none.
size_t ReliableReceived_ForgetEarliest(ReliableReceived* received);
// The sightings held: what the filter costs.
inline size_t ReliableReceived_Held(const ReliableReceived& received)
{
    return received.sightings.size();
}
