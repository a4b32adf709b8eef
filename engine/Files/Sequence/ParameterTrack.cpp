// The sampled channels of real and colour tracks: their points, rebuilt from
// the keys and the curves the keys carry, looked up and integrated.
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// A colour track's channel values are bytes of the colour over 255.
constexpr float kColourScale = 0.0039215689f;

bool HasCurve(const TrackKeyCurve& curve)
{
    // An index of 0 is a curve; -1 marks none. A key whose index leads to no curve still counts as
    // having one, so it logs a message and adds no points instead of holding its value.
    return curve.index != -1 || curve.curve;
}

// The key of the keyframe that shapes the channel, or null.
template <typename Key>
Key* ChannelKey(const Keyframe<Key>* keyframe, int32_t channel, bool firstNeedsCurve)
{
    if (const auto* entry = keyframe->channels ? keyframe->channels->Find(channel) : nullptr)
        return entry->value;
    Key* first = keyframe->GetFirstKeyData();
    if (first && firstNeedsCurve && !HasCurve(first->curve))
        return nullptr;
    return first;
}

// The unused channel gives both overloads the same shape, so SampleKeys can call either. A real
// key has one value whatever the channel.
float KeyValue(const CRealTrackKey* key, int32_t)
{
    return key->value;
}

// Channel 0 is alpha, then red, green and blue.
float KeyValue(const CColorTrackKey* key, int32_t channel)
{
    constexpr int kShifts[] = {24, 0, 8, 16};
    if (channel < 0 || channel > 3)
        return 0.0f;
    // In 0x80FF4020 channel 0 is 0x80, and channel 1, red, is the lowest byte, 0x20, giving 32 /
    // 255 or about 0.125.
    return float((key->colour >> kShifts[channel]) & 0xFFu) / 255.0f;
}

// Adds the curve's samples of the channel over the span, or logs a missing curve.
template <typename Key>
void AppendCurve(std::vector<CurveSample>& row, const Keyframe<Key>* keyframe, const Key* key, int32_t channel,
                 float span, float scale)
{
    CAnimCurve* curve = key->curve.embedded ? key->curve.curve : AnimCurveManager_GetCurve(key->curve.index);
    if (!curve) {
        g_pDebugConsole->Output("Could not find anim curve.\n");
        return;
    }
    const int32_t channels = int32_t(curve->channels.size());
    if (channels == 0)
        return;
    // Channels beyond the curve's last use that last one, so a curve with a single channel drives
    // all four of a colour.
    curve->SampleChannelInto(channel < channels ? channel : channels - 1, row, keyframe->frame, span, scale);
}

// The frames a curve key spreads over: the keyframe's length, or a stretched
// keyframe's reach to the next keyframe (or past the end for the last); 0
// when it reaches nothing.
template <typename Key>
float CurveSpan(const CKeyFrameStore<Key>* store, int32_t i, float end)
{
    const Keyframe<Key>* keyframe = store->keyframes[i];
    if (!keyframe->stretch)
        return std::trunc(keyframe->length);
    if (i + 1 < store->count) {
        const float gap = store->keyframes[i + 1]->frame - keyframe->frame;
        // Spans are whole frames: keyframes at 10 and 25.5 give 15. When the next keyframe does
        // not lie later, the gap is useless and the keyframe's own length is used.
        return std::trunc(gap > 0.0f ? gap : keyframe->length);
    }
    return end > 0.0f ? std::trunc(end - keyframe->frame) : 0.0f;
}

// Where a key without a curve holds its value to, or NaN for nowhere beyond its start.
template <typename Key>
float HoldEnd(const CKeyFrameStore<Key>* store, int32_t i, float end)
{
    const Keyframe<Key>* keyframe = store->keyframes[i];
    // A second point is worth adding just when the hold is longer than one frame: frame 10 with
    // length 5 gives points at 10 and 15, length 1 gives the point at 10 alone. NaN stands for
    // none because any number could be a real frame.
    if (!keyframe->stretch)
        return keyframe->length > 1.0f ? keyframe->frame + keyframe->length : NAN;
    if (i + 1 < store->count) {
        const float next = store->keyframes[i + 1]->frame;
        // The hold ends on the next keyframe's own frame, so two points share that time. The
        // search in SampleChannel settles on the later of them, and the value stays flat up to
        // there even with interpolation on.
        return next - keyframe->frame > 1.0f ? next : NAN;
    }
    return end - keyframe->frame > 1.0f ? end : NAN;
}

