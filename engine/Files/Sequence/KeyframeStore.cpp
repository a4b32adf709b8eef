/*
 * Keeps the keyframes of one key class in an owned array and answers which of them a position or a
 * move of the playing head meets. AddKeyframe finds a slot with InsertionPoint and grows the array
 * through Reserve, while ReplaceKeyframes takes a ready list as it comes. The lookups bisect on
 * the keyframes' frames, so their answers depend on ascending order. FindKeyframesInRange cuts a
 * step into at most two straight moves and gives each to FindKeyframesBetween, which gets the ends
 * of its run from LastStartingBefore.
 */
#include "Files/Sequence/KeyframeStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Code/GC/GC.h"
#include "Platform/MemoryManager.h"

namespace {

// One binary search for the greatest index whose keyframe passes a test (0
// when none does), over keyframes that pass it first and then fail it.
struct KeyframeBisection {
    int32_t low = 0;
    int32_t high;
    int32_t probe;

    explicit KeyframeBisection(int32_t count) : high(count), probe(count / 2) { }

    // The steps that bring a range of count down to one keyframe. Further
    // steps leave the probe where it is, so searches of one store may take
    // the same steps whatever their keyframes answer.
    static int32_t Steps(int32_t count) { return int32_t(std::bit_width(uint32_t(count - 1))); }

    // Before the range is down to one, low is 0 or a passing index and high is the count or a
    // failing one. With 5 keyframes that all pass, the probe goes 2, 3, 4 in the three steps that
    // Steps(5) gives.
    void Step(bool passes)
    {
        low = passes ? probe : low;
        high = passes ? high : probe;
        probe = (low + high) / 2;
    }
};

}  // namespace

IKeyframeStore::IKeyframeStore()
{
    objectKind = OBJECT_KIND_KEYFRAME_STORE;
    // Only the base part exists while this runs, so the setup may register accessors but not go
    // through the key class: a dynamic_cast to CKeyFrameStore<T> would still fail here.
    KeyframeStore_SetupStruct(this);
}

template <typename T>
CKeyFrameStore<T>::~CKeyFrameStore()
{
    MemoryManager_Free(keyframes);
    count = 0;
}

template <typename T>
bool CKeyFrameStore<T>::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (int32_t i = 0; i < count; ++i)
        GC_MarkGray(keyframes[i], false);
    return true;
}

template <typename T>
void CKeyFrameStore<T>::RecomputeChangeStamp()
{
    // Read once before the loop, so each keyframe is folded against the stamp the store had on
    // entry, even if a fold raises changeStamp.
    const int32_t stamp = changeStamp;
    for (int32_t i = 0; i < count; ++i)
        SequenceBase_FoldChild(this, keyframes[i], stamp);
}

template <typename T>
bool CKeyFrameStore<T>::Reserve(int32_t wanted)
{
    if (wanted <= capacity)
        return true;
    // The result goes to a local first, so that a failed growth leaves keyframes and capacity
    // describing the old array.
    auto* grown = static_cast<Keyframe<T>**>(LX_REALLOC(keyframes, size_t(wanted) * sizeof(Keyframe<T>*)));
    if (!grown)
        return false;
    keyframes = grown;
    capacity = wanted;
    return true;
}

template <typename T>
int32_t CKeyFrameStore<T>::InsertionPoint(float frame) const
{
    // Keyframes mostly arrive in frame order. A NaN frame orders after every
    // number, so the keyframes before it stay sorted for the search.
    if (count == 0 || keyframes[count - 1]->frame <= frame || std::isnan(frame))
        return count;
    // True for the keyframes that stay in front of the new one. With frames 0, 10 and 20, a frame
    // of 15 passes the first two and goes in at 2. A NaN frame at the back fails, so numbers added
    // later go in before it.
    const auto after = [frame](const Keyframe<T>* keyframe) { return keyframe->frame <= frame; };
    return int32_t(std::partition_point(keyframes, keyframes + count, after) - keyframes);
}

