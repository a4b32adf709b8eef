// Sequence instances apart from a running room: their members, the
// loop-mode rule that brings a moved head back onto the timeline, and the
// objects a sequence's instance tracks name through nested sequences.
#include <cmath>
#include <limits>

#include "Files/Layer/Layer.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Objects.h"
#include "Files/Support/DS/Support_DS.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

// Serves as an input head and, in WrapCase, as the expected one. NaN is not equal to itself, so
// the test has to ask isnan instead of comparing.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An instance playing the first of three sequences (60, 45 and 30 frames long).
class InstanceMembers : public SequenceTest {
protected:
    // The sequences get the indices 0, 1 and 2 in the order of their lengths. The instance's index
    // is set on the field, without the checks and console lines of the sequence member.
    void SetUp() override
    {
        SequenceTest::SetUp();
        for (float length : {60.0f, 45.0f, 30.0f})
            SequenceManager_CreateSequence()->length = length;
        instance = SequenceManager_CreateInstance();
        instance->sequenceIndex = 0;
    }

    CSequenceInstance* instance = nullptr;
};

TEST_F(InstanceMembers, ScalarMembersStoreWhatTheyAllow)
{
    struct Case {
        const char* member;
        Val written;
        double read;
    };
    // The head is kept between 0 and the 60 frames of the first sequence, so 1000 reads 60 and -4
    // reads 0. A direction reads back as 1 or -1 whatever its size, the volume does not go below
    // 0, and the speed scale may be negative. The rows run in order on one instance, so the head
    // ends at 12.5, which the check after the loop relies on.
    const Case cases[] = {
        {"headPosition", Real(1000), 60},   {"headPosition", Real(-4), 0},    {"headPosition", Real(std::nan("")), 0},
        {"headPosition", Real(12.5), 12.5}, {"headDirection", Real(-3), -1},  {"headDirection", Real(0), -1},
        {"headDirection", Real(0.25), 1},   {"speedScale", Real(-2.5), -2.5}, {"volume", Real(-1), 0},
        {"volume", Real(std::nan("")), 0},  {"volume", Real(0.75), 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + std::to_string(Number(c.written)));
        WriteMember(instance, c.member, c.written);
        EXPECT_EQ(Number(ReadMember(instance, c.member)), c.read);
    }
    EXPECT_EQ(instance->lastHeadPosition, 12.5f) << "a head write sets both heads";
    EXPECT_TRUE(errors->Messages().empty());
}

TEST_F(InstanceMembers, TheSequenceMemberTakesOnlyLiveSequences)
{
    CSequence* destroyed = SequenceManager_GetSequence(1);
    // The struct is used again after its sequence is destroyed, so it has to be held on to before
    // that happens.
    Keep(destroyed);
    SequenceManager_DestroySequence(destroyed);
    EXPECT_EQ(ReadMember(instance, "sequence").v.obj, SequenceManager_GetSequence(0));
    // Each entry goes with the line at the same position below. Index 1 belonged to the destroyed
    // sequence and 9 to none, and both give the same answer as the destroyed struct. A refused
    // write leaves the index at 0.
    const Val refused[] = {Object(g_pGlobalObject), Object(static_cast<VXObjectBase*>(nullptr)), Real(1), Real(9),
                           Object(destroyed)};
    const char* lines[] = {"sequence property - specified object is not a sequence\n",
                           "sequence property - invalid sequence specified\n",
                           "sequence property - specified sequence does not exist\n",
                           "sequence property - specified sequence does not exist\n",
                           "sequence property - specified sequence does not exist\n"};
    for (size_t i = 0; i < std::size(refused); ++i) {
        consoles.debug.Clear();
        WriteMember(instance, "sequence", refused[i]);
        EXPECT_EQ(consoles.debug.Text(), lines[i]);
        EXPECT_EQ(instance->sequenceIndex, 0);
    }
    ASSERT_EQ(SequenceManager_CreateSequence()->index, 1) << "the destroyed sequence's slot";
    WriteMember(instance, "sequence", Object(destroyed));
    EXPECT_EQ(instance->sequenceIndex, 0) << "not the sequence that took its slot";
    consoles.debug.Clear();
    WriteMember(instance, "sequence", Object(SequenceManager_GetSequence(2)));
    EXPECT_EQ(instance->sequenceIndex, 2);
    EXPECT_EQ(consoles.debug.Text(), "setting sequence ID -2147483648!!!\n") << "the struct as a number is NaN";
    consoles.debug.Clear();
    // The fraction is dropped, so 0.75 names sequence 0. An accepted write prints a line too, with
    // the number it was read as.
    WriteMember(instance, "sequence", Real(0.75));
    EXPECT_EQ(instance->sequenceIndex, 0);
    EXPECT_EQ(consoles.debug.Text(), "setting sequence ID 0!!!\n");
    // Set on the field, since the member would refuse an index that has no sequence.
    instance->sequenceIndex = 7;
    EXPECT_EQ(Number(ReadMember(instance, "sequence")), 7) << "an index without a sequence reads as a number";
}

