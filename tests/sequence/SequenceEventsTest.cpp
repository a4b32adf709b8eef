// Message and moment keyframes crossed by playing heads: the queues they
// join, the broadcast of each message in an event map, and the moments'
// methods.
#include <algorithm>
#include <random>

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

// Any queue type fits that has a count and records whose keyframe has a frame. Only the first
// count records are read, so the result is what is queued now, in queue order.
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
    // The 1 is the number of texts that follow it in the keyframe, as the 3 before three texts in
    // StartListening shows.
    std::vector<SequenceKeyframeDesc> keyframes;
    for (float frame : frames)
        keyframes.push_back(KeyAt(frame, {{1, SequenceWord::Text("m")}}, 0.0f));
    return keyframes;
}

// One move of a playing head: the sequence's loop mode and speed, the element's starting head and
// speed scale, the frames that hold keyframes, and the frames expected in the queues. The order in
// queued matters, because the vectors are compared element by element.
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

// The same keyframes serve as messages and as moments, so one expected list checks both queues
// after a single update. The sizes are compared before the payload loop, which indexes both queues
// with the message queue's count.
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
    // The two queues carry different payloads for the same crossing: a message record has the id
    // of the element, a moment record the playing instance itself. That is why a moment can still
    // find its instance after the element has been deleted.
    for (int32_t i = 0; i < g_SequenceMessageQueue.count; ++i) {
        EXPECT_EQ(g_SequenceMessageQueue.records[i].payload, Element(0)->id);
        EXPECT_EQ(g_SequenceMomentQueue.records[i].payload, Playing(0));
    }
}

// The head moves by speed times scale. From 10 at speed 2 it reaches 12, which crosses 10.5 and
// 11.5 but not 20. From 59 it passes 59.5, wraps at 60 and goes on to 1, so 59.5 is queued before
// 0.5 and 30 not at all. With a scale of -2 it runs from 20 down to 18 and meets 19.5 before 18.5.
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
    // Two elements queue two keyframes each out of the three at 10, 10.5 and 11. This first update
    // proves that the setup does queue something, without which the zero counts below would show
    // nothing.
    ASSERT_EQ(g_SequenceMessageQueue.count, 4);
    // One element is tested as paused and the other as finished. The flags are set directly on the
    // instances, since both members refuse writes from game code.
    Playing(0)->paused = true;
    Playing(1)->finished = true;
    Element(0)->changed = 0x4000;
    Element(1)->changed = 0x4000;
    Update();
    // The four records of the first update are gone too, so a queue does not carry crossings over
    // from one update to the next.
    EXPECT_EQ(g_SequenceMessageQueue.count, 0);
    EXPECT_EQ(g_SequenceMomentQueue.count, 0);
}

// A sequence of three messages at frame 0.5 and a bound and an unbound
// moment there, played by one element; a listener placed in the room.
class Broadcasts : public SequenceRoomTest {
protected:
    // What one handler saw at the moment it ran. The map is the value g_EventData had then, kept
    // so that a test can ask afterwards whether that map still exists. Step events are recorded
    // with -1 and empty texts.
    struct Heard {
        std::string who;
        int32_t map;
        std::string type, element, message;
    };