// The points of the channel: per keyframe, the curve of its key spread over
// the keyframe, or the key's value at the start and where it holds to.
template <typename Key>
std::vector<CurveSample> SampleKeys(const CKeyFrameStore<Key>* store, int32_t channel, float length, float scale,
                                    bool firstNeedsCurve)
{
    std::vector<CurveSample> row;
    // One frame past the sequence, so a last stretched keyframe still covers the final position:
    // at 20 in a length of 100 it reaches 101.
    const float end = length + 1.0f;
    // A track without a store gives an empty row rather than an error.
    for (int32_t i = 0; store && i < store->count; ++i) {
        const Keyframe<Key>* keyframe = store->keyframes[i];
        const Key* key = ChannelKey(keyframe, channel, firstNeedsCurve);
        if (!key)
            continue;
        if (HasCurve(key->curve)) {
            const bool reachesNothing = keyframe->stretch && i + 1 == store->count && end <= 0.0f;
            if (!reachesNothing)
                AppendCurve(row, keyframe, key, channel, CurveSpan(store, i, end), scale);
            continue;
        }
        const float value = KeyValue(key, channel);
        // The value at the keyframe's start; the hold point below repeats it, so interpolation
        // between the two stays constant.
        row.push_back({keyframe->frame, value});
        const float hold = HoldEnd(store, i, end);
        if (!std::isnan(hold))
            row.push_back({hold, value});
    }
    return row;
}

}  // namespace

CSequenceParameterTrack::~CSequenceParameterTrack()
{
    // Each channel's points are a separate allocation, so they go before the table that leads to
    // them.
    for (int32_t i = 0; i < channelCount; ++i)
        MemoryManager_Free(points[i]);
    MemoryManager_Free(points);
    MemoryManager_Free(pointCounts);
    MemoryManager_Free(pointCapacities);
}

bool CSequenceParameterTrack::KeysChangedSince(int32_t stamp, float, float)
{
    IKeyframeStore* store = GetKeyframeStore();
    // Without a store there are no keys that could have changed, so this gives no cause for a
    // rebuild.
    return store && store->HasChangedSince(stamp);
}

int32_t CSequenceParameterTrack::KeysChangeStamp()
{
    IKeyframeStore* store = GetKeyframeStore();
    return store ? store->changeStamp : -1;
}

void CSequenceParameterTrack::ClearChannel(int32_t channel)
{
    if (channel >= channelCount) {
        const int32_t grown = channel + 1;
        pointCounts = static_cast<int32_t*>(LX_REALLOC(pointCounts, size_t(grown) * sizeof(int32_t)));
        pointCapacities = static_cast<int32_t*>(LX_REALLOC(pointCapacities, size_t(grown) * sizeof(int32_t)));
        points = static_cast<TrackSamplePoint**>(LX_REALLOC(points, size_t(grown) * sizeof(TrackSamplePoint*)));
        // A count of -1 marks a channel that exists just because a higher one was cleared, and
        // EnsureChannel passes over it when rebuilding. Clearing channel 3 of an empty track
        // leaves 0 to 2 at -1 and sets 3 to 0.
        for (int32_t i = channelCount; i < grown; ++i) {
            pointCounts[i] = -1;
            pointCapacities[i] = 0;
            points[i] = nullptr;
        }
        channelCount = grown;
    }
    // The buffer and its capacity stay, so a rebuild with as many points allocates nothing.
    pointCounts[channel] = 0;
}

void CSequenceParameterTrack::AppendPoint(int32_t channel, float time, float value)
{
    // ClearChannel must have run for the channel, as a count of -1 would index in front of the
    // array. The references stay valid below because growth replaces the channel's points, not
    // these tables.
    int32_t& count = pointCounts[channel];
    int32_t& capacity = pointCapacities[channel];
    if (count == capacity) {
        const int32_t grown = capacity ? capacity * 2 : 1;
        points[channel] = static_cast<TrackSamplePoint*>(
            LX_REALLOC(points[channel], size_t(grown) * sizeof(TrackSamplePoint)));
        capacity = grown;
    }
    points[channel][count++] = {time, value};
}