template <typename T>
bool CKeyFrameStore<T>::AddKeyframe(float frame, float length, bool stretch, bool disabled,
                                    typename Keyframe<T>::ChannelMap* channels)
{
    // An equal frame can only stand just before the insertion point.
    const int32_t at = InsertionPoint(frame);
    if (at > 0 && keyframes[at - 1]->frame == frame)
        return false;
    // Growth comes before the keyframe is made, so a failure here returns while the channel map is
    // still the caller's. Capacity runs 1, 2, 4, 8.
    if (count == capacity && !Reserve(capacity ? capacity * 2 : 1))
        return false;
    auto* keyframe = new Keyframe<T>(channels);
    keyframe->frame = frame;
    keyframe->length = length;
    keyframe->stretch = stretch;
    keyframe->disabled = disabled;
    // Opens the slot by moving the tail up one. With count 3 and at 1, two pointers move to slots
    // 2 and 3; the capacity check above made room for the last.
    memmove(keyframes + at + 1, keyframes + at, size_t(count - at) * sizeof(Keyframe<T>*));
    keyframes[at] = keyframe;
    ++count;
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkChanged();
    MarkChanged();
    return true;
}

template <typename T>
bool CKeyFrameStore<T>::ReplaceKeyframes(Keyframe<T>* const* list, int32_t listCount)
{
    // Rounds up to a power of two, so a list of 5 reserves 8. A shorter list keeps the present
    // array, and an empty one just sets count to 0.
    if (listCount > capacity && !Reserve(int32_t(std::bit_ceil(uint32_t(listCount)))))
        return false;
    count = listCount;
    for (int32_t i = 0; i < listCount; ++i) {
        keyframes[i] = list[i];
        GC_WriteBarrier(this, list[i]);
    }
    return true;
}

template <typename T>
float CKeyFrameStore<T>::EndOf(int32_t index) const
{
    const Keyframe<T>* keyframe = keyframes[index];
    if (!keyframe->stretch)
        return keyframe->frame + keyframe->length;
    return index + 1 < count ? keyframes[index + 1]->frame : std::numeric_limits<float>::infinity();
}

template <typename T>
bool CKeyFrameStore<T>::Holds(int32_t index, float position) const
{
    // Half open: a keyframe at 10 of length 5 holds 10 but not 15, so one that starts at 15 takes
    // over without both matching.
    return position >= keyframes[index]->frame && position < EndOf(index);
}

template <typename T>
int32_t CKeyFrameStore<T>::FindKeyframeAt(float position, float sequenceLength) const
{
    if (count == 0)
        return -1;
    int32_t probe = count / 2;
    if (count > 1) {
        int32_t low = 0;
        int32_t high = count;
        // Ends with the probe on the last keyframe that starts at or before the position, or on 0.
        // That one may have ended already, so it is tested once more below.
        while (probe != low) {
            if (Holds(probe, position))
                return probe;
            if (position < keyframes[probe]->frame)
                high = probe;
            else
                low = probe;
            probe = (low + high) / 2;
        }
    }
    if (Holds(probe, position))
        return probe;
    // Holds leaves out the end itself. With a last keyframe at 90 of length 10 in a sequence of
    // 100, position 100 fails Holds and is accepted here.
    if (probe == count - 1 && position == sequenceLength && EndOf(probe) == sequenceLength)
        return probe;
    return -1;
}

template <typename T>
float CKeyFrameStore<T>::GetKeyframeDuration(int32_t index, float sequenceLength) const
{
    if (index < 0 || index >= count)
        return 0.0f;
    const Keyframe<T>* keyframe = keyframes[index];
    if (!keyframe->stretch)
        return keyframe->length;
    const float until = index + 1 < count ? keyframes[index + 1]->frame : sequenceLength;
    // One less than the distance to the next start: a stretch keyframe at 10 followed by one at 30
    // gives 19.
    return until - keyframe->frame - 1.0f;
}

template <typename T>
void CKeyFrameStore<T>::LastStartingBefore(float lo, float hi, bool highClosed, int32_t* start, int32_t* end) const
{
    // Needs at least one keyframe, since a probe is read in the loop; FindKeyframesBetween turns
    // an empty store away first.
    KeyframeBisection low(count);
    KeyframeBisection high(count);
    // The two searches are independent; stepping them together lets their
    // loads overlap.
    for (int32_t steps = KeyframeBisection::Steps(count); steps > 0; --steps) {
        const float lowFrame = keyframes[low.probe]->frame;
        const float highFrame = keyframes[high.probe]->frame;
        low.Step(lowFrame <= lo);
        high.Step(highFrame < hi || (highClosed && highFrame == hi));
    }
    *start = low.probe;
    *end = high.probe;
}

