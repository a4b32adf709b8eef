// Keyframe stores: adding in frame order, the keyframe at a position with
// the end-of-sequence rule, durations, the runs crossed by one step under
// each loop mode, stamps, and the classes and defaults of keyframes and keys.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using KeyframeStores = SequenceTest;

TEST_F(KeyframeStores, KeyframesGoInFrameOrderAndAFrameIsTakenOnce)
{
    // Each description is frame, length, stretch, disabled. The disabled keyframe at 5 is added
    // last and must end up in the middle with its flag.
    auto* store = StoreOf({{10, 1}, {0, 1}, {5, 1, false, true}});
    EXPECT_EQ(FramesOf(store), (std::vector<float>{0, 5, 10}));
    EXPECT_TRUE(store->keyframes[1]->disabled);
    EXPECT_FALSE(store->keyframes[0]->disabled);
    EXPECT_EQ(store->GetKeyframeCount(), 3);

    auto* channels = new Keyframe<CGraphicTrackKey>::ChannelMap(1);
    auto* key = new CGraphicTrackKey();
    channels->Insert(0, key);
    // Frame 5 is taken, so the add returns false and the count stays at 3, even though the length
    // differs.
    EXPECT_FALSE(store->AddKeyframe(5, 2, false, false, channels));
    EXPECT_EQ(store->count, 3);
    ASSERT_NE(channels->Find(0), nullptr) << "a refused map stays the caller's";
    EXPECT_EQ(channels->Find(0)->value, key);
    // The refused map was not taken over, so it has to be deleted here. After a successful add the
    // keyframe holds it and the caller must leave it alone.
    delete channels;
}

// The frames added in turn, each keyframe's length its place in the order
// of adding: what the store holds, as (frame, length) in store order.
std::vector<std::pair<float, float>> AddedInTurn(const std::vector<float>& frames)
{
    auto* store = new CKeyFrameStore<CGraphicTrackKey>();
    for (size_t i = 0; i < frames.size(); ++i) {
        auto* channels = new Keyframe<CGraphicTrackKey>::ChannelMap(1);
        // The length carries the place in the adding order, which later tells which of several
        // keyframes on one frame was kept.
        if (!store->AddKeyframe(frames[i], float(i), false, false, channels))
            delete channels;
    }
    std::vector<std::pair<float, float>> held;
    for (int32_t i = 0; i < store->count; ++i)
        held.emplace_back(store->keyframes[i]->frame, store->keyframes[i]->length);
    return held;
}

// The frames in ascending order, the first added of each frame kept.
std::vector<std::pair<float, float>> SortedFirstOfEachFrame(const std::vector<float>& frames)
{
    std::vector<std::pair<float, float>> expected;
    for (size_t i = 0; i < frames.size(); ++i)
        expected.emplace_back(frames[i], float(i));
    // The sort has to be stable: equal frames stay in adding order, and the unique below keeps the
    // first of each run, which is then the first one added. NaN would break this ordering, so the
    // NaN test spells out its result by hand.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    expected.erase(
        std::unique(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        expected.end());
    return expected;
}

std::vector<float> Shuffled(int32_t count, int32_t distinct)
{
    std::vector<float> frames;
    // A fixed scatter, the same on each run. With 397 distinct values, which is prime, the
    // multiples of 7919 pass through all 397 remainders before repeating, so 1000 frames give each
    // one two or three times. The product stays far below the int32 limit for such counts (999 *
    // 7919 = 7911081).
    for (int32_t i = 0; i < count; ++i)
        frames.push_back(float((i * 7919) % distinct) * 0.5f);
    return frames;
}

TEST_F(KeyframeStores, AddsInAnyOrderKeepFrameOrderAndTheFirstKeyframeOfAFrame)
{
    // Ascending frames go in at the end and descending ones at the front, the two extremes for
    // finding the place of a new keyframe.
    std::vector<float> ascending(1000);
    std::vector<float> descending(1000);
    for (int32_t i = 0; i < 1000; ++i) {
        ascending[size_t(i)] = float(i);
        descending[size_t(i)] = float(999 - i);
    }
    // For the short run {3, 3, 1, 3, 2, 1, 4, 4, 0} the store ends up with frames 0, 1, 2, 3, 4
    // and the lengths 8, 2, 4, 0, 6, the places where each frame first appears. In the last list
    // -0 equals 0, so the third add is refused and 0 keeps length 0.
    const std::pair<const char*, std::vector<float>> orders[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"scattered, each frame twice or more", Shuffled(1000, 397)},
        {"runs of one frame between others", {3, 3, 1, 3, 2, 1, 4, 4, 0}},
        {"minus zero is zero", {0.0f, 1, -0.0f, -1}},
    };
    for (const auto& [name, frames] : orders)
        EXPECT_EQ(AddedInTurn(frames), SortedFirstOfEachFrame(frames)) << name;
}