void CSequenceParameterTrack::EnsureChannel(int32_t channel, float head, float length)
{
    bool rebuild = channel >= channelCount || pointCounts[channel] == 0;
    // The global counter is a cheap first test: while it has not moved since the last look, the
    // store's stamp is not asked for. syncStamp is advanced whether or not the keys turn out to
    // have changed.
    if (syncStamp < g_SequenceChangeCounter) {
        rebuild = rebuild || KeysChangedSince(changeStamp, head, length);
        syncStamp = g_SequenceChangeCounter;
    }
    if (!rebuild)
        return;
    // Taken before the loop because ClearChannel raises channelCount as channels are built. A
    // first request for channel 2 builds 0, 1 and 2, and a later change of keys rebuilds them all
    // together.
    const int32_t built = channelCount;
    const int32_t wanted = built > channel + 1 ? built : channel + 1;
    for (int32_t c = 0; c < wanted; ++c) {
        if (c >= built || pointCounts[c] != -1)
            RebuildChannel(c, length);
    }
    const int32_t keys = KeysChangeStamp();
    // Records which state of the keys the points reflect, so that KeysChangedSince next reports
    // newer changes. The stamp is raised and not lowered.
    if (keys > changeStamp)
        changeStamp = keys;
}

bool CSequenceParameterTrack::SampleChannel(int32_t channel, float head, float* out) const
{
    // Indexes the table unchecked, so EnsureChannel has to come first. With no points it returns
    // false and leaves the output alone.
    const int32_t n = pointCounts[channel];
    if (n <= 0)
        return false;
    const TrackSamplePoint* p = points[channel];
    // Outside the points the nearest end value holds; no slope is carried on past either end.
    if (head < p[0].time) {
        *out = p[0].value;
        return true;
    }
    if (head > p[n - 1].time) {
        *out = p[n - 1].value;
        return true;
    }
    int32_t lo = 0;
    int32_t hi = n;
    // Narrows to the last point at or before the head. The checks above put the head within the
    // points, so point 0 is a valid lower bound.
    for (int32_t probe = (lo + hi) / 2; probe != lo; probe = (lo + hi) / 2) {
        if (p[probe].time <= head)
            lo = probe;
        else
            hi = probe;
    }
    if (interpolation == 0 || lo == n - 1) {
        *out = p[lo].value;
        return true;
    }
    const float span = p[lo + 1].time - p[lo].time;
    // With points (10, 0) and (20, 5), a head at 14 gives f = 0.4 and a value of 2; without
    // interpolation it would be 0. The test on span avoids dividing by zero.
    const float f = span > 0.0f ? (head - p[lo].time) / span : 0.0f;
    *out = (1.0f - f) * p[lo].value + f * p[lo + 1].value;
    return true;
}

bool CSequenceParameterTrack::LookupChannel(int32_t channel, float head, float length, float* out)
{
    if (!out || channel < 0)
        return false;
    EnsureChannel(channel, head, length);
    return SampleChannel(channel, head, out);
}

bool CSequenceParameterTrack::EvaluateLinkedChannel(int32_t channel, float head, float length, TrackChannelValue* out)
{
    auto* last = dynamic_cast<CSequenceParameterTrack*>(GetLastLinkedTrack());
    // The cast gives null when the last linked track is absent or of another kind, and the answer
    // is then false.
    return last && last->EvaluateChannel(channel, head, length, out);
}

bool CSequenceRealTrack::EvaluateChannel(int32_t channel, float head, float length, TrackChannelValue* out)
{
    const CKeyFrameStore<CRealTrackKey>* store = GetOwnStore();
    if (!IsEnabled() || !store || store->count == 0)
        return false;
    return LookupChannel(channel, head, length, &out->real);
}

void CSequenceRealTrack::RebuildChannel(int32_t channel, float length)
{
    ClearChannel(channel);
    // Curve samples are taken as they are, and the final true keeps a channel without its own key
    // empty unless the first key has a curve.
    for (const CurveSample& sample : SampleKeys(GetOwnStore(), channel, length, 1.0f, true))
        AppendPoint(channel, sample.x, sample.y);
}