TEST_F(InstanceMembers, ElementIdFindsThePlayingElementAndKeepsIt)
{
    if (!Layer_PoolsReady)
        Layer_InitPools();
    CRoom room;
    CLayer* layer = Layer_Create(&room, 0, "sequences");
    int32_t ids[2];
    // The first element gets the index of another instance, so the search has to pass over it and
    // give the second one's id.
    for (int32_t i = 0; i < 2; ++i) {
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        element->instanceId = i == 0 ? instance->index + 1 : instance->index;
        ids[i] = Layer_AddElement(&room, layer, element, false);
    }
    // The room is a local variable, so the global has to be put back before the test returns. The
    // checks in between do not stop the test when they fail, so the restoring line is reached.
    CRoom* running = Room_Current;
    Room_Current = &room;
    EXPECT_EQ(Number(ReadMember(instance, "elementID")), ids[1]);
    EXPECT_EQ(instance->elementIdCache, ids[1]);
    // Plants the id of the other instance's element in the cache. The read has to compare the
    // cached element with this instance and search again when they differ.
    instance->elementIdCache = ids[0];
    EXPECT_EQ(Number(ReadMember(instance, "elementID")), ids[1]) << "a cached element of another instance";
    // Without a current room the answer is -1, and the cached id is dropped as well.
    Room_Current = nullptr;
    EXPECT_EQ(Number(ReadMember(instance, "elementID")), -1);
    EXPECT_EQ(instance->elementIdCache, -1);
    Room_Current = running;
}

TEST_F(InstanceMembers, ReadOnlyMembersReadTheirStateAndRefuseWrites)
{
    // Set to 4 to show that the member reads the global as it is now, then put back to -1 for what
    // follows.
    g_AsyncLoad = 4;
    EXPECT_EQ(Number(ReadMember(instance, "async_load")), 4);
    g_AsyncLoad = -1;
    EXPECT_EQ(Number(ReadMember(instance, "event_data")), -1);
    EXPECT_EQ(ReadMember(instance, "paused").Kind(), VALUE_BOOL);
    EXPECT_TRUE(ObjectsOf(ReadMember(instance, "activeTracks")).empty());
    // The errors are cleared before each write, so each member must give exactly one error of its
    // own. The flags are read again afterwards because an error alone does not prove that nothing
    // was stored.
    for (const char* member : {"paused", "finished", "activeTracks", "elementID", "async_load", "event_data"}) {
        SCOPED_TRACE(member);
        errors->Clear();
        WriteMember(instance, member, Real(1));
        EXPECT_EQ(errors->Messages(), std::vector<std::string>{"Unable to set property"});
    }
    EXPECT_FALSE(instance->paused);
    EXPECT_FALSE(instance->finished);
    errors->Clear();
    ReadMember(instance, "headPosition", 0);
    EXPECT_EQ(errors->Last(), "trying to index a property which is not an array");
}

// A head and direction as they are after a move, and what the rule should make of them. The two
// flags are the expected results, not inputs.
struct WrapCase {
    const char* name;
    int32_t loopmode;
    float length;
    float head;
    float direction;
    float wrappedHead;
    float wrappedDirection;
    bool finished;
    bool wrapped;
};

class HeadWrap : public SequenceTest, public ::testing::WithParamInterface<WrapCase> { };

