// ACRV: a word, the curve count and the offsets of the curve records (none
// 0). A curve record holds its name, a word, the channel count and the
// channels one after another; a channel its name, type, iterations, point
// count and points of six floats.
#include "Files/AnimCurve/AnimCurve_Load.h"

#include <cstdio>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Lumbrix/GameData.h"

namespace {

constexpr uint64_t kCurveHeaderBytes = 12;
constexpr uint64_t kChannelHeaderBytes = 16;
constexpr uint64_t kPointBytes = 24;

CCurvePoint* ReadPoint(const uint8_t* p)
{
    auto* point = new CCurvePoint();
    point->posx = GameData_ReadF32(p);
    point->value = GameData_ReadF32(p + 4);
    point->inDx = GameData_ReadF32(p + 8);
    point->inDy = GameData_ReadF32(p + 12);
    point->outDx = GameData_ReadF32(p + 16);
    point->outDy = GameData_ReadF32(p + 20);
    point->MarkChanged();
    return point;
}

// Reads the channel at p into the curve; returns where the next one starts.
// The owner names the curve in the messages of a corrupt file.
const uint8_t* ReadChannel(CAnimCurve* curve, const uint8_t* p, const char* owner, uint32_t channelIndex)
{
    char what[512];
    snprintf(what, sizeof(what), "%s channel %u", owner, channelIndex);
    GameData_Check(p, kChannelHeaderBytes, what);
    snprintf(what, sizeof(what), "%s channel %u name", owner, channelIndex);
    const char* name = GameData_String(GameData_ReadU32(p), what);
    const uint32_t pointCount = GameData_ReadU32(p + 12);
    snprintf(what, sizeof(what), "%s channel %u points", owner, channelIndex);
    GameData_Check(p + kChannelHeaderBytes, pointCount * kPointBytes, what);

    auto* channel = new CAnimCurveChannel();
    curve->channels.push_back(channel);
    channel->name = name ? String_Duplicate(name) : nullptr;
    channel->type = GameData_ReadS32(p + 4);
    channel->iterations = GameData_ReadS32(p + 8);
    channel->points.reserve(pointCount);
    channel->MarkChanged();
    const uint8_t* at = p + kChannelHeaderBytes;
    for (uint32_t i = 0; i < pointCount; ++i, at += kPointBytes) {
        channel->points.push_back(ReadPoint(at));
        GC_WriteBarrier(channel, channel->points.back());
    }
    GC_WriteBarrier(curve, channel);
    return at;
}

void ReadCurve(uint32_t index, uint32_t offset)
{
    char what[64];
    snprintf(what, sizeof(what), "curve %u record", index);
    const uint8_t* record = GameData_At(offset, kCurveHeaderBytes, what);
    snprintf(what, sizeof(what), "curve %u name", index);
    const char* name = GameData_String(GameData_ReadU32(record), what);
    const uint32_t channelCount = GameData_ReadU32(record + 8);
    snprintf(what, sizeof(what), "curve %u channels", index);
    GameData_Check(record + kCurveHeaderBytes, channelCount * kChannelHeaderBytes, what);

    CAnimCurve* curve = AnimCurveManager_Create();
    if (!curve)
        return;
    // The curve keeps the slot it was given: curves made before the chunk
    // (a sprite's own sequence) may hold the first ones.
    curve->fromDataFile = true;
    curve->name = name ? String_Duplicate(name) : nullptr;
    curve->channels.reserve(channelCount);
    curve->MarkChanged();
    snprintf(what, sizeof(what), "curve %u", index);
    const uint8_t* p = record + kCurveHeaderBytes;
    for (uint32_t i = 0; i < channelCount; ++i)
        p = ReadChannel(curve, p, what, i);
}

}  // namespace

bool AnimCurve_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 4, "curve count");
    GameData_CheckInChunk(chunk, size, chunk + 8, count, 4, "curve records");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 8 + 4 * uint64_t(i));
        if (offset == 0)
            GameData_Fail("curve %u: the record offset is 0", i);
        ReadCurve(i, offset);
    }
    g_AnimCurveDataFileCount = int32_t(count);
    return true;
}

CAnimCurve* AnimCurve_ReadEmbedded(uint8_t*& at, uint8_t*, bool registered, const char* owner)
{
    char what[512];
    snprintf(what, sizeof(what), "%s embedded curve", owner);
    GameData_Check(at, 8, what);
    const uint32_t channelCount = GameData_ReadU32(at + 4);
    GameData_Check(at + 8, channelCount * uint64_t(kChannelHeaderBytes), what);
    CAnimCurve* curve = registered ? AnimCurveManager_Create() : new CAnimCurve();
    if (!curve)
        GameData_Fail("%s: no slot in the curve table", what);
    curve->channels.reserve(channelCount);
    curve->MarkChanged();
    const uint8_t* p = at + 8;
    for (uint32_t i = 0; i < channelCount; ++i)
        p = ReadChannel(curve, p, what, i);
    at += p - at;
    return curve;
}
