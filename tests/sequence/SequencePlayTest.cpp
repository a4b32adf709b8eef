// Sequence elements playing in a running writer-made room: the per-step
// update of heads and flags, the event methods with the instance as self,
// and the instances that live and die with their elements.
#include <algorithm>
#include <random>

#include "Files/Code/Result.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Sequence/Sequence_Events.h"
#include "tests/sequence/SequenceRoomSupport.h"
#include "tests/sequence/SequenceTestData.h"

namespace {

using namespace lxdata;
using namespace seqtest;

constexpr int32_t kAsyncSystem = 75;

// The calls of the sequences' event methods: which method, with what self and other.
struct MethodCall {
    std::string method;
    VXObjectBase* self;
    VXObjectBase* other;
};
std::vector<MethodCall> g_MethodCalls;

constexpr const char* kMethods[] = {"create", "destroy", "clean_up", "step", "step_begin", "step_end", "async"};

template <int Method>
RValue& RecordMethod(VXObjectBase* self, VXObjectBase* other, RValue& result, int, RValue**)
{
    g_MethodCalls.push_back({kMethods[Method], self, other});
    g_TestEvents.log.push_back(std::string("sequence:") + kMethods[Method]);
    return result;
}

// A sequence whose event methods record their calls.
SequenceDesc EventSequence()
{
    SequenceDesc sequence = SequenceOf(SEQUENCE_LOOP, 60);
    for (int32_t i = 0; i < SEQUENCE_EVENT_COUNT; ++i)
        sequence.events.push_back({i, std::string("seq_") + kMethods[i]});
    return sequence;
}

class SequencePlay : public SequenceRoomTest {
protected:
    void SetUp() override
    {
        SequenceRoomTest::SetUp();
        g_MethodCalls.clear();
        startScripts = {{"seq_create", RecordMethod<0>},     {"seq_destroy", RecordMethod<1>},
                        {"seq_clean_up", RecordMethod<2>},   {"seq_step", RecordMethod<3>},
                        {"seq_step_begin", RecordMethod<4>}, {"seq_step_end", RecordMethod<5>},
                        {"seq_async", RecordMethod<6>}};
    }
};

TEST_F(SequencePlay, PerSecondPlaybackAdvancesByTheGameSpeedAndTheScale)
{
    StartPlaying({SequenceOf(SEQUENCE_PLAY_ONCE, 60, 60, SEQUENCE_SPEED_PER_SECOND)}, {ElementOf(0, 4, 0.5f)});
    GameSpeed_SetFPS(30);
    CSequenceInstance* instance = Playing(0);
    EXPECT_EQ(instance->headPosition, 4);
    EXPECT_EQ(instance->speedScale, 0.5f);
    Update();
    EXPECT_EQ(instance->headPosition, 5);
    EXPECT_EQ(instance->lastHeadPosition, 4);
    EXPECT_TRUE(instance->initialised);
}

// The instance an instance track makes destroys the element in its Create
// event and makes another on the layer, in the freed element's memory: the
// old element's update ends there, and the new one gets its first update in
// the same pass.
TEST_F(SequencePlay, AnElementItsInstanceDestroysIsNotUpdatedAndOneItMakesIs)
{
    SequenceDesc driving = SequenceOf(SEQUENCE_LOOP, 60, 1.0f, SEQUENCE_SPEED_PER_FRAME);
    driving.tracks = {TrackOf("InstanceTrack", "driven", {KeyAt(0, {{0}}, 60)})};
    int32_t destroyed = -1;
    int32_t made = -1;
    ObjectDesc replacing = ObjectNamed(
        "replacing", {On(EVENT_CREATE, 0, [&](CInstance*, VXObjectBase*) {
            Call("layer_sequence_destroy", {Real(destroyed)});
            made = int32_t(Number(Call("layer_sequence_create", {Real(kElementLayer), Real(0), Real(0), Real(1)})));
        })});
    StartPlaying({driving, SequenceOf(SEQUENCE_LOOP, 60, 1.0f, SEQUENCE_SPEED_PER_FRAME)}, {ElementOf(0)}, {replacing});
    destroyed = Element(0)->id;
    Update();
    ASSERT_GE(made, 0);
    EXPECT_EQ(Layer_FindElement(Room_Current, destroyed, nullptr), nullptr);
    const auto* element = static_cast<const CLayerSequenceElement*>(Layer_FindElement(Room_Current, made, nullptr));
    ASSERT_NE(element, nullptr);
    const CSequenceInstance* instance = SequenceManager_GetInstance(element->instanceId);
    EXPECT_TRUE(instance->initialised);
    EXPECT_EQ(instance->headPosition, 1.0f);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 1);
}

