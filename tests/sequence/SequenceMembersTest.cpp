// Sequences as script structs: their defaults, the eleven members and how
// they refuse misuse, the track list (reversed, and a track in one list
// only), the keyframe lists (of the store's key class only), and what the
// collector keeps and frees.
#include <functional>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTrack.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

// Fixture for the member tests. Each test gets its own new sequence, so writes made by one never
// reach the next, and it is created only after the base SetUp has run.
class SequenceMembers : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        sequence = SequenceManager_CreateSequence();
    }

    // Reads the list through the script member instead of walking the sibling pointers, so a
    // comparison covers the order a script would see. Tests that care about the links check
    // firstTrack, lastTrack and the siblings separately.
    std::vector<VXObjectBase*> Tracks(CSequence* of) { return ObjectsOf(ReadMember(of, "tracks")); }

    CSequence* sequence = nullptr;
};

// Nothing here deletes the track. Tracks are left to the collector, as the release test at the end
// shows for those a sequence holds.
CSequenceBaseTrack* NewTrack()
{
    return new CSequenceBaseTrack();
}

TEST_F(SequenceMembers, ANewSequenceHasItsDefaults)
{
    EXPECT_EQ(sequence->objectKind, 8);
    EXPECT_STREQ(sequence->className, "Sequence");
    EXPECT_STREQ(sequence->prototype->className, "SequencePrototype");
    const std::pair<const char*, double> numbers[] = {
        {"loopmode", 0}, {"playbackSpeed", 30}, {"playbackSpeedType", 0}, {"length", 0}, {"xorigin", 0},
        {"yorigin", 0},  {"volume", 1},
    };
    for (const auto& [member, value] : numbers)
        EXPECT_EQ(Number(ReadMember(sequence, member)), value) << member;
    // An event with no method reads as the number -1, not as undefined.
    for (const char* member : {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
                               "event_step_end", "event_async_system", "event_broadcast_message"})
        EXPECT_EQ(Number(ReadMember(sequence, member)), -1) << member;
    EXPECT_EQ(Text(ReadMember(sequence, "name")), "");
    EXPECT_TRUE(ObjectsOf(ReadMember(sequence, "messageEventKeyframes")).empty());
    EXPECT_TRUE(Tracks(sequence).empty());
    // The store exists from creation. That is why the list above reads as empty: with a null store
    // the member would read -1 instead.
    EXPECT_EQ(sequence->messageEventKeyframes->objectKind, 14);
    EXPECT_EQ(sequence->eventFunctions.capacity, 128);
    EXPECT_TRUE(errors->Messages().empty());
}

// One write and its outcome. The stored value is what the member reads afterwards, whether the
// write was taken, clamped or refused, and console is the exact text it adds to the debug console,
// with "" meaning no write at all.
struct ScalarCase {
    const char* member;
    Val value;
    double stored;
    const char* console;
};

