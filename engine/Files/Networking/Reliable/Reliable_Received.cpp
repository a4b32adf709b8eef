#include "Files/Networking/Reliable/Reliable_Received.h"

bool ReliableReceived_Record(ReliableReceived* received, uint32_t number, uint32_t crc, int64_t now)
{
    const auto [at, added] = received->known.try_emplace(number, ReliableReceived::Known{now, crc});
    const bool fresh = added || at->second.crc != crc;
    // One sighting a moment: the earliest can then be forgotten alone.
    if (!added && at->second.seen == now) {
        at->second.crc = crc;
        return fresh;
    }
    at->second = {now, crc};
    received->sightings.emplace_back(number, now);
    return fresh;
}

size_t ReliableReceived_ForgetEarliest(ReliableReceived* received)
{
    if (received->sightings.empty())
        return 0;
    const auto [number, seen] = received->sightings.front();
    received->sightings.pop_front();
    const auto at = received->known.find(number);
    if (at != received->known.end() && at->second.seen == seen)
        received->known.erase(at);
    return 1;
}

size_t ReliableReceived_ForgetUntil(ReliableReceived* received, int64_t time)
{
    size_t dropped = 0;
    while (!received->sightings.empty() && received->sightings.front().second <= time)
        dropped += ReliableReceived_ForgetEarliest(received);
    return dropped;
}
