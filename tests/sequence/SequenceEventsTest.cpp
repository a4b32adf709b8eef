// Message and moment keyframes crossed by playing heads: the queues they
// join, the broadcast of each message in an event map, and the moments'
// methods.
#include <algorithm>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Method.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"
#include "tests/sequence/SequenceRoomSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;

template <typename Queue>
std::vector<float> QueuedFrames(const Queue& queue)
{
    std::vector<float> frames;
    for (int32_t i = 0; i < queue.count; ++i)
        frames.push_back(queue.records[i].keyframe->frame);
    return frames;
}

// A message keyframe per frame, each with one message.
std::vector<SequenceKeyframeDesc> MessagesAt(const std::vector<float>& frames)
{
    std::vector<SequenceKeyframeDesc> keyframes;
    for (float frame : frames)
        keyframes.push_back(KeyAt(frame, {{1, SequenceWord::Text("m")}}, 0.0f));
    return keyframes;
}

struct CollectCase {
    const char* name;
    int32_t loopmode;
    float speed;
    float speedScale;
    float head;
    std::vector<float> keyframes;
    std::vector<float> queued;
};

class MessageCollection : public SequenceRoomTest, public ::testing::WithParamInterface<CollectCase> { };

TEST_P(MessageCollection, QueuesTheCrossedKeyframesInTheOrderTheHeadMeetsThem)
{
    const CollectCase& c = GetParam();
    SequenceDesc sequence = SequenceOf(c.loopmode, 60, c.speed);
    sequence.messages = MessagesAt(c.keyframes);
    sequence.moments = sequence.messages;
    StartPlaying({sequence}, {ElementOf(0, c.head, c.speedScale)});
    Update();
    EXPECT_EQ(QueuedFrames(g_SequenceMessageQueue), c.queued);
    EXPECT_EQ(QueuedFrames(g_SequenceMomentQueue), c.queued);
    for (int32_t i = 0; i < g_SequenceMessageQueue.count; ++i) {
        EXPECT_EQ(g_SequenceMessageQueue.records[i].payload, Element(0)->id);
        EXPECT_EQ(g_SequenceMomentQueue.records[i].payload, Playing(0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MessageCollection,
    ::testing::Values(CollectCase{"ForwardsOverTwo", SEQUENCE_PLAY_ONCE, 2, 1, 10, {10.5f, 11.5f, 20}, {10.5f, 11.5f}},
                      CollectCase{"LoopingWrap", SEQUENCE_LOOP, 2, 1, 59, {0.5f, 30, 59.5f}, {59.5f, 0.5f}},
                      CollectCase{
                          "NegativeScaleRunsBackwards", SEQUENCE_PLAY_ONCE, 1, -2, 20, {18.5f, 19.5f}, {19.5f, 18.5f}},
                      CollectCase{"NoSpeedCrossesNothing", SEQUENCE_PLAY_ONCE, 0, 1, 10, {10, 20}, {}},
                      // Unscaled, a head that stood still moved less than one step: the store takes it for a turn.
                      CollectCase{"ScaleZeroLeavesTheStepUnscaled", SEQUENCE_PING_PONG, 1, 0, 10, {5, 20}, {5, 5}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SequenceRoomTest, PausedAndFinishedInstancesQueueNothing)
{
    SequenceDesc sequence = SequenceOf(SEQUENCE_LOOP, 60);
    sequence.messages = MessagesAt({10, 10.5f, 11});
    sequence.moments = sequence.messages;
    StartPlaying({sequence}, {ElementOf(0, 10), ElementOf(0, 10)});
    Update();
    ASSERT_EQ(g_SequenceMessageQueue.count, 4);
    Playing(0)->paused = true;
    Playing(1)->finished = true;
    Element(0)->changed = 0x4000;
    Element(1)->changed = 0x4000;
    Update();
    EXPECT_EQ(g_SequenceMessageQueue.count, 0);
    EXPECT_EQ(g_SequenceMomentQueue.count, 0);
}

// A sequence of three messages at frame 0.5 and a bound and an unbound
// moment there, played by one element; a listener placed in the room.
class Broadcasts : public SequenceRoomTest {
protected:
    struct Heard {
        std::string who;
        int32_t map;
        std::string type, element, message;
    };

    static RValue& SequenceHears(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
    {
        s_heard.push_back(Current("sequence"));
        return result;
    }

    static RValue& MomentRuns(VXObjectBase* self, VXObjectBase* other, RValue& result, int, RValue**)
    {
        s_moments.emplace_back(self, other);
        s_momentSelfKept.push_back(std::find(g_GC.table.objects, g_GC.table.objects + g_GC.table.capacity, self) !=
                                   g_GC.table.objects + g_GC.table.capacity);
        return result;
    }

    static Heard Current(std::string who)
    {
        return {std::move(who), g_EventData, EventEntry("event_type"), EventEntry("element_id"), EventEntry("message")};
    }

    void SetUp() override
    {
        SequenceRoomTest::SetUp();
        s_heard.clear();
        s_moments.clear();
        s_momentSelfKept.clear();
        startScripts = {{"seq_message", SequenceHears}, {"seq_moment", MomentRuns}};
    }

    // The listener makes another listener the first time it hears, unless another is given.
    void StartListening(std::vector<LayerSequenceDesc> elements, EventHandler listener = nullptr)
    {
        SequenceDesc sequence = SequenceOf(SEQUENCE_LOOP, 60);
        sequence.messages = {
            KeyAt(0.5f, {{3, SequenceWord::Text("one"), SequenceWord::Text("two"), SequenceWord::NoText()}}, 0.0f)};
        sequence.moments = {KeyAt(0.5f, {{1, SequenceWord::Text("seq_moment")}}, 0.0f),
                            KeyAt(0.75f, {{1, SequenceWord::Text("nowhere")}}, 0.0f)};
        auto listen = [](CInstance* self, VXObjectBase*) {
            s_heard.push_back(Current(std::to_string(self->id)));
            if (s_heard.size() == 2)
                Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
            // The last to hear destroys the map itself.
            if (s_heard.size() == 8)
                DsMap_Destroy(g_EventData);
        };
        auto step = [](CInstance* self, VXObjectBase*) {
            s_heard.push_back({"step " + std::to_string(self->id), -1, "", "", ""});
        };
        startSequences = {sequence};
        RoomDesc room = RoomPlaying(std::move(elements));
        room.instances = {Placed(0, 100001)};
        Start({ObjectNamed("listener",
                           {On(EVENT_OTHER, kBroadcast, listener ? listener : listen), On(EVENT_STEP, 0, step)})},
              {room});
        BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_message");
    }

    static void BindMethod(VXObjectBase* holder, const char* member, const char* function)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(function, &id));
        const Val index = Real(id);
        Val method;
        Method_Create(method.v, &index.v, nullptr);
        holder->AddRValue(member, &method.v, 0);
    }

    static inline std::vector<Heard> s_heard;
    static inline std::vector<std::pair<VXObjectBase*, VXObjectBase*>> s_moments;
    // Whether each moment's self was still in the collector's table.
    static inline std::vector<bool> s_momentSelfKept;
};

TEST_F(Broadcasts, EachMessageGoesInAMapOfItsOwnToTheSequencesFirstThenToInstancesMadeBeforeIt)
{
    StartListening({ElementOf(0)});
    const std::string element = std::to_string(Element(0)->id);
    Update();
    ASSERT_EQ(s_heard.size(), 8u);
    const std::string order[] = {"sequence", "100001", "sequence", "100001", "100101", "sequence", "100001", "100101"};
    const char* messages[] = {"one", "one", "two", "two", "two", "0", "0", "0"};
    for (size_t i = 0; i < s_heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_heard[i].who, order[i]);
        EXPECT_EQ(s_heard[i].type, "sequence event");
        EXPECT_EQ(s_heard[i].element, element);
        EXPECT_EQ(s_heard[i].message, messages[i]);
        EXPECT_GE(s_heard[i].map, 0);
    }
    EXPECT_EQ(s_heard[0].map, s_heard[1].map);
    EXPECT_EQ(g_EventData, -1);
    for (const Heard& heard : s_heard)
        EXPECT_EQ(DsMap_Get(heard.map), nullptr) << "map " << heard.map << " is gone";

    ASSERT_EQ(s_moments.size(), 1u) << "the unbound moment is passed over";
    EXPECT_EQ(s_moments[0].first, Playing(0));
    EXPECT_EQ(s_moments[0].second, Playing(0));
}

// The sequences are asked again only after game code ran: a method that an
// instance's handler binds hears every message after the one that bound it.
TEST_F(Broadcasts, AMethodBoundByAHandlerHearsTheMessagesAfterIt)
{
    StartListening({ElementOf(0)}, [](CInstance*, VXObjectBase*) {
        s_heard.push_back(Current("listener"));
        if (s_heard.size() == 1)
            BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_message");
    });
    SequenceManager_GetSequence(0)->AddReal("event_broadcast_message", -1.0, 0);
    Update();
    const std::vector<std::string> order = {"listener", "sequence", "listener", "sequence", "listener"};
    const std::vector<std::string> messages = {"one", "two", "two", "0", "0"};
    ASSERT_EQ(s_heard.size(), order.size());
    for (size_t i = 0; i < s_heard.size(); ++i) {
        EXPECT_EQ(s_heard[i].who, order[i]) << i;
        EXPECT_EQ(s_heard[i].message, messages[i]) << i;
    }
}

// A listener that destroys event_data and makes a map of its own, which takes
// the same slot, keeps it; the messages still to come go out as before.
TEST_F(Broadcasts, AMapAListenerMakesInTheEventMapsSlotIsNotDestroyed)
{
    std::vector<int32_t> kept;
    StartListening({ElementOf(0)}, [&kept](CInstance*, VXObjectBase*) {
        s_heard.push_back(Current("listener"));
        const int32_t map = g_EventData;
        Call("ds_map_destroy", {Real(map)});
        kept.push_back(int32_t(Number(Call("ds_map_create"))));
        EXPECT_EQ(kept.back(), map) << "the freed slot is taken again";
    });
    Update();
    ASSERT_EQ(s_heard.size(), 6u);
    const char* messages[] = {"one", "one", "two", "two", "0", "0"};
    for (size_t i = 0; i < s_heard.size(); ++i)
        EXPECT_EQ(s_heard[i].message, messages[i]) << i;
    for (const int32_t map : kept) {
        EXPECT_NE(DsMap_Get(map), nullptr) << map;
        Call("ds_map_destroy", {Real(map)});
    }
}

// A listener that destroys the playing element, with a collection after
// every event: the moment its head crossed still runs on the instance it was
// queued with, which the queue keeps from the collector until it has run.
TEST_F(Broadcasts, AnElementAListenerDestroysOutlivesTheCollectionsBeforeItsMoment)
{
    StartListening({ElementOf(0)}, [](CInstance*, VXObjectBase*) {
        s_heard.push_back(Current("listener"));
        if (s_heard.size() == 2)
            Layer_DeleteElement(Room_Current, Room_Current->sequenceElementIds.ids[0], true, false);
    });
    CSequenceInstance* playing = Playing(0);
    GC_SetStressMode(GC_STRESS_FULL);
    Update();
    GC_SetStressMode(GC_STRESS_OFF);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 0);
    ASSERT_EQ(s_moments.size(), 1u);
    EXPECT_EQ(s_moments[0].first, playing);
    ASSERT_EQ(s_momentSelfKept.size(), 1u);
    EXPECT_TRUE(s_momentSelfKept[0]) << "the instance was still the collector's when its moment ran";
}

// The sequence's own method destroys the sequence at the first message, with
// a collection after every event: its messages still all go out to the
// instances, and the sequence hears no more.
TEST_F(Broadcasts, ASequenceThatDestroysItselfAtTheFirstMessageLetsTheRestGoOut)
{
    startScripts.push_back({"seq_destroys", [](VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**) -> RValue& {
                                s_heard.push_back(Current("sequence"));
                                if (CSequence* sequence = SequenceManager_GetSequence(0))
                                    SequenceManager_DestroySequence(sequence);
                                return result;
                            }});
    StartListening({ElementOf(0), ElementOf(0)},
                   [](CInstance*, VXObjectBase*) { s_heard.push_back(Current("listener")); });
    BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_destroys");
    GC_SetStressMode(GC_STRESS_FULL);
    Update();
    GC_SetStressMode(GC_STRESS_OFF);
    EXPECT_EQ(SequenceManager_GetSequence(0), nullptr);
    std::vector<std::string> heard;
    for (const Heard& one : s_heard)
        heard.push_back(one.who + ":" + one.message);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"sequence:one", "listener:one", "listener:two", "listener:0", "listener:one",
                                        "listener:two", "listener:0"}));
    Update();
}

