#include "Files/Networking/Reliable/Reliable_Received.h"

bool ReliableReceived_Record(ReliableReceived* received, uint32_t number, int64_t now)
{
    const auto [at, fresh] = received->lastSeen.try_emplace(number, now);
    // One sighting a moment: the earliest can then be forgotten alone.
    if (!fresh && at->second == now)
        return false;
    at->second = now;
    received->sightings.emplace_back(number, now);
    return fresh;
}

size_t ReliableReceived_ForgetEarliest(ReliableReceived* received)
{
    if (received->sightings.empty())
        return 0;
    const auto [number, seen] = received->sightings.front();
    received->sightings.pop_front();
    const auto at = received->lastSeen.find(number);
    if (at != received->lastSeen.end() && at->second == seen)
        received->lastSeen.erase(at);
    return 1;
}

size_t ReliableReceived_ForgetUntil(ReliableReceived* received, int64_t time)
{
    size_t dropped = 0;
    while (!received->sightings.empty() && received->sightings.front().second <= time)
        dropped += ReliableReceived_ForgetEarliest(received);
    return dropped;
}