namespace {

// A component of 0 to 1 as a byte: one at or beyond 1, or below 0, gives
// 255; NaN gives 0.
uint32_t ComponentByte(float component)
{
    // Truncated, not rounded: 0.5 gives 127.5 and so 127. Because this comes before the sign test,
    // a component between -1/255 and 0 becomes zero and gives 0 instead of 255.
    const float scaled = std::trunc(component * 255.0f);
    // Has to precede the cast at the end, since converting NaN to an integer is undefined.
    if (std::isnan(scaled))
        return 0;
    if (scaled < 0.0f || scaled >= 255.0f)
        return 255;
    return uint32_t(scaled);
}

}  // namespace

uint32_t TrackColour_Pack(float alpha, float red, float green, float blue)
{
    // The same layout that KeyValue unpacks, with alpha on top and red lowest: opaque red is
    // 0xFF0000FF.
    return ComponentByte(alpha) << 24 | ComponentByte(red) | ComponentByte(green) << 8 | ComponentByte(blue) << 16;
}

bool CSequenceColorTrack::EvaluateChannel(int32_t, float head, float length, TrackChannelValue* out)
{
    const CKeyFrameStore<CColorTrackKey>* store = GetOwnStore();
    if (!IsEnabled() || !store || store->count == 0)
        return false;
    float components[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t c = 0; c < 4; ++c) {
        // Each channel's test, once the first has built the cache, passes at once.
        EnsureChannel(c, head, length);
        // One channel without points fails the whole colour, and out keeps what it had.
        if (!SampleChannel(c, head, &components[c]))
            return false;
    }
    out->colour = TrackColour_Pack(components[0], components[1], components[2], components[3]);
    return true;
}

void CSequenceColorTrack::RebuildChannel(int32_t channel, float length)
{
    ClearChannel(channel);
    // The scale applies to curve samples, which are brought from 0 to 255 down to 0 to 1; plain
    // key values were already divided in KeyValue.
    for (const CurveSample& sample : SampleKeys(GetOwnStore(), channel, length, kColourScale, false))
        AppendPoint(channel, sample.x, sample.y);
}

bool IntegrateChannel(CSequenceRealTrack* track, int32_t channel, float from, float to, float* out)
{
    const CKeyFrameStore<CRealTrackKey>* store = track ? track->GetOwnStore() : nullptr;
    // Works on points that are already there and builds none itself, so a channel that no lookup
    // has built yet gives false.
    if (!track || !out || !track->IsEnabled() || !store || store->count == 0 || channel < 0 ||
        channel >= track->channelCount || track->pointCounts[channel] <= 0)
        return false;
    const float span = to - from;
    if (span <= 0.0f) {
        *out = 0.0f;
        return true;
    }
    const int32_t n = track->pointCounts[channel];
    const TrackSamplePoint* p = track->points[channel];
    if (n == 1) {
        *out = std::fmax(span * p[0].value, 0.0f);
        // A single point is a constant, so the area is span times its value, with a negative
        // result raised to 0.
        return true;
    }
    float sum = 0.0f;
    // The stretch before the first point counts at that point's value, matching what SampleChannel
    // returns there.
    if (from < p[0].time)
        sum += (std::fmin(to, p[0].time) - from) * p[0].value;
    int32_t last = 0;
    for (int32_t i = 0; i + 1 < n && p[i].time < to; ++i) {
        last = i + 1;
        const TrackSamplePoint& a = p[i];
        const TrackSamplePoint& b = p[i + 1];
        const float start = std::fmax(from, a.time);
        const float width = std::fmin(to, b.time) - start;
        // Skips segments that end before from. It also guarantees that b lies later than a, so the
        // slope below does not divide by zero.
        if (width <= 0.0f)
            continue;
        if (track->interpolation != 1) {
            sum += width * a.value;
            continue;
        }
        const float slope = (b.value - a.value) / (b.time - a.time);
        const float startValue = from > a.time ? a.value + slope * (from - a.time) : a.value;
        // Start value times width plus the triangle above it. For points (0, 0) and (10, 10) from
        // 4 to 6, slope is 1 and startValue 4, so the area is 4 * 2 + 1 * 2 * 2 / 2 = 10.
        sum += startValue * width + slope * width * width / 2.0f;
    }
    // True when the range runs past the last point, whose value then holds for the rest. If the
    // loop stopped early, point last is already at or beyond to and nothing is added. Negative
    // parts offset positive ones in the sum, and just the total is raised to 0.
    if (to > p[last].time)
        sum += (to - std::fmax(from, p[last].time)) * p[last].value;
    *out = std::fmax(sum, 0.0f);
    return true;
}
