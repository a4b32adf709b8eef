#include "Files/Networking/Reliable/Reliable_Received.h"

#include <algorithm>
#include <array>
#include <random>

#include "Files/Base/Checksum.h"

namespace {

const uint64_t* NumberKey()
{
    static const std::array<uint64_t, 2> key = [] {
        std::random_device source;
        return std::array<uint64_t, 2>{(uint64_t(source()) << 32) | source(), (uint64_t(source()) << 32) | source()};
    }();
    return key.data();
}

// Tables keep the room of the most they held: a sender that once sent many
// and now a few would hold it for as long as it is known.
void FitRoom(ReliableReceived* received)
{
    constexpr size_t kFew = 64;
    if (received->most <= kFew || received->sightings.size() * 4 >= received->most)
        return;
    received->known.rehash(0);
    received->sightings.shrink_to_fit();
    received->most = received->sightings.size();
}

}  // namespace

size_t ReliableNumberHash::operator()(uint32_t number) const
{
    return size_t(Hash_SipHash13(&number, sizeof number, NumberKey()));
}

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
    received->most = std::max(received->most, received->sightings.size());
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
    FitRoom(received);
    return 1;
}

size_t ReliableReceived_ForgetUntil(ReliableReceived* received, int64_t time)
{
    size_t dropped = 0;
    while (!received->sightings.empty() && received->sightings.front().second <= time)
        dropped += ReliableReceived_ForgetEarliest(received);
    return dropped;
}