template <typename T>
bool CKeyFrameStore<T>::FindKeyframesBetween(float from, float to, int32_t* first, int32_t* last, float direction,
                                             bool inclusive, float limit) const
{
    if (count == 0)
        return false;
    const float lo = from < to ? from : to;
    const float hi = from < to ? to : from;
    // A closed low end admits a keyframe ending exactly there, a closed high
    // end one starting exactly there.
    const bool lowClosed = direction > 0.0f || (inclusive && lo == 0.0f);
    // Forward moves close the low end and backward ones the high end, so steps that meet at a
    // frame share it out. Moving 16 to 20 skips a keyframe starting at 20, and the next move from
    // 20 takes it. With inclusive set, a forward move that reaches limit takes one starting there
    // too, as no later step would.
    const bool highClosed = direction <= 0.0f || (inclusive && hi == limit);
    const float firstFrame = keyframes[0]->frame;
    // Past this test keyframe 0 starts within the high end, so an end of 0 from the search is a
    // real match and not its none-found value.
    if (highClosed ? firstFrame > hi : firstFrame >= hi)
        return false;
    const Keyframe<T>* lastKeyframe = keyframes[count - 1];
    const float lastEnd = lastKeyframe->frame + lastKeyframe->length;
    if (!lastKeyframe->stretch && (lastEnd < lo || (lastEnd == lo && !lowClosed)))
        return false;
    int32_t start = 0;
    int32_t end = 0;
    LastStartingBefore(lo, hi, highClosed, &start, &end);
    const float startEnd = keyframes[start]->frame + keyframes[start]->length;
    // The search looked at starts alone, so the keyframe found may be over before lo. If it was
    // also the last one within hi, start now exceeds end and the move met nothing.
    if (startEnd < lo || (startEnd == lo && !lowClosed))
        ++start;
    if (end < start)
        return false;
    const bool backwards = from > to;
    *first = backwards ? end : start;
    *last = backwards ? start : end;
    return true;
}

template <typename T>
bool CKeyFrameStore<T>::FindKeyframesInRange(int32_t loopMode, float stepsPerFrame, float sequenceLength, float from,
                                             float to, float direction, int32_t* firsts, int32_t* lasts, bool inclusive,
                                             bool wrapped)
{
    firsts[0] = firsts[1] = lasts[0] = lasts[1] = -1;
    bool found = false;
    auto run = [&](int32_t slot, float a, float b, float d, bool closedAtLimit, float limit) {
        // A search that finds nothing leaves its outputs, so that slot keeps the -1 set above.
        found |= FindKeyframesBetween(a, b, &firsts[slot], &lasts[slot], d, closedAtLimit, limit);
    };
    const float length = sequenceLength;
    const bool forward = direction > 0.0f;
    switch (loopMode) {
    case SEQUENCE_PLAY_ONCE:
        run(0, from, to, direction, inclusive, length);
        break;
    case SEQUENCE_LOOP:
        // Going forward in a sequence of 100, a step from 95 to 5 fails this test and is searched
        // as 95 to 100 in slot 0 and 0 to 5 in slot 1.
        if (!wrapped && (forward ? from <= to : to <= from)) {
            run(0, from, to, direction, inclusive, length);
            break;
        }
        // The head wrapped: up to the end it left, then on from the other end.
        if (!(inclusive && from == (forward ? length : 0.0f)))
            run(0, from, forward ? length : 0.0f, direction, inclusive, length);
        run(1, forward ? 0.0f : length, to, direction, inclusive, length);
        break;
    case SEQUENCE_PING_PONG: {
        // A move shorter than almost a whole step can only come from a turn.
        const float shortest = stepsPerFrame > 0.0f ? 0.99f / stepsPerFrame : 0.0f;
        const float moved = forward ? to - from : from - to;
        // With a movement of 2 per step, stepsPerFrame is 0.5 and shortest is 1.98. A forward step
        // from 0.5 to 1.5 moved just 1, so it is searched as 0.5 back to 0, then 0 to 1.5.
        if (!wrapped && moved >= 0.0f && moved >= shortest) {
            run(0, from, to, direction, false, -1.0f);
            break;
        }
        // The head turned at the end behind it: back to that end, then on.
        const float turn = forward ? 0.0f : length;
        // With inclusive set, a head already standing on the turning end has no way back to
        // search, so slot 0 stays at -1.
        if (!(inclusive && (forward ? from <= 0.0f : from >= length)))
            run(0, from, turn, -direction, false, -1.0f);
        run(1, turn, to, direction, inclusive, length);
        break;
    }
    default:
        return false;
    }
    return found;
}

#define SEQUENCE_STORE(T) template class CKeyFrameStore<T>;
// The header declares these instantiations extern, so the member definitions above are compiled
// here for the classes in this list.
SEQUENCE_KEY_CLASSES(SEQUENCE_STORE)
#undef SEQUENCE_STORE