    // Registered as seq_message and bound to the sequence by StartListening. It records under the
    // fixed name "sequence", so calls for different elements playing that sequence are told apart
    // by the element entry alone.
    static RValue& SequenceHears(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
    {
        s_heard.push_back(Current("sequence"));
        return result;
    }

    // Checks the collector's table while the moment runs, because the instance may be collected
    // soon afterwards. The search compares addresses and does not read through self, so it gives
    // an answer even if the object has already been freed.
    static RValue& MomentRuns(VXObjectBase* self, VXObjectBase* other, RValue& result, int, RValue**)
    {
        s_moments.emplace_back(self, other);
        s_momentSelfKept.push_back(std::find(g_GC.table.objects, g_GC.table.objects + g_GC.table.capacity, self) !=
                                   g_GC.table.objects + g_GC.table.capacity);
        return result;
    }

    // Copies the entries out of the event map straight away. It has to be called from inside a
    // handler: after the message the map is gone and g_EventData is back at -1.
    static Heard Current(std::string who)
    {
        return {std::move(who), g_EventData, EventEntry("event_type"), EventEntry("element_id"), EventEntry("message")};
    }

    // The records are static and outlive a test, so each test has to start by emptying them.
    // startScripts is assigned here and read when the room starts, which is why tests that need a
    // further script push it after SetUp and before StartListening.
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
        // One keyframe with three messages, so a single crossing gives three broadcasts. The
        // message without a text reaches its hearers as "0".
        sequence.messages = {
            KeyAt(0.5f, {{3, SequenceWord::Text("one"), SequenceWord::Text("two"), SequenceWord::NoText()}}, 0.0f)};
        // The first moment names a registered script and the second a name that no script has. The
        // head crosses both in the first update, and only the first may lead to a call.
        sequence.moments = {KeyAt(0.5f, {{1, SequenceWord::Text("seq_moment")}}, 0.0f),
                            KeyAt(0.75f, {{1, SequenceWord::Text("nowhere")}}, 0.0f)};
        // The default listener acts by the number of records so far, which holds only with one
        // element and seq_message bound. Record 1 is the sequence and record 2 this listener, both
        // at "one"; the new instance then joins for "two" and "0", which gives 2 + 3 + 3 = 8
        // records.
        auto listen = [](CInstance* self, VXObjectBase*) {
            s_heard.push_back(Current(std::to_string(self->id)));
            if (s_heard.size() == 2)
                Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
            // The last to hear destroys the map itself.
            if (s_heard.size() == 8)
                DsMap_Destroy(g_EventData);
        };
        // Update() does not run step events, so these records appear only in a test that calls
        // Run_Step. There they show whether a broadcast came before or after the step event.
        auto step = [](CInstance* self, VXObjectBase*) {
            s_heard.push_back({"step " + std::to_string(self->id), -1, "", "", ""});
        };
        startSequences = {sequence};
        RoomDesc room = RoomPlaying(std::move(elements));
        room.instances = {Placed(0, 100001)};
        Start({ObjectNamed("listener",
                           {On(EVENT_OTHER, kBroadcast, listener ? listener : listen), On(EVENT_STEP, 0, step)})},
              {room});
        // The binding comes after Start, because the sequence object has to exist and the script
        // has to be findable by name. A test that wants another method, or none, overwrites this
        // member after StartListening.
        BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_message");
    }