TEST_F(SequenceMembers, ScalarWritesStoreOrRefuse)
{
    // Two kinds of bad value. The modes refuse it, keep what they had and print a line: loopmode
    // takes 2 but not 3, playbackSpeedType takes 0 but not 2. A negative volume is clamped without
    // a word: it starts at 1, so reading 0 after writing -1 shows that the value was changed, not
    // refused. Speed and origins may be negative.
    const ScalarCase cases[] = {
        {"loopmode", Real(2), 2, ""},
        {"loopmode", Real(3), 1, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
        {"loopmode", Real(-1), 1, "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
        {"playbackSpeedType", Real(2), 1,
         "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
        {"playbackSpeedType", Real(-1), 1,
         "Trying to set playbackSpeedType property of sequence to out-of-bounds value -1.000000\n"},
        {"playbackSpeedType", Real(0), 0, ""},
        {"playbackSpeed", Real(-12.5), -12.5, ""},
        {"length", Real(-5), 0, ""},
        {"length", Real(90.5), 90.5, ""},
        {"volume", Real(-1), 0, ""},
        {"volume", Real(0), 0, ""},
        {"volume", Real(0.5), 0.5, ""},
        {"xorigin", Real(-3.25), -3.25, ""},
        {"yorigin", Int32(4), 4, ""},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.member);
        // Set straight on the fields before every case, so that a refused write shows as 1. This
        // value is valid for both modes and differs from their default 0, and no case depends on
        // the one before it.
        sequence->loopmode = 1;
        sequence->playbackSpeedType = 1;
        // The console gathers lines over all cases, so only those after this count belong to the
        // current write.
        const size_t writes = consoles.debug.Writes().size();
        WriteMember(sequence, c.member, c.value);
        EXPECT_EQ(Number(ReadMember(sequence, c.member)), c.stored);
        const std::vector<std::string> lines = consoles.debug.Writes();
        const std::vector<std::string> expected = *c.console ? std::vector<std::string>{c.console}
                                                             : std::vector<std::string>{};
        EXPECT_EQ(std::vector<std::string>(lines.begin() + ptrdiff_t(writes), lines.end()), expected);
    }
    WriteMember(sequence, "name", Str("seq_walk"));
    EXPECT_STREQ(sequence->name, "seq_walk");
    EXPECT_EQ(Text(ReadMember(sequence, "name")), "seq_walk");
    // A refused mode is only a console line; it must not raise a script error.
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(SequenceMembers, AnIndexOnAScalarIsRefused)
{
    // A value other than the 3 written below, so a write that slipped past the refusal would show
    // in the last check.
    sequence->length = 12;
    for (const char* member : {"name", "loopmode", "length", "volume", "messageEventKeyframes"}) {
        SCOPED_TRACE(member);
        errors->Clear();
        // Even index 0 is refused: passing an index at all is the misuse, not its range. The
        // keyframe list is refused here too, although it reads as an array, while tracks can be
        // read by index.
        ReadMember(sequence, member, 0);
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{"trying to index a property which is not an array"});
    }
    errors->Clear();
    WriteMember(sequence, "length", Real(3), 1);
    EXPECT_EQ(errors->Last(), "trying to index a property which is not an array");
    EXPECT_EQ(sequence->length, 12);
}

TEST_F(SequenceMembers, TracksReadBackInReverse)
{
    CSequenceBaseTrack* a = NewTrack();
    CSequenceBaseTrack* b = NewTrack();
    CSequenceBaseTrack* c = NewTrack();
    // Each entry ends up before the earlier ones, so a, b, c reads back as c, b, a. Index 0 is
    // therefore the last track given, and lastTrack is the first.
    WriteMember(sequence, "tracks", ArrayOf({Object(a), Object(b), Object(c)}));
    EXPECT_EQ(Tracks(sequence), (std::vector<VXObjectBase*>{c, b, a}));
    EXPECT_EQ(ReadMember(sequence, "tracks", 0).v.obj, c);
    EXPECT_EQ(sequence->firstTrack, c);
    EXPECT_EQ(sequence->lastTrack, a);
    EXPECT_EQ(a->prevSibling, b);
    EXPECT_TRUE(errors->Messages().empty());

    // With three tracks the valid indices are 0 to 2, so 3 is the first one outside. The read
    // reports an error and still returns a value, which is undefined.
    const Val outside = ReadMember(sequence, "tracks", 3);
    EXPECT_TRUE(outside.IsUndefined());
    EXPECT_EQ(errors->Last(), "trying to access index 3 from an array with 3 elements");

    // A write replaces the whole list. Here b, which stood in the middle, stays alone, and the
    // tracks dropped must lose their owner.
    WriteMember(sequence, "tracks", ArrayOf({Object(b)}));
    EXPECT_EQ(Tracks(sequence), (std::vector<VXObjectBase*>{b}));
    EXPECT_EQ(a->nextSibling, nullptr) << "old tracks leave the list whole";
    EXPECT_EQ(c->ownerSequence, nullptr);
}

TEST_F(SequenceMembers, BadTrackListsChangeNothing)
{
    CSequenceBaseTrack* a = NewTrack();
    WriteMember(sequence, "tracks", ArrayOf({Object(a)}));
    // Each write is a function so that its tracks are made and its error raised only when its turn
    // comes. A null message marks a write that is ignored in silence.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] {
             // The good track comes before the bad entry on purpose: the entries must all be
             // checked before the list is touched, or a would already be gone when entry 1 fails.
             WriteMember(sequence, "tracks", ArrayOf({Object(NewTrack()), Real(4)}));
         },
         "Entry 1 in array passed to tracks property is not a track"},
        {[&] { WriteMember(sequence, "tracks", ArrayOf({Object(new CAnimCurve())})); },
         "Entry 0 in array passed to tracks property is not a track"},
        {[&] { WriteMember(sequence, "tracks", ArrayOf({Object(NewTrack())}), 0); },
         "Can't currently set an individual element of the tracks property"},
        {[&] { WriteMember(sequence, "tracks", Real(1)); }, nullptr},
    };
    for (const auto& [write, message] : cases) {
        SCOPED_TRACE(message ? message : "not an array");
        errors->Clear();
        write();
        EXPECT_EQ(errors->Messages(), message ? std::vector<std::string>{message} : std::vector<std::string>{});
        EXPECT_EQ(Tracks(sequence), (std::vector<VXObjectBase*>{a}));
    }
}

