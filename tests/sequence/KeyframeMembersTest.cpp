// Keyframe stores, keyframes and keys as script structs: lists replaced as
// given (unsorted, of the right key class only), channels read sorted whole
// and in slot order by index, and the colour, curve, sequence, event and
// alignment rules of the keys.
#include <algorithm>
#include <functional>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Platform/MemoryManager.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using KeyframeMembers = SequenceTest;

// A new key's channel is -1, so it is set here. When keys are written as an array, that field is
// what tells which channel each one belongs to.
template <typename T>
T* KeyOn(int32_t channel)
{
    auto* key = new T();
    key->channel = channel;
    return key;
}

TEST_F(KeyframeMembers, AStoreTakesItsOwnKeyframesInTheOrderGiven)
{
    auto* store = new CKeyFrameStore<CRealTrackKey>();
    Keyframe<CRealTrackKey>* k1 = AddKeyframeWithKey(store, {5, 1});
    Keyframe<CRealTrackKey>* k2 = AddKeyframeWithKey(store, {10, 1});
    EXPECT_STREQ(store->className, "SequenceKeyframeStore");
    // The later keyframe is given first, so a store that sorted on writing would read back 5, 10
    // instead of 10, 5.
    WriteMember(store, "keyframes", ArrayOf({Object(k2), Object(k1)}));
    EXPECT_EQ(FramesOf(store), (std::vector<float>{10, 5}));
    EXPECT_EQ(ReadMember(store, "keyframes", 1).v.obj, k1);
    EXPECT_TRUE(errors->Messages().empty());

    // One message covers both kinds of bad entry: a keyframe of another key class and a value that
    // is no keyframe at all.
    const char* invalid = "Invalid value found in keyframe array passed to keyframes property";
    // Each misuse is wrapped in a function so that it runs inside the loop, after the errors are
    // cleared, and its message is the sole one recorded.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] {
             WriteMember(store, "keyframes", ArrayOf({Object(k1), Object(new Keyframe<CColorTrackKey>())}));
         },
         invalid},
        {[&] { WriteMember(store, "keyframes", ArrayOf({::Real(0)})); }, invalid},
        {[&] { WriteMember(store, "keyframes", ArrayOf({Object(k1)}), 0); },
         "Can't currently set an individual element of the keyframes property"},
        {[&] { ReadMember(store, "keyframes", 2); }, "trying to access index 2 from an array with 2 elements"},
    };
    for (const auto& [misuse, message] : cases) {
        SCOPED_TRACE(message);
        errors->Clear();
        misuse();
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{message});
        // The first misuse begins with a valid k1. The store still holds k2 and k1 afterwards, so
        // a bad entry anywhere refuses the whole list and nothing is replaced halfway.
        EXPECT_EQ(ObjectsOf(ReadMember(store, "keyframes")), (std::vector<VXObjectBase*>{k2, k1}));
    }

    // Elements without element storage.
    errors->Clear();
    // The length claims two elements while the array has no storage for them. The write has to
    // notice this before it reads an element, and it reports the same message as for a bad entry.
    Val hollow = ArrayOf({});
    hollow.v.arr->length = 2;
    WriteMember(store, "keyframes", hollow);
    // The length goes back to 0 so that nothing handling the array later walks two elements that
    // do not exist.
    hollow.v.arr->length = 0;
    EXPECT_EQ(errors->Messages(), std::vector<std::string>{invalid});
    EXPECT_EQ(store->count, 2);
}

TEST_F(KeyframeMembers, KeyframeScalarsAreWrittenInPlace)
{
    auto* store = new CKeyFrameStore<CGraphicTrackKey>();
    Keyframe<CGraphicTrackKey>* first = AddKeyframeWithKey(store, {0, 2});
    AddKeyframeWithKey(store, {10, 2});
    // The stamp is taken before the writes, to show that script writes to these members do not
    // count as a change of the keyframe.
    const int32_t stamp = first->changeStamp;
    WriteMember(first, "frame", ::Real(20.5));
    WriteMember(first, "length", Int32(3));
    WriteMember(first, "stretch", Bool(true));
    WriteMember(first, "disabled", ::Real(1));
    // Frame 20.5 now stands before 10. A script can therefore leave a store out of frame order,
    // and the searches have to cope with that.
    EXPECT_EQ(FramesOf(store), (std::vector<float>{20.5f, 10})) << "no re-sorting";
    EXPECT_EQ(first->changeStamp, stamp) << "no new stamp";
    // The written numbers are exactly representable as floats, so they can be compared without a
    // tolerance.
    for (const auto& [member, value] : {std::pair{"frame", 20.5}, {"length", 3.0}, {"stretch", 1.0}, {"disabled", 1.0}})
        EXPECT_EQ(Number(ReadMember(first, member)), value) << member;
    EXPECT_TRUE(errors->Messages().empty());
    ReadMember(first, "frame", 0);
    EXPECT_EQ(errors->Messages(), std::vector<std::string>{"trying to index a property which is not an array"});
}