    // Looks up the script's index by name, wraps it in a method value and stores that as an
    // ordinary member of the holder, replacing what was there. A name that is not found ends this
    // helper only; the calling test runs on, though it is marked as failed.
    static void BindMethod(VXObjectBase* holder, const char* member, const char* function)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(function, &id));
        const Val index = Real(id);
        Val method;
        Method_Create(method.v, &index.v, nullptr);
        holder->AddRValue(member, &method.v, 0);
    }

    // Static because the scripts are plain functions with no pointer to the fixture.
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
    // For "one" there are two hearers, since the second instance is made while the first hears it.
    // From "two" on there are three. Within each message the sequence comes before the instances,
    // and the older instance before the newer.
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
    // The hearers of one message share its map, so the sequence and the instance see the same
    // index.
    EXPECT_EQ(s_heard[0].map, s_heard[1].map);
    EXPECT_EQ(g_EventData, -1);
    // This includes the last map, which the listener destroyed itself: the broadcast has to cope
    // with finding its map already gone.
    for (const Heard& heard : s_heard)
        EXPECT_EQ(DsMap_Get(heard.map), nullptr) << "map " << heard.map << " is gone";

    ASSERT_EQ(s_moments.size(), 1u) << "the unbound moment is passed over";
    // The playing instance is passed both as self and as other.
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
    // Overwrites the method that StartListening bound with a number, so the sequence has nothing
    // to call until the handler binds a method during the first message.
    SequenceManager_GetSequence(0)->AddReal("event_broadcast_message", -1.0, 0);
    Update();
    // The sequences' turn in "one" is over before the listener binds the method, so "one" has a
    // single hearer. "two" and "0" have two each, with the sequence first, which makes five
    // records.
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
        // The index is taken before the map is destroyed, so that the new map's index can be
        // compared with it below.
        const int32_t map = g_EventData;
        Call("ds_map_destroy", {Real(map)});
        kept.push_back(int32_t(Number(Call("ds_map_create"))));
        EXPECT_EQ(kept.back(), map) << "the freed slot is taken again";
    });
    Update();
    // Three messages with two hearers each: the sequence and the one listener.
    ASSERT_EQ(s_heard.size(), 6u);
    const char* messages[] = {"one", "one", "two", "two", "0", "0"};
    for (size_t i = 0; i < s_heard.size(); ++i)
        EXPECT_EQ(s_heard[i].message, messages[i]) << i;
    // Each message left one map behind, in the slot its event map had. All three must still exist
    // after the broadcast, and the test destroys them because they belong to it and not to the
    // event.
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
    // The second record is the listener's first, at "one". The only element is therefore deleted
    // while two messages and the moment are still to come.
    StartListening({ElementOf(0)}, [](CInstance*, VXObjectBase*) {
        s_heard.push_back(Current("listener"));
        if (s_heard.size() == 2)
            Layer_DeleteElement(Room_Current, Room_Current->sequenceElementIds.ids[0], true, false);
    });
    // Fetched before the update, because the element that leads to the instance is gone
    // afterwards. From then on the pointer is only compared.
    CSequenceInstance* playing = Playing(0);
    // Full collections are switched on after the room has been set up and off again before the
    // checks, so they cover the update alone.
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
                                // The lookup gives null once the sequence is destroyed, so a
                                // further call would be recorded without destroying anything
                                // twice.
                                if (CSequence* sequence = SequenceManager_GetSequence(0))
                                    SequenceManager_DestroySequence(sequence);
                                return result;
                            }});
    // Both elements play the same sequence. The first element's call destroys it, so the second
    // element's instance must no longer be called, not even for the same message.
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
    // One record from the sequence, then three messages for each of the two elements. All six
    // texts still arrive, although the keyframes' sequence was destroyed during the first.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"sequence:one", "listener:one", "listener:two", "listener:0", "listener:one",
                                        "listener:two", "listener:0"}));
    // Takes one more step with both elements left in the room and their sequence gone. Nothing is
    // checked after it: the step only has to run to its end.
    Update();
}

// A method that, at the first message, deletes the third element (the
// fourth takes its place) or turns the second, which played a sequence
// without the method, to the listening one: the rest of the list is walked
// as it then stands, as one walk of the list does.
class ChangingBroadcasts : public Broadcasts {
protected:
    // Four elements, of which the second is switched to a quiet sequence without a method. The
    // first call of seq_changes makes the change and later calls are only recorded. A test sets
    // deleted or turned after this method, which resets both.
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
        // Written straight to the field, so the change does not go through the sequence member
        // that the script uses later.
        Playing(1)->sequenceIndex = quiet->index;
        deleted = -1;
        turned = nullptr;
    }

    // The instances called for the first message.
    static std::vector<VXObjectBase*> FirstCalled(size_t count)
    {
        // One update calls the method for all queued messages, so only the leading calls belong to
        // the first message. The caller passes how many that should be. If there were fewer, the
        // copy stops at the end and the comparison fails.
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
    // The expected instances are looked up before the update, while their positions still hold.
    // Deleting the third element turns the list 0, 1, 2, 3 into 0, 1, 3; the second is quiet, so
    // the calls are 0 and then 3.
    const std::vector<VXObjectBase*> first = {Playing(0), Playing(3)};
    EXPECT_EQ(FirstCalled(2), first);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 3);
}

TEST_F(ChangingBroadcasts, AnInstanceAMethodTurnsToTheListeningSequenceIsCalledForTheSameMessage)
{
    StartChanging();
    turned = Playing(1);
    // The first element's call turns the second before the walk reaches it, so the second is
    // called in its usual place and not after the others.
    const std::vector<VXObjectBase*> first = {Playing(0), turned, Playing(2), Playing(3)};
    EXPECT_EQ(FirstCalled(4), first);
}