// What the first use of each element did, in the order of the first uses:
// the element, and the ids its driven instance's Create event destroyed and made.
struct FirstUse {
    int32_t element;
    std::vector<int32_t> destroyed;
    std::vector<int32_t> made;
};

// The element of the current room that plays the sequence instance.
int32_t ElementPlaying(const VXObjectBase* instance)
{
    const RoomIdList& list = Room_Current->sequenceElementIds;
    for (int32_t i = 0; i < list.count; ++i) {
        if (Sequence_ElementInstance(Room_Current, list.ids[i]) == instance)
            return list.ids[i];
    }
    return -1;
}

// The walk of a plain list, written apart from the update: after each
// removal it starts again from the front, passing the elements it has
// updated; each first use does what the real one did. The order it
// updates the elements in, and the list it leaves.
std::vector<int32_t> PlainWalk(std::vector<int32_t>* list, const std::vector<FirstUse>& uses)
{
    std::vector<int32_t> order;
    std::vector<int32_t> passed;
    const auto contains = [](const std::vector<int32_t>& ids, int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (size_t i = 0; i < list->size(); ++i) {
        const int32_t id = (*list)[i];
        if (contains(passed, id))
            continue;
        order.push_back(id);
        if (order.size() > uses.size())
            break;
        const FirstUse& use = uses[order.size() - 1];
        for (const int32_t gone : use.destroyed) {
            const auto at = std::find(list->begin(), list->end(), gone);
            *at = list->back();
            list->pop_back();
        }
        list->insert(list->end(), use.made.begin(), use.made.end());
        if (!use.destroyed.empty()) {
            passed = order;
            i = size_t(-1);
        }
    }
    return order;
}

// Each element's first use makes an instance whose Create event, chosen at
// random, destroys listed elements (itself, the last, any), makes new ones,
// or both, or does nothing: the update meets every element the list holds
// once, in the order of a walk that starts again after each removal, and
// the list ends as a list with swap removal ends. One seed per test.
class ChangingFirstUses : public SequencePlay, public ::testing::WithParamInterface<uint32_t> { };

TEST_P(ChangingFirstUses, UpdateEachElementOnceInTheListsOrder)
{
    SequenceDesc driving = SequenceOf(SEQUENCE_LOOP, 60, 1.0f, SEQUENCE_SPEED_PER_FRAME);
    driving.tracks = {TrackOf("InstanceTrack", "driven", {KeyAt(0, {{0}}, 60)})};
    std::mt19937 random(GetParam());
    std::vector<FirstUse> uses;
    ObjectDesc acting = ObjectNamed(
        "acting", {On(EVENT_CREATE, 0, [&](CInstance* self, VXObjectBase*) {
            FirstUse use{ElementPlaying(self->sequenceInstance), {}, {}};
            const RoomIdList& list = Room_Current->sequenceElementIds;
            const uint32_t roll = random() % 8;
            // How many listed elements the roll destroys (any, or the last) and how many it makes.
            const uint32_t destroys[] = {0, 0, 0, 1, 1, 2, 3, 2};
            const uint32_t makes[] = {0, 1, 2, 0, 0, 0, 1, 2};
            for (uint32_t n = destroys[roll]; n > 0 && list.count > 0; --n) {
                const int32_t at = roll == 4 ? list.count - 1 : int32_t(random() % uint32_t(list.count));
                use.destroyed.push_back(list.ids[at]);
                Call("layer_sequence_destroy", {Real(list.ids[at])});
            }
            for (uint32_t n = makes[roll]; n > 0; --n)
                use.made.push_back(
                    int32_t(Number(Call("layer_sequence_create", {Real(kElementLayer), Real(0), Real(0), Real(0)}))));
            uses.push_back(use);
        })});
    StartPlaying({driving}, std::vector<LayerSequenceDesc>(12, ElementOf(0)), {acting});
    const RoomIdList& listed = Room_Current->sequenceElementIds;
    std::vector<int32_t> list(listed.ids, listed.ids + listed.count);
    Update();
    std::vector<int32_t> order;
    for (const FirstUse& use : uses)
        order.push_back(use.element);
    EXPECT_EQ(order, PlainWalk(&list, uses));
    EXPECT_EQ(std::vector<int32_t>(listed.ids, listed.ids + listed.count), list);
    for (int32_t i = 0; i < listed.count; ++i)
        EXPECT_TRUE(Playing(i)->initialised) << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChangingFirstUses, ::testing::Range(1u, 25u));

TEST_F(SequencePlay, APlayOnceInstanceFinishesAtTheEndAndStopsItsSounds)
{
    StartPlaying({SequenceOf(SEQUENCE_PLAY_ONCE, 60)}, {ElementOf(0, 59.5f)});
    CSequenceInstance* instance = Playing(0);
    auto* path = static_cast<VXObjectBase**>(LX_ALLOC(sizeof(VXObjectBase*), true));
    path[0] = instance;
    instance->audio.Insert(TrackPath{1, path}, SequenceAudioEntry{5, 1, -1});
    Update();
    EXPECT_EQ(instance->headPosition, 60);
    EXPECT_TRUE(instance->finished);
    EXPECT_TRUE(instance->wrapped);
    EXPECT_EQ(instance->audio.Find(TrackPath{1, path})->value.soundId, -1);

    instance->wrapped = false;
    instance->headPosition = 30;
    Update();
    EXPECT_EQ(instance->headPosition, 30) << "a finished instance is not processed";
    EXPECT_FALSE(instance->wrapped);
}

// What one update does to an instance in a given state.
struct SkipCase {
    const char* name;
    bool paused;
    bool initialised;
    int32_t changed;
    bool processed;
};

class SequenceSkips : public SequencePlay, public ::testing::WithParamInterface<SkipCase> { };

TEST_P(SequenceSkips, PausedInstancesAreProcessedOnlyWhenNewOrChanged)
{
    const SkipCase& c = GetParam();
    StartPlaying({SequenceOf(SEQUENCE_LOOP, 60)}, {ElementOf(0, 10)});
    CSequenceInstance* instance = Playing(0);
    instance->paused = c.paused;
    instance->initialised = c.initialised;
    instance->wrapped = true;
    Element(0)->changed = c.changed;
    Update();
    EXPECT_EQ(instance->headPosition, c.paused ? 10 : 11);
    EXPECT_EQ(instance->wrapped, !c.processed) << "a processed instance clears its wrapped flag";
    EXPECT_TRUE(instance->initialised);
    EXPECT_EQ(Element(0)->changed, c.processed ? 0 : c.changed);

    instance->wrapped = true;
    Update();
    EXPECT_EQ(instance->wrapped, c.paused) << "the next update";
}

INSTANTIATE_TEST_SUITE_P(States, SequenceSkips,
                         ::testing::Values(SkipCase{"Playing", false, true, 0, true},
                                           SkipCase{"PausedAndInitialised", true, true, 0, false},
                                           SkipCase{"PausedWithItsPositionSet", true, true, 0x4000, true},
                                           SkipCase{"PausedBeforeItsFirstUse", true, false, 0, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SequencePlay, EventMethodsRunUnboundWithTheInstanceAsSelfAndOther)
{
    StartPlaying({EventSequence()}, {ElementOf(0)});
    CSequenceInstance* instance = Playing(0);
    ASSERT_EQ(g_MethodCalls.size(), 1u);
    EXPECT_EQ(g_MethodCalls[0].method, "create");
    EXPECT_EQ(g_MethodCalls[0].self, instance);
    EXPECT_EQ(g_MethodCalls[0].other, instance);

    RValue* step = VXObjectBase_GetMemberByName(SequenceManager_GetSequence(0), "event_step");
    ASSERT_EQ(RValue_Kind(step), VALUE_OBJECT);
    Result_SetObject(static_cast<CScriptRef*>(step->obj)->boundSelf, g_pGlobalObject);
    g_MethodCalls.clear();
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_STEP, SEQUENCE_EVENT_STEP_NORMAL);
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_DESTROY, 0);
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_OTHER, kAsyncSystem);
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_STEP, 3);
    ASSERT_EQ(g_MethodCalls.size(), 2u);
    EXPECT_EQ(g_MethodCalls[0].method, "step");
    EXPECT_EQ(g_MethodCalls[0].self, instance) << "the bound self is cleared";
    EXPECT_EQ(g_MethodCalls[1].method, "destroy");

    g_MethodCalls.clear();
    Layer_DeleteElement(Room_Current, Element(0)->id, false, false);
    ASSERT_EQ(g_MethodCalls.size(), 1u);
    EXPECT_EQ(g_MethodCalls[0].method, "clean_up");
    EXPECT_EQ(g_MethodCalls[0].self, instance);
    EXPECT_EQ(g_SequenceManager.instances.count, 0);
    EXPECT_EQ(Room_Current->sequenceElementIds.count, 0);
}