// NaN equals no frame, so it is never refused; it goes after every number,
// leaving the others in order.
TEST_F(KeyframeStores, ANaNFrameGoesLastAndLeavesTheOthersInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Seven adds leave six keyframes: the second 9 is refused, while both NaN frames are accepted
    // because they equal nothing, not even each other.
    const std::vector<std::pair<float, float>> held = AddedInTurn({5, nan, 1, 9, nan, 3, 9});
    ASSERT_EQ(held.size(), 6u);
    // The numbers are compared apart from the rest, since a pair holding NaN never equals another.
    const std::vector<std::pair<float, float>> numbers(held.begin(), held.begin() + 4);
    EXPECT_EQ(numbers, (std::vector<std::pair<float, float>>{{1, 2}, {3, 5}, {5, 0}, {9, 3}}));
    EXPECT_TRUE(std::isnan(held[4].first) && std::isnan(held[5].first));
    // The two NaN keyframes keep the order in which they were added, second and fifth.
    EXPECT_EQ(held[4].second, 1);
    EXPECT_EQ(held[5].second, 4);
}

// One lookup: the store's keyframes, the position, the sequence's length and the index expected,
// or -1 for none. A plain keyframe covers its start but not its end, so at 10 the one starting
// there is found. The end counts just when it is also the sequence's end: 20 finds nothing with
// length 60, but index 1 with length 20. A stretch keyframe ignores its length and reaches to the
// next one.
struct AtCase {
    const char* name;
    std::initializer_list<KeyframeDesc> keyframes;
    float position;
    float sequenceLength;
    int32_t found;
};

const AtCase kAtCases[] = {
    {"the next keyframe starts where one ends", {{0, 10}, {10, 10}}, 10, 60, 1},
    {"inside the first", {{0, 10}, {10, 10}}, 5, 60, 0},
    {"after the last", {{0, 10}, {10, 10}}, 20, 60, -1},
    {"on the end of the sequence", {{0, 10}, {10, 10}}, 20, 20, 1},
    {"before the first", {{0, 10}, {10, 10}}, -1, 60, -1},
    {"in a stretch keyframe", {{0, 10, true}, {30, 10}}, 25, 60, 0},
    {"where a stretch keyframe ends", {{0, 10, true}, {30, 10}}, 30, 60, 1},
    {"a last stretch keyframe has no end", {{0, 10}, {30, 1, true}}, 500, 60, 1},
    {"one keyframe", {{4, 2}}, 5, 60, 0},
    {"an empty store", {}, 0, 0, -1},
};

TEST_F(KeyframeStores, TheKeyframeAtAPosition)
{
    for (const AtCase& c : kAtCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreOf(c.keyframes)->FindKeyframeAt(c.position, c.sequenceLength), c.found);
    }
}

TEST_F(KeyframeStores, DurationsOfPlainAndStretchKeyframes)
{
    // A stretch keyframe lasts until one frame before the next one, or before the sequence's end
    // if it is the last: 30 - 0 - 1 = 29 and 60 - 40 - 1 = 19. A plain one returns its own length,
    // 7. Indexes outside the store, here 3 and -1, give 0.
    auto* store = StoreOf({{0, 10, true}, {30, 7}, {40, 5, true}});
    const std::pair<int32_t, float> durations[] = {{0, 29}, {1, 7}, {2, 19}, {3, 0}, {-1, 0}};
    for (const auto& [index, duration] : durations)
        EXPECT_EQ(store->GetKeyframeDuration(index, 60), duration) << index;
    // A single stretch keyframe is also the last, so it is measured against the sequence's end: 60
    // - 30 - 1 = 29.
    EXPECT_EQ(StoreOf({{30, 1, true}})->GetKeyframeDuration(0, 60), 29);
}