// An element whose method destroys it at the first message: each element
// listed when an event began has its turn once, though the list's last id
// takes the destroyed one's place behind the walk.
class SelfDestroyingMethods : public Broadcasts {
protected:
    // Serves both as message method and as step method. During a message there is an event map and
    // its text is recorded; in a step g_EventData is -1 and "step" is recorded. The id is looked
    // up first, because an element that has been destroyed can no longer be found. Without the
    // check for destroyed >= 0, an instance without an element would match the cleared -1.
    static RValue& Heard(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
    {
        const int32_t id = ElementIdOf(self);
        calls.push_back(std::to_string(id) + ":" + (g_EventData >= 0 ? EventEntry("message") : "step"));
        if (id == destroyed && destroyed >= 0) {
            Call("layer_sequence_destroy", {Real(id)});
            destroyed = -1;
        }
        return result;
    }

    // The id of the element of the current room whose instance this is.
    static int32_t ElementIdOf(VXObjectBase* instance)
    {
        // Searches the list from instance back to element, and gives -1 if no listed element plays
        // the instance.
        const RoomIdList& list = Room_Current->sequenceElementIds;
        for (int32_t i = 0; i < list.count; ++i) {
            if (Sequence_ElementInstance(Room_Current, list.ids[i]) == instance)
                return list.ids[i];
        }
        return -1;
    }

    void StartFive(const char* member)
    {
        calls.clear();
        startScripts.push_back({"seq_heard", Heard});
        StartListening({ElementOf(0), ElementOf(0), ElementOf(0), ElementOf(0), ElementOf(0)},
                       [](CInstance*, VXObjectBase*) {});
        // Removes the default message method, so that a test binding event_step gets step calls
        // only. If the member under test is the message one, the next line binds it again.
        SequenceManager_GetSequence(0)->AddReal("event_broadcast_message", -1.0, 0);
        BindMethod(SequenceManager_GetSequence(0), member, "seq_heard");
        for (int32_t i = 0; i < 5; ++i)
            ids.push_back(Element(i)->id);
        // The second of five is destroyed, which leaves elements on both sides of it and an id at
        // the end of the list to be moved.
        destroyed = ids[1];
    }

    // Builds the expected text in the form Joined gives: "id:message" entries with spaces between
    // them. Positions refer to the list as it was at the start.
    std::string Ids(std::initializer_list<int32_t> positions, const char* message)
    {
        std::string text;
        for (const int32_t position : positions)
            text += (text.empty() ? "" : " ") + std::to_string(ids[size_t(position)]) + ":" + message;
        return text;
    }

    static std::string Joined(size_t from, size_t count)
    {
        std::string text;
        for (size_t i = from; i < from + count && i < calls.size(); ++i)
            text += (text.empty() ? "" : " ") + calls[i];
        return text;
    }

    std::vector<int32_t> ids;
    static inline std::vector<std::string> calls;
    static inline int32_t destroyed = -1;
};

TEST_F(SelfDestroyingMethods, EveryElementHearsTheMessageItsNeighbourDestroyedItselfAt)
{
    StartFive("event_broadcast_message");
    Update();
    // When 1 is destroyed, 4 takes its place and the list reads 0, 4, 2, 3. The walk has already
    // dealt with that position, so going on by position alone would lose 4. It still gets "one",
    // as the last of the five.
    EXPECT_EQ(Joined(0, 5), Ids({0, 1, 2, 3, 4}, "one"));
    // The next message goes out in the order the list then has.
    EXPECT_EQ(Joined(5, 4), Ids({0, 4, 2, 3}, "two"));
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 4);
}

TEST_F(SelfDestroyingMethods, EveryElementTakesTheStepItsNeighbourDestroyedItselfIn)
{
    StartFive("event_step");
    // Calls the step event directly, without moving heads, so no message is queued and the calls
    // are those of this one event.
    SequenceManager_CallRoomEvent(Room_Current, SEQUENCE_EVENT_TYPE_STEP, SEQUENCE_EVENT_STEP_NORMAL);
    EXPECT_EQ(Joined(0, 5), Ids({0, 1, 2, 3, 4}, "step"));
    // Joined looks at the first five calls only, so this is what shows that no element was called
    // a second time.
    EXPECT_EQ(calls.size(), 5u);
}