TEST_F(SequencePlay, RoomEventsSkipPausedAndFinishedInstances)
{
    StartPlaying({EventSequence()}, {ElementOf(0), ElementOf(0), ElementOf(0)});
    Playing(1)->paused = true;
    Playing(2)->finished = true;
    g_MethodCalls.clear();
    for (int32_t subtype : {SEQUENCE_EVENT_STEP_BEGIN, SEQUENCE_EVENT_STEP_NORMAL, SEQUENCE_EVENT_STEP_END})
        SequenceManager_CallRoomEvent(Room_Current, SEQUENCE_EVENT_TYPE_STEP, subtype);
    SequenceManager_CallRoomEvent(Room_Current, SEQUENCE_EVENT_TYPE_CREATE, 0);
    SequenceManager_CallRoomEvent(nullptr, SEQUENCE_EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_MethodCalls.size(), 3u);
    EXPECT_EQ(g_MethodCalls[0].method, "step_begin");
    EXPECT_EQ(g_MethodCalls[1].method, "step");
    EXPECT_EQ(g_MethodCalls[2].method, "step_end");
    for (const MethodCall& call : g_MethodCalls)
        EXPECT_EQ(call.self, Playing(0));
}

TEST_F(SequencePlay, TheAsynchronousSystemEventReachesTheSequencesFirst)
{
    startSequences = {EventSequence()};
    RoomDesc room = RoomPlaying({ElementOf(0)});
    room.instances = {Placed(0, 100001)};
    Start({ObjectNamed("listener", {Log(EVENT_OTHER, kAsyncSystem, "async")})}, {room});
    g_TestEvents.log.clear();
    Async_DispatchEvent(kAsyncSystem);
    ASSERT_EQ(g_TestEvents.log.size(), 2u);
    EXPECT_EQ(g_TestEvents.log[0], "sequence:async");
    EXPECT_EQ(g_TestEvents.log[1], "async:100001");
}