// One step of the head and the keyframes it must cross. A step that wraps or turns is searched as
// two runs. Going from 55 to 5 in a loop of 60 covers 55 to 60, which meets the keyframe at 56
// (index 3), and then 0 to 5, which meets index 0.
struct RunCase {
    const char* name;
    int32_t loopMode;
    float from;
    float to;
    float direction;
    // Closes the high end when that end is the sequence's limit: from 30 to 56 the keyframe at 56
    // is met with length 56 but not with 60. It also skips a first run that would start right on
    // the turning point, as for a loop starting at 60.
    bool inclusive;
    // Whether the head passed an end in this step. A loop then splits the step into two runs,
    // while playing once ignores it.
    bool wrapped;
    bool found;
    // Element 0 belongs to the run before the wrap or turn and element 1 to the one after it; -1
    // in both arrays means that the run meets nothing. In ping-pong a move shorter than the step
    // also means a turn: from 0.2 down to 0 and up to 0.8 makes the full step of 1.
    int32_t firsts[2];
    int32_t lasts[2];
    float sequenceLength = 60;
};

// Keyframes at 0, 10, 20 and 56, each 5 long; one frame per step.
const RunCase kRunCases[] = {
    {"forward: a keyframe ending at the start is met", 0, 5, 15, 1, false, false, true, {0, -1}, {1, -1}},
    {"backward: one ending at the low end is not", 0, 15, 5, -1, false, false, true, {1, -1}, {1, -1}},
    {"play once never splits", 0, 20, 25, 1, false, true, true, {2, -1}, {2, -1}},
    {"the high end is open below the limit", 0, 30, 56, 1, true, false, false, {-1, -1}, {-1, -1}, 60},
    {"inclusive closes the high end at the limit", 0, 30, 56, 1, true, false, true, {3, -1}, {3, -1}, 56},
    {"loop without wrapping", 1, 5, 15, 1, false, false, true, {0, -1}, {1, -1}},
    {"loop forward across the end", 1, 55, 5, 1, false, true, true, {3, 0}, {3, 0}},
    {"loop backward across the start", 1, 5, 55, -1, false, true, true, {0, 3}, {0, 3}},
    {"inclusive loop from the end skips its first run", 1, 60, 5, 1, true, true, true, {-1, 0}, {-1, 0}},
    {"ping-pong: a short move turned at 0", 2, 0.2f, 0.8f, 1, true, false, true, {0, 0}, {0, 0}},
    {"ping-pong: a whole step is one run", 2, 5, 15, 1, true, false, true, {0, -1}, {1, -1}},
    {"ping-pong: turned at the end", 2, 58, 57, -1, false, true, true, {3, 3}, {3, 3}},
    {"inclusive ping-pong from 0 skips the turn", 2, 0, 0.5f, 1, true, false, true, {-1, 0}, {-1, 0}},
    {"no such loop mode", 3, 5, 15, 1, false, false, false, {-1, -1}, {-1, -1}},
};

TEST_F(KeyframeStores, RunsCrossedByOneStep)
{
    auto* store = StoreOf({{0, 5}, {10, 5}, {20, 5}, {56, 5}});
    IKeyframeStore* any = store;
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        // No case expects 7, so an output the call forgot to write would show. Even when nothing
        // is found, this search must set all four to -1.
        int32_t firsts[2] = {7, 7};
        int32_t lasts[2] = {7, 7};
        EXPECT_EQ(any->FindKeyframesInRange(c.loopMode, 1, c.sequenceLength, c.from, c.to, c.direction, firsts, lasts,
                                            c.inclusive, c.wrapped),
                  c.found);
        EXPECT_EQ(std::vector<int32_t>(firsts, firsts + 2), std::vector<int32_t>(c.firsts, c.firsts + 2));
        EXPECT_EQ(std::vector<int32_t>(lasts, lasts + 2), std::vector<int32_t>(c.lasts, c.lasts + 2));
    }
}