// Methods that switch their own or another instance's sequence, destroy
// their own or another element and make new ones, chosen at random, against
// a plain walk of the list as each message found it: the same calls in the
// same order, none twice, none lost.
class RandomlyChangingBroadcasts : public SelfDestroyingMethods, public ::testing::WithParamInterface<uint32_t> {
protected:
    // Drawn turns the numbers 0 to 7 into these values by position, and 8 and 9 into kMake as
    // well, so a make comes up three times in ten. Adding or moving a value changes what is drawn.
    enum Action { kNothing, kSelfQuiet, kOtherListening, kOtherQuiet, kDestroySelf, kDestroyOther, kMake, kSelfSame };
    // Makes come more often than the rest: the room neither empties nor grows fast.
    static Action Drawn(uint32_t draw) { return draw % 10 >= 8 ? kMake : Action(draw % 10); }

    // Uses two random numbers per call, the action first and then the other element, even if the
    // action needs no other. PlainWalk draws in the same way, and the two only stay in step as
    // long as that holds.
    static RValue& Act(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
    {
        const int32_t id = ElementIdOf(self);
        acted.push_back(id);
        const RoomIdList& list = Room_Current->sequenceElementIds;
        const Action action = Drawn(draws());
        const int32_t other = list.ids[draws() % uint32_t(list.count)];
        auto turn = [](int32_t element, int32_t sequence) {
            WriteMember(Sequence_ElementInstance(Room_Current, element), "sequence", Real(sequence));
        };
        switch (action) {
        case kSelfQuiet:
            turn(id, quiet);
            break;
        case kOtherListening:
            turn(other, 0);
            break;
        case kOtherQuiet:
            turn(other, quiet);
            break;
        case kDestroySelf:
        case kDestroyOther:
            Call("layer_sequence_destroy", {Real(action == kDestroySelf ? id : other)});
            break;
        case kMake:
            // The new ids are written down for PlainWalk, which cannot work out for itself what
            // ids the room hands out.
            made.push_back(
                int32_t(Number(Call("layer_sequence_create", {Real(kElementLayer), Real(0), Real(0), Real(0)}))));
            break;
        // Writes the sequence that the instance already plays. PlainWalk does nothing for this
        // action, so the write must not cost the element a turn or give it a second one.
        case kSelfSame:
            turn(id, 0);
            break;
        default:
            break;
        }
        return result;
    }

    // The calls a plain walk makes: each message walks the list it found,
    // passing over the elements gone or not playing the listening sequence.
    static std::vector<int32_t> PlainWalk(std::vector<int32_t> list, std::vector<int32_t> listening, int32_t messages,
                                          uint32_t seed)
    {
        std::mt19937 draw(seed);
        std::vector<int32_t> calls;
        size_t nextMade = 0;
        auto has = [](const std::vector<int32_t>& ids, int32_t id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        // Removes the element before adding it, so it is listed at most once. The order of
        // listening has no meaning; the order of the calls comes from list.
        auto turn = [&](int32_t element, bool listens) {
            std::erase(listening, element);
            if (listens)
                listening.push_back(element);
        };
        for (int32_t m = 0; m < messages; ++m) {
            // The copy fixes who can have a turn in this message: elements made during it are
            // added to list but not to found, so they first hear the next one. Whether an id still
            // exists and still listens is asked of the current lists.
            const std::vector<int32_t> found = list;
            for (const int32_t id : found) {
                if (!has(list, id) || !has(listening, id))
                    continue;
                calls.push_back(id);
                const Action action = Drawn(draw());
                // The list cannot be empty here, since the check above found id in it.
                const int32_t other = list[draw() % uint32_t(list.size())];
                if (action == kSelfQuiet || action == kOtherListening || action == kOtherQuiet)
                    turn(action == kSelfQuiet ? id : other, action == kOtherListening);
                if (action == kDestroySelf || action == kDestroyOther) {
                    // The last id takes the place of the destroyed one, as in the room's own list.
                    // This matters for the next message's order and for which element a draw picks
                    // as the other.
                    const auto at = std::find(list.begin(), list.end(), action == kDestroySelf ? id : other);
                    *at = list.back();
                    list.pop_back();
                }
                // If the room made fewer elements than this walk asks for, the two have already
                // parted; the check keeps the read in range and leaves the failure to the
                // comparison.
                if (action == kMake && nextMade < made.size()) {
                    list.push_back(made[nextMade]);
                    listening.push_back(made[nextMade++]);
                }
            }
        }
        return calls;
    }

    static inline std::mt19937 draws;
    static inline std::vector<int32_t> acted;
    static inline std::vector<int32_t> made;
    static inline int32_t quiet = -1;
};

TEST_P(RandomlyChangingBroadcasts, MakeTheCallsOfAPlainWalkOfTheListEachMessageFound)
{
    // The same seed starts the generator in PlainWalk, so both draw the same numbers.
    draws.seed(GetParam());
    acted.clear();
    made.clear();
    startScripts.push_back({"seq_acts", Act});
    StartListening(std::vector<LayerSequenceDesc>(12, ElementOf(0)), [](CInstance*, VXObjectBase*) {});
    BindMethod(SequenceManager_GetSequence(0), "event_broadcast_message", "seq_acts");
    CSequence* quietSequence = SequenceManager_CreateSequence();
    quietSequence->loopmode = SEQUENCE_LOOP;
    quietSequence->length = 60.0f;
    quiet = quietSequence->index;
    std::vector<int32_t> list;
    std::vector<int32_t> listening;
    // Positions 3, 7 and 11 play the quiet sequence and the other nine the listening one. Both
    // lists are taken before the update, as the state PlainWalk starts from.
    for (int32_t i = 0; i < 12; ++i) {
        list.push_back(Element(i)->id);
        if (i % 4 == 3)
            Playing(i)->sequenceIndex = quiet;
        else
            listening.push_back(list.back());
    }
    Update();
    // Each of the nine listening elements crosses the keyframe with three messages, which makes 27
    // broadcasts. The messages are queued before the methods run, so later changes to the elements
    // do not alter the number.
    const int32_t messages = 3 * int32_t(listening.size());
    EXPECT_EQ(acted, PlainWalk(list, listening, messages, GetParam()));
    // These two checks guard against a run that matches only because little happened in it.
    EXPECT_GT(acted.size(), 40u);
    EXPECT_FALSE(made.empty());
}

// The end of the range is left out, so the seeds are 1 to 6.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomlyChangingBroadcasts, ::testing::Range(1u, 7u));

TEST_F(Broadcasts, SpriteMessagesGoOutAfterTheStepEventsAndTheQueueEmpties)
{
    // Without elements no head puts anything in the other queues, and what is heard comes from the
    // sprite queue alone.
    StartListening({});
    CSequence* sequence = SequenceManager_GetSequence(0);
    CSequence::QueueSpriteMessageEvents(sequence, 77, 60, 1, 1, 0, 1);
    ASSERT_EQ(QueuedFrames(g_SequenceSpriteQueue), std::vector<float>{0.5f});
    Run_Step();
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0);
    // Fills the queue again after the step emptied it, so that the count of 0 below is the work of
    // Sequence_FreeAll.
    CSequence::QueueSpriteMessageEvents(sequence, 77, 60, 1, 1, 0, 1);
    Sequence_FreeAll();
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0) << "the queue does not outlive the sequences";
    ASSERT_GE(s_heard.size(), 2u);
    // The step event comes first and "one" follows. The sequence has a message method but no
    // record here, as no element plays it. The 77 passed when queueing arrives as the element_id.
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
    // Clears the queue first, so each result holds the crossings of one call only.
    auto queued = [&](float factor) {
        Sequence_ClearSpriteMessages();
        CSequence::QueueSpriteMessageEvents(sequence, 1, 60, factor, 1, 0.75f, 1.0f);
        return QueuedFrames(g_SequenceSpriteQueue);
    };
    EXPECT_EQ(queued(0), queued(1));
    // Shows that the factor does count here; otherwise 0 and 1 would give the same frames for any
    // reason.
    EXPECT_NE(queued(0), queued(0.25f));
    Sequence_ClearSpriteMessages();
}

}  // namespace