TEST_F(SequenceMembers, ATrackMovesFromTheListItStoodIn)
{
    CSequence* other = SequenceManager_CreateSequence();
    CSequenceBaseTrack* a = NewTrack();
    CSequenceBaseTrack* b = NewTrack();
    WriteMember(sequence, "tracks", ArrayOf({Object(a), Object(b)}));
    // The sequence held b, a. Taking a, its tail, must also move lastTrack back to b, or the old
    // list would end in a track owned by another.
    WriteMember(other, "tracks", ArrayOf({Object(a)}));
    EXPECT_EQ(Tracks(sequence), (std::vector<VXObjectBase*>{b}));
    EXPECT_EQ(sequence->lastTrack, b);
    EXPECT_EQ(Tracks(other), (std::vector<VXObjectBase*>{a}));

    // Put before itself, a track still stands once.
    WriteMember(other, "tracks", ArrayOf({Object(a), Object(b), Object(a)}));
    // Step by step: a gives a; b goes in front, giving b, a; the second a is unlinked and put in
    // front, giving a, b. Without the unlinking, a would be linked to itself through b and the
    // list would never end.
    EXPECT_EQ(Tracks(other), (std::vector<VXObjectBase*>{a, b}));
    EXPECT_TRUE(Tracks(sequence).empty());
    EXPECT_EQ(sequence->lastTrack, nullptr);

    CSequenceBaseTrack* parent = NewTrack();
    CSequenceBaseTrack* child = NewTrack();
    CSequenceBaseTrack* sibling = NewTrack();
    // The tree is wired by hand, with parent, child and sibling links in both directions, since
    // the move has to repair each of them.
    parent->firstChild = child;
    parent->lastChild = sibling;
    child->parent = sibling->parent = parent;
    child->nextSibling = sibling;
    sibling->prevSibling = child;
    // A track can also be taken from under a parent track. The parent must then start at the
    // sibling, and the child must keep no link to its old place.
    WriteMember(sequence, "tracks", ArrayOf({Object(child)}));
    EXPECT_EQ(parent->firstChild, sibling);
    EXPECT_EQ(sibling->prevSibling, nullptr);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->nextSibling, nullptr);
    EXPECT_EQ(Tracks(sequence), (std::vector<VXObjectBase*>{child}));
}