TEST_F(KeyframeStores, ADirectionBackwardsOpensTheLowEnd)
{
    // Only the direction tells whether a keyframe ending exactly at 0 is met.
    auto* store = StoreOf({{-1, 1}, {0.1f, 0.01f}, {0.15f, 0.01f}});
    int32_t first = -1;
    int32_t last = -1;
    // The search runs from the higher position to the lower, so first is the higher index. The
    // keyframe from -1 to 0 touches the range just at its low end: with direction -1 it is left
    // out and last is 1, with direction 1 it is met and last is 0.
    ASSERT_TRUE(store->FindKeyframesBetween(0.2f, 0, &first, &last, -1, false, -1));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 1));
    ASSERT_TRUE(store->FindKeyframesBetween(0.2f, 0, &first, &last, 1, false, -1));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 0));

    // A ping-pong turn at 0 searches back down to 0 against the head's
    // direction, so a keyframe ending exactly at 0 is not met on the way.
    int32_t firsts[2];
    int32_t lasts[2];
    // The move of 0.6 is shorter than the step of 1, so the head turned at 0. The run from 0.2
    // down to 0 meets nothing, as the keyframe at 0.5 is out of reach. The run from 0 up to 0.8
    // meets both.
    ASSERT_TRUE(StoreOf({{-1, 1}, {0.5f, 1}})
                    ->FindKeyframesInRange(SEQUENCE_PING_PONG, 1, 60, 0.2f, 0.8f, 1, firsts, lasts, true, false));
    EXPECT_EQ(std::vector<int32_t>(firsts, firsts + 2), (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(std::vector<int32_t>(lasts, lasts + 2), (std::vector<int32_t>{-1, 1}));
    // Unlike the search over a whole step, this one writes its outputs just on success, so callers
    // must check the result before using them.
    first = last = 9;
    EXPECT_FALSE(StoreOf({})->FindKeyframesBetween(0, 5, &first, &last, 1, false, 60));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(9, 9)) << "nothing found leaves the outputs";
}

TEST_F(KeyframeStores, AStoreOutOfOrderIsSearchedInThatOrder)
{
    auto* store = StoreOf({});
    std::vector<Keyframe<CGraphicTrackKey>*> list;
    for (float frame : {0.0f, 30.0f, 10.0f, 5.0f, 20.0f}) {
        list.push_back(new Keyframe<CGraphicTrackKey>());
        list.back()->frame = frame;
        list.back()->length = 1;
    }
    // A list write keeps the order given, which is how the store comes to be unsorted; adding the
    // same keyframes one by one would have sorted them.
    ASSERT_TRUE(store->ReplaceKeyframes(list.data(), 5));
    // The binary searches probe 10, 5 and 20 in turn.
    int32_t first = -1;
    int32_t last = -1;
    // The search starts at index 2: the keyframe at 10 ends at 11, before 12, so it goes right. At
    // index 3 the one at 5 ends at 6, so it goes right again, to index 4, where 20 lies in the
    // range. The keyframe at 30 in index 1 is never looked at.
    ASSERT_TRUE(store->FindKeyframesBetween(12, 25, &first, &last, 1, false, 60));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(4, 4));
}

TEST_F(KeyframeStores, AddingGivesTheKeyframeAndThenTheStoreANewStamp)
{
    auto* store = StoreOf({});
    const int32_t before = g_SequenceChangeCounter;
    Keyframe<CGraphicTrackKey>* keyframe = AddKeyframeWithKey(store, {0, 1});
    ASSERT_NE(keyframe, nullptr);
    EXPECT_GE(keyframe->changeStamp, before);
    // The store is stamped after its keyframe, so its own stamp covers the add.
    EXPECT_GT(store->changeStamp, keyframe->changeStamp);
    // The comparison is strict: a store has not changed since its own stamp. A caller can keep the
    // stamp it saw last and ask again with it.
    EXPECT_FALSE(store->HasChangedSince(store->changeStamp));
}

TEST_F(KeyframeStores, AStoreSeesItsKeyframesAndKeysChange)
{
    auto* store = StoreOf({{0, 1}});
    int32_t stamp = store->changeStamp;
    EXPECT_FALSE(store->HasChangedSince(stamp));
    // The key is reached through the store and marked by itself; the store has to find the change
    // when asked.
    CGraphicTrackKey* key = store->keyframes[0]->GetFirstKeyData();
    key->MarkChanged();
    // Asking is not a plain read. The store looks through its keyframes and their keys and takes
    // over the newest stamp, which the next line relies on.
    EXPECT_TRUE(store->HasChangedSince(stamp));
    EXPECT_EQ(store->changeStamp, key->changeStamp);

    stamp = store->changeStamp;
    auto* newer = new Keyframe<CGraphicTrackKey>();
    // The new keyframe got its stamp when it was created, after the store's. The store's own stamp
    // stays the same until HasChangedSince is called, and then becomes the keyframe's.
    ASSERT_TRUE(store->ReplaceKeyframes(&newer, 1));
    EXPECT_EQ(store->changeStamp, stamp) << "a list write takes no stamp of its own";
    EXPECT_TRUE(store->HasChangedSince(stamp));
    EXPECT_EQ(store->changeStamp, newer->changeStamp);
}