TEST_P(HeadWrap, BringsTheHeadBackByTheLoopMode)
{
    const WrapCase& c = GetParam();
    auto* sequence = new CSequence();
    Keep(sequence);
    sequence->loopmode = c.loopmode;
    sequence->length = c.length;
    float head = c.head;
    float direction = c.direction;
    // The flags start with opposite values on purpose: finished must be cleared where the head has
    // not ended, while wrapped must be set where it came back. A call that left either untouched
    // would fail in some of the cases.
    bool finished = true;
    bool wrapped = false;
    CSequence::WrapHeadPosition(sequence, head, direction, finished, wrapped);
    if (std::isnan(c.wrappedHead))
        EXPECT_TRUE(std::isnan(head));
    else
        EXPECT_NEAR(head, c.wrappedHead, 1e-5f) << "single-precision remainders";
    EXPECT_EQ(direction, c.wrappedDirection);
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(wrapped, c.wrapped);

    // After the first call many heads lie inside the timeline, where the rule has no wrap to
    // report. The flag must stay set even then, so a caller can collect it over several calls. The
    // call without a sequence clears finished, and the play-once cases that ended show this, as
    // theirs was true.
    wrapped = true;
    CSequence::WrapHeadPosition(sequence, head, direction, finished, wrapped);
    EXPECT_TRUE(wrapped) << "never cleared";
    CSequence::WrapHeadPosition(nullptr, head, direction, finished, wrapped);
    EXPECT_FALSE(finished);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HeadWrap,
    ::testing::Values(WrapCase{"OnceAtTheEnd", SEQUENCE_PLAY_ONCE, 60, 60.5f, 1, 60, 1, true, true},
                      WrapCase{"OnceBackwardsAtTheStart", SEQUENCE_PLAY_ONCE, 60, 0, -1, 0, -1, true, true},
                      WrapCase{"OnceBelowTheStartMovingForwards", SEQUENCE_PLAY_ONCE, 60, -0.5f, 1, 0, 1, false, false},
                      WrapCase{"OnceBeyondTheEndMovingBackwards", SEQUENCE_PLAY_ONCE, 60, 61, -1, 60, -1, false, false},
                      WrapCase{"OnceInside", SEQUENCE_PLAY_ONCE, 60, 30, 1, 30, 1, false, false},
                      WrapCase{"LoopPastTheEnd", SEQUENCE_LOOP, 60, 60.5f, 1, 0.5f, 1, false, true},
                      WrapCase{"LoopBelowTheStart", SEQUENCE_LOOP, 60, -0.25f, -1, 59.75f, -1, false, true},
                      WrapCase{"LoopOfNoLength", SEQUENCE_LOOP, 0, 5, 1, 5, 1, false, true},
                      WrapCase{"PingPongPastTheEnd", SEQUENCE_PING_PONG, 10, 10.4f, 1, 9.6f, -1, false, true},
                      WrapCase{"PingPongBelowTheStart", SEQUENCE_PING_PONG, 10, -0.3f, -1, 0.3f, 1, false, true},
                      WrapCase{"PingPongPastBothEnds", SEQUENCE_PING_PONG, 10, 20.5f, 1, 0.5f, 1, false, true},
                      WrapCase{"PingPongExactlyAtTheEnd", SEQUENCE_PING_PONG, 10, 10, 1, 10, -1, false, true},
                      WrapCase{"NaNPassesUnchanged", SEQUENCE_LOOP, 60, kNaN, 1, kNaN, 1, false, false},
                      WrapCase{"UnknownMode", 3, 60, 75, 1, 75, 1, false, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The collected array belongs to the caller and is freed here once it has been copied. The count
// starts at -1 so that a call that did not write it would not pass for an empty list.
std::vector<int32_t> InstanceObjectsOf(CSequence* sequence)
{
    int32_t count = -1;
    int32_t* objects = Sequence_CollectInstanceObjects(sequence, &count);
    std::vector<int32_t> list(objects, objects + count);
    MemoryManager_Free(objects);
    return list;
}

TEST_F(SequenceTest, InstanceObjectsAreListedOnceInDiscoveryOrderThroughMasksAndNesting)
{
    CSequence* outer = SequenceManager_CreateSequence();
    CSequence* inner = SequenceManager_CreateSequence();
    // Added at the front: the list reads clip, group, then the last track.
    outer->AddTrackAtFront(InstanceTrack({7}));
    auto* group = new CSequenceGroupTrack();
    group->AddChildAtFront(InstanceTrack({3, -1, 3}));
    outer->AddTrackAtFront(group);
    auto* clip = new CSequenceClipMaskTrack();
    clip->mask = InstanceTrack({4});
    // 40 is the index of no sequence, so nesting it must add nothing and must not stop the walk.
    clip->subject = NestingTrack({inner->index, 40});
    outer->AddTrackAtFront(clip);
    inner->AddTrackAtFront(NestingTrack({outer->index}));
    inner->AddTrackAtFront(InstanceTrack({6, 4}));

    // The clip's mask gives 4, and its subject leads into inner, which gives 6; its 4 is already
    // listed, and its way back to outer adds nothing. The group gives 3 once and leaves out -1,
    // and the last track gives 7. Started from inner, 6 and 4 come first and outer then adds 3 and
    // 7.
    EXPECT_EQ(InstanceObjectsOf(outer), (std::vector<int32_t>{4, 6, 3, 7}));
    EXPECT_EQ(InstanceObjectsOf(inner), (std::vector<int32_t>{6, 4, 3, 7})) << "a sequence that nests itself ends";

    int32_t count = -1;
    // A sequence without instance tracks gives null and a count of 0, so a caller has to go by the
    // count and not read the array.
    EXPECT_EQ(Sequence_CollectInstanceObjects(SequenceManager_CreateSequence(), &count), nullptr);
    EXPECT_EQ(count, 0);
}

}  // namespace