// A method that, at the first message, deletes the third element (the
// fourth takes its place) or turns the second, which played a sequence
// without the method, to the listening one: the rest of the list is walked
// as it then stands, as one walk of the list does.
class ChangingBroadcasts : public Broadcasts {
protected:
    void StartChanging()
    {
        called.clear();
        startScripts.push_back(
            {"seq_changes", [](VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**) -> RValue& {
                 called.push_back(self);
                 if (called.size() > 1)
                     return result;
                 if (deleted >= 0)
                     Layer_DeleteElement(Room_Current, deleted, true, false);
                 if (turned)
                     WriteMember(turned, "sequence", Real(0));
                 return result;
             }});
        StartListening({ElementOf(0), ElementOf(0), ElementOf(0), ElementOf(0)}, [](CInstance*, VXObjectBase*) {});
        BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_changes");
        CSequence* quiet = SequenceManager_CreateSequence();
        quiet->loopmode = SEQUENCE_LOOP;
        quiet->length = 60.0f;
        Playing(1)->sequenceIndex = quiet->index;
        deleted = -1;
        turned = nullptr;
    }

    // The instances called for the first message.
    static std::vector<VXObjectBase*> FirstCalled(size_t count)
    {
        Update();
        EXPECT_GE(called.size(), count);
        return std::vector<VXObjectBase*>(called.begin(), called.begin() + std::min(count, called.size()));
    }