TEST_F(KeyframeStores, AListWriteKeepsItsOrderAndGrowsToAPowerOfTwo)
{
    auto* store = StoreOf({{0, 1}});
    std::vector<Keyframe<CGraphicTrackKey>*> list;
    for (float frame : {30.0f, 10.0f, 20.0f, 0.0f, 5.0f}) {
        list.push_back(new Keyframe<CGraphicTrackKey>());
        list.back()->frame = frame;
    }
    // Five entries need more room than the store has, and the capacity goes to 8, the next power
    // of two. The later write of two entries lowers the count but gives no room back.
    ASSERT_TRUE(store->ReplaceKeyframes(list.data(), 5));
    EXPECT_EQ(FramesOf(store), (std::vector<float>{30, 10, 20, 0, 5}));
    EXPECT_EQ(store->capacity, 8);
    ASSERT_TRUE(store->ReplaceKeyframes(list.data(), 2));
    EXPECT_EQ(store->count, 2);
    EXPECT_EQ(store->capacity, 8);
}

TEST_F(KeyframeStores, TheFirstKeyIsTheFirstUsedChannelSlot)
{
    auto* keyframe = new Keyframe<CRealTrackKey>();
    // A keyframe without keys gives null, so callers have to check before using the key.
    EXPECT_EQ(keyframe->GetFirstKeyData(), nullptr);
    auto* channels = new Keyframe<CRealTrackKey>::ChannelMap(8);
    auto* key = new CRealTrackKey();
    // The key sits on channel 3, with nothing on channel 0, so the lookup has to go by the first
    // used slot and not by a fixed channel.
    channels->Insert(3, key);
    // The keyframe takes over the map, so it is not deleted here.
    keyframe->TakeChannels(channels);
    EXPECT_EQ(keyframe->GetFirstKeyData(), key);
}

// The key is made by a function and not stored, because the test needs two separate keys of each
// class to compare their prototypes.
struct KeyClassCase {
    const char* name;
    std::function<CTrackKeyBase*()> make;
    const char* className;
};

const KeyClassCase kKeyClasses[] = {
    {"audio", [] { return new CAudioTrackKey(); }, "SequenceAudioKeyframeData"},
    {"bool", [] { return new CBoolTrackKey(); }, "SequenceBoolKeyframeData"},
    {"colour", [] { return new CColorTrackKey(); }, "SequenceColourKeyframeData"},
    {"graphic", [] { return new CGraphicTrackKey(); }, "SequenceGraphicKeyframeData"},
    {"instance", [] { return new CInstanceTrackKey(); }, "SequenceInstanceKeyframeData"},
    {"message", [] { return new CMessageEventKey(); }, "SequenceMessageEventKeyframeData"},
    {"moment", [] { return new CMomentEventKey(); }, "SequenceKeyframeData"},
    {"real", [] { return new CRealTrackKey(); }, "SequenceRealKeyframeData"},
    {"sequence", [] { return new CSequenceTrackKey(); }, "SequenceSequenceKeyframeData"},
    {"sprite frames", [] { return new CSpriteFramesTrackKey(); }, "SequenceSpriteFramesKeyframeData"},
    {"string", [] { return new CStringTrackKey(); }, "SequenceStringKeyframeData"},
    {"text", [] { return new CTextTrackKey(); }, "SequenceTextKeyframeData"},
};

TEST_F(KeyframeStores, KeysKeyframesAndStoresCarryTheirClasses)
{
    for (const KeyClassCase& c : kKeyClasses) {
        SCOPED_TRACE(c.name);
        CTrackKeyBase* key = c.make();
        EXPECT_EQ(key->objectKind, 16);
        EXPECT_EQ(key->channel, -1);
        EXPECT_STREQ(key->className, c.className);
        ASSERT_NE(key->prototype, nullptr);
        // One side is a std::string so that the text is compared and not the pointers.
        EXPECT_EQ(key->prototype->className, std::string(c.className) + "Prototype");
        EXPECT_EQ(c.make()->prototype, key->prototype) << "one prototype per class";
    }
    auto* keyframe = new Keyframe<CTextTrackKey>();
    EXPECT_EQ(keyframe->objectKind, 15);
    EXPECT_STREQ(keyframe->className, "SequenceKeyframe");
    EXPECT_STREQ(keyframe->prototype->className, "SequenceKeyframePrototype");
    // Keyframes of different key classes share one prototype, whereas each key class has its own.
    EXPECT_EQ((new Keyframe<CBoolTrackKey>())->prototype, keyframe->prototype);
    auto* store = new CKeyFrameStore<CTextTrackKey>();
    EXPECT_EQ(store->objectKind, 14);
    EXPECT_STREQ(store->className, "SequenceKeyframeStore");
    // The store has a class name of its own but the plain object prototype, so its "keyframes"
    // member is found on the store itself.
    EXPECT_STREQ(store->prototype->className, "[[Object]]");
    EXPECT_TRUE(store->HasMember("keyframes"));
    EXPECT_EQ(Number(ReadMember(new CMomentEventKey(), "event")), -1);
}