TEST_F(KeyframeMembers, ChannelsReadSortedWholeAndInSlotOrderByIndex)
{
    // Eight slots for four scattered channels leave gaps and let the hash decide the order, which
    // is what separates the two ways of reading below.
    auto* keyframe = new Keyframe<CRealTrackKey>(new Keyframe<CRealTrackKey>::ChannelMap(8));
    for (int32_t channel : {2, 7, 9, 12})
        keyframe->channels->Insert(channel, KeyOn<CRealTrackKey>(channel));
    // Walking the map visits its used slots from first to last. This is the order an indexed read
    // has to follow.
    std::vector<VXObjectBase*> slotOrder;
    for (const auto& entry : *keyframe->channels)
        slotOrder.push_back(entry.value);
    std::vector<VXObjectBase*> sorted = slotOrder;
    std::sort(sorted.begin(), sorted.end(), [](VXObjectBase* a, VXObjectBase* b) {
        return static_cast<CTrackKeyBase*>(a)->channel < static_cast<CTrackKeyBase*>(b)->channel;
    });
    // If the slot order happened to be sorted, the whole read and the indexed read would agree and
    // the test could not tell them apart, so it stops here.
    ASSERT_NE(slotOrder, sorted) << "the fixture needs a slot order that is not sorted";
    EXPECT_EQ(ObjectsOf(ReadMember(keyframe, "channels")), sorted);
    for (size_t i = 0; i < slotOrder.size(); ++i)
        EXPECT_EQ(ReadMember(keyframe, "channels", int32_t(i)).v.obj, slotOrder[i]) << i;

    // A later key of a channel replaces an earlier one.
    CRealTrackKey* early = KeyOn<CRealTrackKey>(2);
    CRealTrackKey* late = KeyOn<CRealTrackKey>(2);
    CRealTrackKey* other = KeyOn<CRealTrackKey>(7);
    // Three keys go in and two come out: early and late both carry channel 2 and the later entry
    // wins. The result reads as channel 2, then 7.
    WriteMember(keyframe, "channels", ArrayOf({Object(early), Object(other), Object(late)}));
    EXPECT_EQ(ObjectsOf(ReadMember(keyframe, "channels")), (std::vector<VXObjectBase*>{late, other}));
    EXPECT_TRUE(errors->Messages().empty());

    // The refused entries are a plain number, a key of another class, and an object that is no key
    // at all. The message names the position of the bad entry, so the first case reports 1.
    const std::pair<Val, const char*> refused[] = {
        {ArrayOf({Object(early), ::Real(1)}),
         "Entry 1 in array passed to channels property is not an keyframe channel"},
        {ArrayOf({Object(KeyOn<CColorTrackKey>(0))}),
         "Entry 0 in array passed to channels property is not an keyframe channel"},
        {ArrayOf({Object(keyframe)}), "Entry 0 in array passed to channels property is not an keyframe channel"},
    };
    for (const auto& [value, message] : refused) {
        SCOPED_TRACE(message);
        errors->Clear();
        WriteMember(keyframe, "channels", value);
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{message});
        // In the first case a valid key precedes the bad entry. Had it been stored before the
        // check failed, the count would be 1 instead of 2.
        EXPECT_EQ(keyframe->channels->count, 2);
    }
    errors->Clear();
    WriteMember(keyframe, "channels", ArrayOf({}), 0);
    EXPECT_EQ(errors->Last(), "Can't currently set an individual element of the channels property");
}