    static inline std::vector<VXObjectBase*> called;
    static inline int32_t deleted = -1;
    static inline CSequenceInstance* turned = nullptr;
};

TEST_F(ChangingBroadcasts, AnElementDeletedByAMethodIsPassedOverAndTheOneInItsPlaceCalled)
{
    StartChanging();
    deleted = Element(2)->id;
    const std::vector<VXObjectBase*> first = {Playing(0), Playing(3)};
    EXPECT_EQ(FirstCalled(2), first);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 3);
}

TEST_F(ChangingBroadcasts, AnInstanceAMethodTurnsToTheListeningSequenceIsCalledForTheSameMessage)
{
    StartChanging();
    turned = Playing(1);
    const std::vector<VXObjectBase*> first = {Playing(0), turned, Playing(2), Playing(3)};
    EXPECT_EQ(FirstCalled(4), first);
}

TEST_F(Broadcasts, SpriteMessagesGoOutAfterTheStepEventsAndTheQueueEmpties)
{
    StartListening({});
    CSequence* sequence = SequenceManager_GetSequence(0);
    CSequence::QueueSpriteMessageEvents(sequence, 77, 60, 1, 1, 0, 1);
    ASSERT_EQ(QueuedFrames(g_SequenceSpriteQueue), std::vector<float>{0.5f});
    Run_Step();
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0);
    CSequence::QueueSpriteMessageEvents(sequence, 77, 60, 1, 1, 0, 1);
    Sequence_FreeAll();
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0) << "the queue does not outlive the sequences";
    ASSERT_GE(s_heard.size(), 2u);
    EXPECT_EQ(s_heard[0].who, "step 100001");
    EXPECT_EQ(s_heard[1].who, "100001");
    EXPECT_EQ(s_heard[1].type, "sprite event");
    EXPECT_EQ(s_heard[1].element, "77");
    EXPECT_EQ(s_heard[1].message, "one");
    EXPECT_EQ(g_EventData, -1);
}

TEST_F(Broadcasts, ASpriteSpeedFactorOfZeroLeavesTheStepUnscaled)
{
    StartListening({});
    CSequence* sequence = SequenceManager_GetSequence(0);
    sequence->loopmode = SEQUENCE_PING_PONG;
    auto queued = [&](float factor) {
        Sequence_ClearSpriteMessages();
        CSequence::QueueSpriteMessageEvents(sequence, 1, 60, factor, 1, 0.75f, 1.0f);
        return QueuedFrames(g_SequenceSpriteQueue);
    };
    EXPECT_EQ(queued(0), queued(1));
    EXPECT_NE(queued(0), queued(0.25f));
    Sequence_ClearSpriteMessages();
}

}  // namespace