TEST_F(KeyframeStores, KeysStartWithTheirDefaults)
{
    auto* audio = new CAudioTrackKey();
    // The indexes of these keys start at -1, so a new key refers to nothing until it is given
    // something. The image index of a sprite frames key is the exception: it starts at 0.
    EXPECT_EQ(std::make_tuple(audio->soundIndex, audio->emitterIndex, audio->playbackMode), std::make_tuple(-1, -1, 0));
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(colour->colour, 0xFFFFFFFFu);
    EXPECT_EQ(std::make_pair(colour->curve.embedded, colour->curve.index), std::make_pair(0, -1));
    EXPECT_EQ(colour->curve.curve, nullptr);
    EXPECT_EQ((new CGraphicTrackKey())->spriteIndex, -1);
    EXPECT_EQ((new CInstanceTrackKey())->objectIndex, -1);
    EXPECT_EQ((new CSequenceTrackKey())->sequenceIndex, -1);
    EXPECT_EQ((new CSpriteFramesTrackKey())->imageIndex, 0);
    auto* text = new CTextTrackKey();
    EXPECT_EQ(text->text, nullptr);
    EXPECT_EQ(std::make_tuple(text->wrap, text->alignment, text->fontIndex), std::make_tuple(false, 0, -1));
}

TEST_F(KeyframeStores, TheCurveOfARealOrColourKey)
{
    CAnimCurve* tableCurve = AnimCurveManager_Create();
    auto* own = new CAnimCurve();
    auto* key = new CRealTrackKey();
    // A new key has index -1 and no embedded curve, so there is nothing to resolve.
    EXPECT_EQ(key->curve.Resolve(), nullptr);
    key->curve.index = tableCurve->index;
    EXPECT_EQ(key->curve.Resolve(), tableCurve);
    key->curve.curve = own;
    EXPECT_EQ(key->curve.Resolve(), tableCurve) << "an embedded curve counts only when flagged";
    key->curve.embedded = 1;
    EXPECT_EQ(key->curve.Resolve(), own);
    // With the flag still up but no curve behind it, the lookup falls back to the table index
    // instead of returning null.
    key->curve.curve = nullptr;
    EXPECT_EQ(key->curve.Resolve(), tableCurve);
    // Just one curve was created in the table, so index 5 lies outside it and gives null.
    key->curve.index = 5;
    EXPECT_EQ(key->curve.Resolve(), nullptr);
}

TEST_P(SequenceRelease, KeysAndKeyframesKeepWhatTheyHold)
{
    auto* keyframe = new Keyframe<CRealTrackKey>();
    auto* channels = new Keyframe<CRealTrackKey>::ChannelMap(1);
    auto* real = new CRealTrackKey();
    auto* colour = new CColorTrackKey();
    real->curve.curve = new CAnimCurve();
    colour->curve.curve = new CAnimCurve();
    // The curve pointers were assigned directly to the fields, so the collector has to be told of
    // each new reference from key to curve.
    GC_WriteBarrier(real, real->curve.curve);
    GC_WriteBarrier(colour, colour->curve.curve);
    channels->Insert(0, real);
    keyframe->TakeChannels(channels);
    // The real key is not kept by itself. It has to survive through the keyframe and its channel
    // map, and its curve through the key. The colour key is in no keyframe and is kept directly.
    Keep(keyframe);
    Keep(colour);
    // The watches are set up before the collection, so that they can tell afterwards whether each
    // object was freed without touching it.
    const Watched watchReal(real), watchCurve(real->curve.curve), watchColourCurve(colour->curve.curve);
    CollectAll();
    EXPECT_FALSE(watchReal.Freed());
    EXPECT_FALSE(watchCurve.Freed());
    EXPECT_FALSE(watchColourCurve.Freed());
}

}  // namespace