TEST_F(KeyframeMembers, ColourKeysReadAndWriteAlphaFirst)
{
    // Components are listed as alpha, red, green, blue, while the stored number has alpha in its
    // top byte and red in its lowest: {1, 1, 0, 0} becomes 0xFF0000FF.
    auto* key = new CColorTrackKey();
    key->curve.index = 0;
    struct Case {
        Val written;
        int32_t index;
        uint32_t stored;
        std::vector<double> read;
    };
    // Components outside 0 to 1 wrap instead of being clamped. 1.5 * 255 = 382.5 is cut to 382,
    // whose low byte is 126 (0x7E); -0.5 * 255 = -127.5 is cut to -127, whose low byte is 129
    // (0x81). With alpha 0 and blue 1 that stores 0x00FF817E.
    const Case cases[] = {
        {ArrayOf({::Real(1), ::Real(1), ::Real(0), ::Real(0)}), ARRAY_INDEX_NO_INDEX, 0xFF0000FFu, {1, 1, 0, 0}},
        {::Real(0x0000FF), ARRAY_INDEX_NO_INDEX, 0x000000FFu, {0, 1, 0, 0}},
        {::Real(double(0xFF00FF00u)), ARRAY_INDEX_NO_INDEX, 0xFF00FF00u, {1, 0, 1, 0}},
        {ArrayOf({::Real(0), ::Real(1.5), ::Real(-0.5), Int32(1)}),
         ARRAY_INDEX_NO_INDEX,
         0x00FF817Eu,
         {0, 126 / 255.0, 129 / 255.0, 1}},
        {::Real(1), 0, 0xFFFFFFFFu, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Whole writes start from a mixed pattern, so bits left over from the old colour would
        // show. The element write starts from alpha 0 with the rest full, so setting element 0 to
        // 1 must give 0xFFFFFFFF.
        key->colour = c.index == ARRAY_INDEX_NO_INDEX ? 0x12345678u : 0xFFFFFFu;
        // Each case starts with a curve index of 0, otherwise the -1 left by the case before would
        // satisfy the check.
        key->curve.index = 0;
        WriteMember(key, "colour", c.written, c.index);
        EXPECT_EQ(key->colour, c.stored);
        EXPECT_EQ(key->curve.index, -1) << "a colour write drops the curve";
        std::vector<double> expected;
        // Components are read back with float precision. 126 / 255.0 as a double differs from the
        // same value rounded to float, so the expected number takes the same round trip.
        for (double component : c.read)
            expected.push_back(double(float(component)));
        // Written as "colour" and read as "color": both names reach the same member.
        EXPECT_EQ(NumbersOf(ReadMember(key, "color")), expected);
        EXPECT_EQ(Number(ReadMember(key, "colour", 0)), expected[0]);
    }
    EXPECT_TRUE(errors->Messages().empty());

    // A colour array needs four components, so three are refused and the colour stays as the last
    // case left it. Index 4 is the first one past the end.
    WriteMember(key, "color", ArrayOf({::Real(1), ::Real(1), ::Real(1)}));
    ReadMember(key, "colour", 4);
    EXPECT_EQ(errors->Messages(),
              (std::vector<std::string>{"Invalid array passed to color property",
                                        "trying to access index 4 from an array with 4 elements"}));
    EXPECT_EQ(key->colour, 0xFFFFFFFFu);
}

TEST_F(KeyframeMembers, CurvesAreKeptByIndexOrEmbedded)
{
    // One curve is registered with the manager and has a table index. The other is created on its
    // own, and so can be held just by pointer.
    CAnimCurve* inTable = AnimCurveManager_Create();
    auto* freeStanding = new CAnimCurve();
    auto* real = new CRealTrackKey();
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(Number(ReadMember(real, "curve")), -1);

    WriteMember(real, "curve", Object(inTable));
    EXPECT_EQ(real->curve.index, inTable->index);
    EXPECT_EQ(real->curve.embedded, 0);
    EXPECT_EQ(ReadMember(real, "curve").v.obj, inTable);

    // A curve from outside the table is held by pointer: the embedded flag goes up and the index
    // back to -1, so the two ways of holding a curve are not in force together.
    WriteMember(colour, "curve", Object(freeStanding));
    EXPECT_EQ(colour->curve.embedded, 1);
    EXPECT_EQ(colour->curve.index, -1);
    EXPECT_EQ(ReadMember(colour, "curve").v.obj, freeStanding);

    // A number is taken as a table index. It also has to clear the embedded flag and pointer, or
    // the old curve would still be found.
    WriteMember(colour, "curve", ::Real(inTable->index));
    EXPECT_EQ(colour->curve.embedded, 0);
    EXPECT_EQ(colour->curve.curve, nullptr);
    EXPECT_EQ(ReadMember(colour, "curve").v.obj, inTable);
    EXPECT_TRUE(errors->Messages().empty());

    // Just one curve was created in the table, so the next index names none. The refused write
    // leaves the earlier index in place.
    WriteMember(real, "curve", ::Real(inTable->index + 1));
    EXPECT_EQ(errors->Messages(),
              std::vector<std::string>{"Invalid curve passed to curve property of keyframe channel"});
    EXPECT_EQ(real->curve.index, inTable->index);

    // The fixed value and the curve exclude each other, as with a colour: writing the value sets
    // the index back to -1.
    WriteMember(real, "value", ::Real(2.5));
    EXPECT_EQ(Number(ReadMember(real, "value")), 2.5);
    EXPECT_EQ(real->curve.index, -1) << "a value write drops the curve";
}

TEST_F(KeyframeMembers, KeyScalarsFollowTheirClassRules)
{
    CSequence* sequence = SequenceManager_CreateSequence();
    auto* text = new CTextTrackKey();
    // Both alignments share one number, horizontal in the low byte and vertical in the byte above:
    // 0x0201 reads as 1 and 2. Writing 3 to the vertical one changes the upper byte alone and
    // gives 0x0301.
    text->alignment = 0x0201;
    EXPECT_EQ(ReadMember(text, "alignmentH").v.v32, 1);
    EXPECT_EQ(ReadMember(text, "alignmentV").v.v32, 2);
    EXPECT_EQ(ReadMember(text, "alignmentV").Kind(), VALUE_INT32);
    WriteMember(text, "alignmentV", ::Real(3));
    EXPECT_EQ(text->alignment, 0x0301);
    // The low byte becomes 0xFF while the vertical alignment above it stays 3.
    WriteMember(text, "alignmentH", ::Real(0x1FF));
    EXPECT_EQ(text->alignment, 0x03FF);
    // A number written to the text is turned into a string, so 12 reads back as "12".
    WriteMember(text, "text", ::Real(12));
    EXPECT_EQ(Text(ReadMember(text, "text")), "12");

    auto* nested = new CSequenceTrackKey();
    EXPECT_EQ(Number(ReadMember(nested, "sequence")), -1);
    // The key keeps the sequence's index and not the object. Reading looks the index up again and
    // returns the sequence itself, or -1 while none is set.
    WriteMember(nested, "sequence", Object(sequence));
    EXPECT_EQ(nested->sequenceIndex, sequence->index);
    EXPECT_EQ(ReadMember(nested, "sequence").v.obj, sequence);
    EXPECT_TRUE(errors->Messages().empty());
    // One past the sole sequence's index names nothing, so the write is refused and the old index
    // stays.
    WriteMember(nested, "sequence", ::Real(sequence->index + 1));
    EXPECT_EQ(errors->Messages(),
              std::vector<std::string>{"Invalid sequence passed to sequence property of keyframe channel"});
    EXPECT_EQ(nested->sequenceIndex, sequence->index);

    auto* audio = new CAudioTrackKey();
    // The channel is a whole number: 4.7 loses its fraction and is kept as 4.
    WriteMember(audio, "channel", ::Real(4.7));
    WriteMember(audio, "soundIndex", ::Real(9));
    EXPECT_EQ(audio->channel, 4);
    EXPECT_EQ(Number(ReadMember(audio, "soundIndex")), 9);
    EXPECT_STREQ(audio->prototype->className, "SequenceAudioKeyframeDataPrototype");
}

TEST_F(KeyframeMembers, MessageEventsAreReplacedByStringsOnly)
{
    auto* key = new CMessageEventKey();
    WriteMember(key, "events", ArrayOf({Str("hit"), Str("land")}));
    EXPECT_EQ(Text(ReadMember(key, "events", 1)), "land");
    const Val events = ReadMember(key, "events");
    ASSERT_EQ(events.Kind(), VALUE_ARRAY);
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(events.v.arr, 0)), "hit");
    EXPECT_TRUE(errors->Messages().empty());

    // Three misuses in a row, each leaving one message: an entry that is no string, a write to a
    // single element, and a read one past the end.
    WriteMember(key, "events", ArrayOf({Str("jump"), ::Real(3)}));
    WriteMember(key, "events", ArrayOf({Str("jump")}), 0);
    ReadMember(key, "events", 2);
    EXPECT_EQ(errors->Messages(),
              (std::vector<std::string>{"Entry 1 in array passed to events property is not a string",
                                        "Can't currently set an individual element of the events property",
                                        "Trying to access entry 2 in an array with 2 elements"}));
    // "jump" was a valid first entry of the refused list. Finding "hit" still in place shows that
    // the entries are checked before the old ones are given up. The count is asserted first
    // because the next line reads an element.
    ASSERT_EQ(key->messageCount, 2);
    EXPECT_STREQ(key->messages[0], "hit");
}

}  // namespace
