// Animation curve bodies: a curve's channels and a channel's points are read
// whole into new objects, in the order the writer wrote them.
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/RollbackRead.h"

namespace {

// The least a channel body takes: an empty name, type, iterations and point count.
constexpr int64_t kChannelBytes = 13;
// Six 4-byte floats, the body ReadCurvePoint takes in one read; a change to either must be made to
// both, since this size bounds the point count.
constexpr int64_t kPointBytes = 24;

// Takes over the text just read and frees the old one, so the caller must not free or reuse what
// it passed in.
void SetName(char** name, char* read)
{
    MemoryManager_Free(*name);
    *name = read;
}

}  // namespace

bool RollbackDeserialiser_ReadCurve(RollbackDeserialiser* d, IBuffer* buffer, CAnimCurve* curve)
{
    char* name = RollbackRead_Text(d, buffer);
    if (!name)
        return false;
    SetName(&curve->name, name);
    const int32_t count = RollbackRead_Count(d, buffer, kChannelBytes);
    curve->fromDataFile = RollbackRead<int32_t>(d, buffer) > 0;
    std::vector<CAnimCurveChannel*> channels;
    // The first failure ends the loop, but the channel it happened in is already in the vector, so
    // SetChannels below still receives it, partly filled. ReadCurveChannel does the same with its
    // points.
    for (int32_t i = 0; i < count && !d->failed; ++i) {
        channels.push_back(new CAnimCurveChannel());
        RollbackDeserialiser_ReadCurveChannel(d, buffer, channels.back());
    }
    curve->SetChannels(channels.data(), int32_t(channels.size()));
    return !d->failed;
}

bool RollbackDeserialiser_ReadCurveChannel(RollbackDeserialiser* d, IBuffer* buffer, CAnimCurveChannel* channel)
{
    char* name = RollbackRead_Text(d, buffer);
    if (!name)
        return false;
    SetName(&channel->name, name);
    channel->type = RollbackRead<int32_t>(d, buffer);
    channel->iterations = RollbackRead<int32_t>(d, buffer);
    const int32_t count = RollbackRead_Count(d, buffer, kPointBytes);
    std::vector<CCurvePoint*> points;
    for (int32_t i = 0; i < count && !d->failed; ++i) {
        points.push_back(new CCurvePoint());
        RollbackDeserialiser_ReadCurvePoint(d, buffer, points.back());
    }
    channel->SetPoints(points.data(), int32_t(points.size()));
    // Done after the points are replaced, so nothing cached from earlier ones outlives them.
    channel->cache.clear();
    return !d->failed;
}

bool RollbackDeserialiser_ReadCurvePoint(RollbackDeserialiser* d, IBuffer* buffer, CCurvePoint* point)
{
    // Read as one block before any field is set: a read that falls short leaves the point as it
    // was constructed.
    float body[6];
    if (!RollbackRead_Bytes(d, buffer, body, int64_t(sizeof(body))))
        return false;
    point->posx = body[0];
    point->value = body[1];
    point->inDx = body[2];
    point->inDy = body[3];
    point->outDx = body[4];
    point->outDy = body[5];
    return true;
}