TEST_F(SequencePlay, ARoomRecordsListPlacesItsLoadedSequencesOnASequenceLayer)
{
    startSequences = {SequenceOf(SEQUENCE_LOOP, 60)};
    RoomDesc listing = RoomWith({});
    listing.recordVersion = 3;
    listing.sequences = {1, 0, -1};
    RoomDesc empty = RoomWith({});
    empty.recordVersion = 3;
    Start({ObjectNamed("none")}, {listing, empty});
    CLayer* layer = Layer_FindByName(Room_Current, "Sequence");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(Layer_DataLastId, layer->id);
    ASSERT_EQ(layer->elementCount, 1);
    const auto* element = static_cast<CLayerSequenceElement*>(layer->elementHead);
    EXPECT_EQ(element->sequenceIndex, 0);
    EXPECT_EQ(SequenceManager_GetInstance(element->instanceId)->sequenceIndex, 0);
    EXPECT_EQ(Layer_FindByName(Room_Get(1), "Sequence"), nullptr);
}

TEST_F(SequencePlay, RoomEndFreesEveryInstanceOnceAndAPersistentRoomStartsAgainFromTheElementsHead)
{
    startSequences = {EventSequence()};
    Start({ObjectNamed("none")}, {RoomPlaying({ElementOf(0, 10), ElementOf(0, 20)}, true), RoomWith({})});
    EXPECT_EQ(g_SequenceManager.instances.count, 2);
    Update();
    EXPECT_EQ(Playing(0)->headPosition, 11);
    g_MethodCalls.clear();
    CLayerSequenceElement* kept = Element(0);
    Run_EndRoom(false);
    EXPECT_EQ(g_SequenceManager.instances.count, 0);
    EXPECT_EQ(kept->instanceId, -1) << "the element no longer names the freed slot";
    ASSERT_EQ(g_MethodCalls.size(), 2u);
    EXPECT_EQ(g_MethodCalls[0].method, "clean_up");
    EXPECT_NE(g_MethodCalls[0].self, g_MethodCalls[1].self);
    CollectAll();

    Run_StartRoom(1, false);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    EXPECT_EQ(g_SequenceManager.instances.count, 2);
    EXPECT_EQ(Playing(0)->headPosition, 10);
    EXPECT_EQ(Playing(1)->headPosition, 20);
}

}  // namespace
