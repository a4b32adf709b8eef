// The sequence numbers received from one sender: the duplicate filter of
// reliable UDP. A number is known for a span after it was last seen, so
// that every resend of a datagram is known again, however many others came
// between and however long the path held them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

struct ReliableReceived {
    // When each number known was last seen.
    std::unordered_map<uint32_t, int64_t> lastSeen;
    // Every sighting, earliest first; one earlier than its number's last
    // sighting no longer counts.
    std::deque<std::pair<uint32_t, int64_t>> sightings;
};

// True for a number not known yet; either way it is seen now.
bool ReliableReceived_Record(ReliableReceived* received, uint32_t number, int64_t now);
// Forgets the sightings made at or before the time: the sightings dropped.
size_t ReliableReceived_ForgetUntil(ReliableReceived* received, int64_t time);
// Forgets the earliest sighting, whenever it was made: 1, or 0 when there is none.
size_t ReliableReceived_ForgetEarliest(ReliableReceived* received);
// The sightings held: what the filter costs.
inline size_t ReliableReceived_Held(const ReliableReceived& received)
{
    return received.sightings.size();
}