TEST_F(SequenceMembers, KeyframeListsAreReplacedAsGiven)
{
    auto* store = sequence->messageEventKeyframes;
    Keyframe<CMessageEventKey>* k10 = AddKeyframeWithKey(store, {10, 0});
    Keyframe<CMessageEventKey>* k0 = AddKeyframeWithKey(store, {0, 0});
    // The helper was given frame 10 first, yet frame 0 reads first. The write below then gives 10,
    // 0 and the store keeps that order: a script's list is not sorted.
    EXPECT_EQ(ObjectsOf(ReadMember(sequence, "messageEventKeyframes")), (std::vector<VXObjectBase*>{k0, k10}));
    WriteMember(sequence, "messageEventKeyframes", ArrayOf({Object(k10), Object(k0)}));
    // Checked on the pointer taken at the start, so the write must refill the existing store, not
    // only hand the member another one.
    EXPECT_EQ(FramesOf(store), (std::vector<float>{10, 0}));
    auto* moment = new Keyframe<CMomentEventKey>();
    WriteMember(sequence, "momentKeyframes", ArrayOf({Object(moment)}));
    EXPECT_EQ(ObjectsOf(ReadMember(sequence, "momentKeyframes")), (std::vector<VXObjectBase*>{moment}));
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(SequenceMembers, BadKeyframeListsChangeNothing)
{
    auto* store = sequence->messageEventKeyframes;
    Keyframe<CMessageEventKey>* kept = AddKeyframeWithKey(store, {4, 0});
    auto* graphic = new Keyframe<CGraphicTrackKey>();
    auto* moment = new Keyframe<CMomentEventKey>();
    const char* invalid = "Invalid value found in keyframe array passed to keyframes property";
    // Entry by entry: a good keyframe followed by a number, two keyframes of other key classes, an
    // object that is no keyframe, an indexed write and a value that is no array. The moment
    // keyframe is valid in momentKeyframes, so its refusal here rests on the key class alone. The
    // indexed array is empty, so its error can only come from the index.
    const std::pair<Val, int32_t> writes[] = {{ArrayOf({Object(kept), Real(3)}), ARRAY_INDEX_NO_INDEX},
                                              {ArrayOf({Object(graphic)}), ARRAY_INDEX_NO_INDEX},
                                              {ArrayOf({Object(moment)}), ARRAY_INDEX_NO_INDEX},
                                              {ArrayOf({Object(NewTrack())}), ARRAY_INDEX_NO_INDEX},
                                              {ArrayOf({}), 0},
                                              {Real(2), ARRAY_INDEX_NO_INDEX}};
    // Matched to the writes by position, so both arrays must be changed together. The null entry
    // stands for the silent refusal of a plain number.
    const char* messages[] = {
        invalid, invalid, invalid, invalid, "Can't currently set an individual element of the keyframes property",
        nullptr};
    for (size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(i);
        errors->Clear();
        WriteMember(sequence, "messageEventKeyframes", writes[i].first, writes[i].second);
        EXPECT_EQ(errors->Messages(), messages[i] ? std::vector<std::string>{messages[i]} : std::vector<std::string>{});
        EXPECT_EQ(ObjectsOf(ReadMember(sequence, "messageEventKeyframes")), (std::vector<VXObjectBase*>{kept}));
    }
}

TEST_F(SequenceMembers, WithoutAStoreAListReadsMinusOneAndAWriteReportsCorruption)
{
    // Removes the store by hand. Reading then gives the number -1, not an empty array, so a caller
    // cannot count on an array; writing reports an error even when the array given is empty.
    sequence->momentKeyframes = nullptr;
    EXPECT_EQ(Number(ReadMember(sequence, "momentKeyframes")), -1);
    WriteMember(sequence, "momentKeyframes", ArrayOf({}));
    EXPECT_EQ(errors->Messages(), std::vector<std::string>{"Sequence data is corrupted"});
}

TEST_P(SequenceRelease, ASequenceKeepsItsStoresKeyframesKeysAndTracksUntilDestroyed)
{
    CSequence* sequence = SequenceManager_CreateSequence();
    Keyframe<CMessageEventKey>* message = AddKeyframeWithKey(sequence->messageEventKeyframes, {0, 0});
    Keyframe<CMomentEventKey>* moment = AddKeyframeWithKey(sequence->momentKeyframes, {3, 0});
    auto* first = new CSequenceBaseTrack();
    auto* second = new CSequenceBaseTrack();
    sequence->AddTrackAtFront(first);
    sequence->AddTrackAtFront(second);
    // Must be built while all nine objects are alive, since it follows pointers into the keyframes
    // to reach their keys. After the collections the raw pointers may dangle, so only the watchers
    // are asked.
    const Watched watched[] = {Watched(sequence),
                               Watched(sequence->messageEventKeyframes),
                               Watched(sequence->momentKeyframes),
                               Watched(message),
                               Watched(moment),
                               Watched(message->GetFirstKeyData()),
                               Watched(moment->GetFirstKeyData()),
                               Watched(first),
                               Watched(second)};
    // The sequence has not been destroyed yet, so this collection must free nothing, including the
    // keys, which are reached only through store and keyframe.
    CollectAll();
    for (const Watched& object : watched)
        EXPECT_FALSE(object.Freed());
    SequenceManager_DestroySequence(sequence);
    // Freeing is checked only after two collections, so an object that goes in the second one
    // still passes.
    CollectAll();
    CollectAll();
    for (const Watched& object : watched)
        EXPECT_TRUE(object.Freed());
}

}  // namespace
