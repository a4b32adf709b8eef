// Sequence elements changed from their own event methods: a create that
// destroys its element, destroys that destroy a partner or themselves,
// clean-ups that destroy their layer or leave a follow-up behind. Every
// element made must see its create once, its destroy at most once and its
// clean-up exactly once, in that order, and leave no instance alive.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/VM/VM.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Step.h"
#include "tests/sequence/SequenceRoomSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;

using OwnHandler = std::function<void(CSequenceInstance* self)>;

// What each element's methods did, by the tag its create gave it.
std::map<int32_t, std::string> g_OwnEvents;
int32_t g_OwnCreated = 0;
int32_t g_OwnCalls = 0;
OwnHandler g_OnCreate, g_OnDestroy, g_OnCleanUp;

// Without the rules under test the methods call each other for ever: a
// limit turns that into a count the test reports.
constexpr int32_t kOwnCallLimit = 2000;

int32_t OwnTag(VXObjectBase* self)
{
    const RValue* tag = VXObjectBase_GetMemberByName(self, "own_tag");
    return tag ? int32_t(RValue_GetReal(tag)) : -1;
}

template <char Event>
RValue& OwnMethod(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    if (++g_OwnCalls > kOwnCallLimit)
        return result;
    if (Event == 'c')
        self->AddReal("own_tag", g_OwnCreated++, 0);
    g_OwnEvents[OwnTag(self)] += Event;
    const OwnHandler& handler = Event == 'c' ? g_OnCreate : Event == 'd' ? g_OnDestroy : g_OnCleanUp;
    if (handler)
        handler(static_cast<CSequenceInstance*>(self));
    return result;
}

int32_t ElementIdOf(CSequenceInstance* self)
{
    return int32_t(Number(ReadMember(self, "elementID")));
}

class OwnEvents : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        g_OwnEvents.clear();
        g_OwnCreated = 0;
        g_OwnCalls = 0;
        g_OnCreate = g_OnDestroy = g_OnCleanUp = nullptr;
    }

    void TearDown() override
    {
        g_OnCreate = g_OnDestroy = g_OnCleanUp = nullptr;
        InstancesTest::TearDown();
    }

    // Room 0 holds the data's elements on its asset layer; room 1 is empty.
    void StartWith(int32_t dataElements, bool persistent = false, std::vector<std::optional<ObjectDesc>> objects = {},
                   std::vector<RoomInstanceDesc> placed = {})
    {
        SequenceDesc sequence = SequenceOf(SEQUENCE_LOOP, 60);
        sequence.name = "seq_fx";
        sequence.events = {
            {0, std::string("fx_create")}, {1, std::string("fx_destroy")}, {2, std::string("fx_clean_up")}};
        startSequences = {sequence};
        startScripts = {{"fx_create", OwnMethod<'c'>}, {"fx_destroy", OwnMethod<'d'>}, {"fx_clean_up", OwnMethod<'u'>}};
        RoomDesc room = RoomPlaying(std::vector<LayerSequenceDesc>(size_t(dataElements), ElementOf(0)), persistent);
        room.instances = std::move(placed);
        Start(objects.empty() ? std::vector<std::optional<ObjectDesc>>{ObjectNamed("none")} : std::move(objects),
              {room, RoomWith({})});
    }

    static double NewLayer(const char* name) { return Number(Call("layer_create", {Real(0), Str(name)})); }

    static int32_t Make(double layer, double x = 0)
    {
        return int32_t(Number(Call("layer_sequence_create", {Real(layer), Real(x), Real(0), Real(0)})));
    }

    static void Destroy(int32_t element) { Call("layer_sequence_destroy", {Real(element)}); }

    static std::vector<double> OnLayer(double layer)
    {
        return NumbersOf(Call("layer_get_all_elements", {Real(layer)}));
    }

    static std::vector<int32_t> IdsOn(double layer)
    {
        std::vector<int32_t> ids;
        for (const double id : OnLayer(layer))
            ids.push_back(int32_t(id));
        return ids;
    }

    static int32_t Listed() { return Room_Current->sequenceElementIds.count; }
    static int32_t Alive() { return g_SequenceManager.instances.count; }

    static void Update()
    {
        for (int32_t i = 0; i < 2; ++i)
            Sequence_UpdateAll(&g_SequenceManager, Room_Current);
    }

    // Each element plays: two updates move its head by two frames.
    static void ExpectPlaying(const std::vector<int32_t>& elements)
    {
        for (const int32_t element : elements)
            EXPECT_EQ(Number(Call("layer_sequence_get_headpos", {Real(element)})), 2) << element;
    }

    // The room ends; every element made had its create, at most one destroy
    // and one clean-up, in that order, and no instance is left.
    void EndAndExpectEveryElementFinished()
    {
        g_OnCreate = g_OnDestroy = g_OnCleanUp = nullptr;
        Run_EndRoom(false);
        EXPECT_EQ(Alive(), 0);
        EXPECT_TRUE(errors.Messages().empty());
        EXPECT_LE(g_OwnCalls, kOwnCallLimit);
        EXPECT_EQ(int32_t(g_OwnEvents.size()), g_OwnCreated);
        for (const auto& [tag, events] : g_OwnEvents)
            EXPECT_TRUE(events == "cu" || events == "cdu") << "element " << tag << ": " << events;
    }
};

TEST_F(OwnEvents, ACreateThatDestroysItsElementLeavesNothingAndTheNextElementsPlay)
{
    StartWith(0);
    const double layer = NewLayer("Effects");
    g_OnCreate = [](CSequenceInstance* self) { Destroy(ElementIdOf(self)); };
    const int32_t first = Make(layer);
    EXPECT_GE(first, 0) << "the id it gave";
    EXPECT_EQ(Number(Call("layer_sequence_exists", {Real(layer), Real(first)})), 0);
    for (int32_t i = 0; i < 200; ++i)
        Make(layer);
    EXPECT_EQ(g_OwnEvents.size(), 201u);
    EXPECT_TRUE(OnLayer(layer).empty());
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(Alive(), 0);

    g_OnCreate = nullptr;
    std::vector<int32_t> next;
    for (int32_t i = 0; i < 10; ++i)
        next.push_back(Make(layer));
    EXPECT_EQ(OnLayer(layer).size(), 10u);
    EXPECT_EQ(Listed(), 10);
    EXPECT_EQ(Alive(), 10);
    Update();
    ExpectPlaying(next);
    EndAndExpectEveryElementFinished();
}

// The interpreter leaves a method whose throw goes to a try block of the
// code that called the builtin as the stand-in does: the builtin's work on
// the element goes on without the rest of the event.
TEST_F(OwnEvents, EventsThatThrowToTheCallersTryLeaveNoElementHalfMadeOrHalfFreed)
{
    StartWith(0);
    const OwnHandler leave = [](CSequenceInstance*) { throw VMThrowToOuterRun{}; };
    const double layer = NewLayer("Effects");
    g_OnCreate = leave;
    const int32_t made = Make(layer);
    g_OnCreate = nullptr;
    ASSERT_GE(made, 0);
    EXPECT_EQ(IdsOn(layer), std::vector<int32_t>{made});
    Update();
    ExpectPlaying({made});

    g_OnDestroy = leave;
    Destroy(made);
    EXPECT_TRUE(OnLayer(layer).empty());
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(Alive(), 0);

    g_OnDestroy = nullptr;
    g_OnCleanUp = leave;
    const double doomed = NewLayer("Doomed");
    Make(doomed);
    Make(doomed);
    Call("layer_destroy", {Real(doomed)});
    EXPECT_EQ(Number(Call("layer_exists", {Real(doomed)})), 0);
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(Alive(), 0);
    EndAndExpectEveryElementFinished();
}

// The room's start goes on with the elements left, also after a spawner
// filled the pools with records it had released.
TEST_F(OwnEvents, ARoomStartWhoseCreatesDestroyTheirElementsStartsEachOnce)
{
    g_OnCreate = [](CSequenceInstance* self) { Destroy(ElementIdOf(self)); };
    StartWith(3);
    for (int32_t visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        EXPECT_EQ(g_OwnCreated, visit == 0 ? 3 : 3 + 3 + 200 + 3);
        EXPECT_TRUE(OnLayer(kElementLayer).empty());
        EXPECT_EQ(Listed(), 0);
        EXPECT_EQ(Alive(), 0);
        const double layer = NewLayer("Spawned");
        for (int32_t i = 0; i < (visit == 0 ? 200 : 0); ++i)
            Make(layer);
        g_OnCreate = nullptr;
        std::vector<int32_t> next;
        for (int32_t i = 0; i < (visit == 0 ? 3 : 40); ++i)
            next.push_back(Make(kElementLayer));
        EXPECT_EQ(Listed(), int32_t(next.size()));
        EXPECT_EQ(Alive(), int32_t(next.size()));
        Update();
        ExpectPlaying(next);
        Run_EndRoom(false);
        EXPECT_EQ(Alive(), 0);
        g_OnCreate = [](CSequenceInstance* self) { Destroy(ElementIdOf(self)); };
        Run_StartRoom(0, false);
    }
    EndAndExpectEveryElementFinished();
}

TEST_F(OwnEvents, ADestroyThatDestroysItsPartnerOrItselfRunsOncePerElement)
{
    StartWith(0);
    const double layer = NewLayer("Effects");
    static std::map<int32_t, int32_t> partners;
    const int32_t a = Make(layer), b = Make(layer), alone = Make(layer);
    partners = {{a, b}, {b, a}, {alone, alone}};
    g_OnDestroy = [](CSequenceInstance* self) { Destroy(partners[ElementIdOf(self)]); };
    for (const int32_t element : {a, alone}) {
        Destroy(element);
        EXPECT_EQ(Number(Call("layer_sequence_exists", {Real(layer), Real(element)})), 0);
    }
    EXPECT_TRUE(OnLayer(layer).empty());
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(Alive(), 0);
    EXPECT_EQ(g_OwnEvents.size(), 3u);
    for (const auto& [tag, events] : g_OwnEvents)
        EXPECT_EQ(events, "cdu") << tag;
    EndAndExpectEveryElementFinished();
}

class CleanUpDestroysItsLayer : public OwnEvents, public ::testing::WithParamInterface<bool> {
protected:
    void ExpectFourRecordsOfTheirOwn()
    {
        const double layer = NewLayer("Next");
        std::vector<int32_t> four;
        for (const double x : {10, 20, 30, 40})
            four.push_back(Make(layer, x));
        for (size_t i = 0; i < four.size(); ++i)
            EXPECT_EQ(Number(Call("layer_sequence_get_x", {Real(four[i])})), 10.0 * double(i + 1)) << i;
        EXPECT_EQ(OnLayer(layer).size(), 4u);
        EXPECT_EQ(Listed(), 4);
        EXPECT_EQ(Alive(), 4);
        Update();
        ExpectPlaying(four);
        for (const int32_t element : four)
            Destroy(element);
        EXPECT_EQ(Listed(), 0);
        EXPECT_EQ(Alive(), 0);
        EXPECT_EQ(Room_Current->sequenceElementPlaces.count, 0);
    }
};

TEST_P(CleanUpDestroysItsLayer, EachElementIsFreedOnceAndLaterOnesHaveRecordsOfTheirOwn)
{
    const bool atRoomEnd = GetParam();
    StartWith(0);
    static double layer;
    layer = NewLayer("Doomed");
    const int32_t elements[] = {Make(layer), Make(layer), Make(layer)};
    g_OnCleanUp = [](CSequenceInstance*) { Call("layer_destroy", {Real(layer)}); };
    if (atRoomEnd) {
        Run_EndRoom(false);
        Run_StartRoom(1, false);
    } else {
        Destroy(elements[1]);
    }
    g_OnCleanUp = nullptr;
    EXPECT_EQ(g_OwnEvents.size(), 3u);
    for (const auto& [tag, events] : g_OwnEvents)
        EXPECT_EQ(events.back(), 'u') << tag << ": " << events;
    EXPECT_EQ(g_OwnCalls, atRoomEnd ? 6 : 7) << "three creates, one destroy, three clean-ups";
    EXPECT_EQ(Alive(), 0);
    ExpectFourRecordsOfTheirOwn();
    EndAndExpectEveryElementFinished();
}

INSTANTIATE_TEST_SUITE_P(Ways, CleanUpDestroysItsLayer, ::testing::Bool(),
                         [](const auto& paramInfo) { return paramInfo.param ? "AtTheRoomsEnd" : "ByDestroyingOne"; });

class CleanUpLeavesAFollowUp : public OwnEvents, public ::testing::WithParamInterface<bool> { };

// Each clean-up leaves a follow-up on its own layer and one on another: the
// layer going away takes none, without an error; the other layer takes its
// follow-ups unless the room ends.
TEST_P(CleanUpLeavesAFollowUp, ClearingTheLayerEndsWithOneCleanUpPerElement)
{
    const bool atRoomEnd = GetParam();
    StartWith(0);
    static double layer, other;
    static std::vector<int32_t> made[2];
    layer = NewLayer("Trail");
    other = NewLayer("Other");
    made[0].clear();
    made[1].clear();
    for (int32_t i = 0; i < 3; ++i)
        Make(layer);
    g_OnCleanUp = [](CSequenceInstance*) {
        made[0].push_back(Make(layer));
        made[1].push_back(Make(other));
    };
    if (atRoomEnd)
        Run_EndRoom(false);
    else
        Call("layer_destroy", {Real(layer)});
    g_OnCleanUp = nullptr;
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(made[0], std::vector<int32_t>(3, -1));
    EXPECT_EQ(g_OwnEvents.size(), atRoomEnd ? 3u : 6u);
    for (int32_t tag = 0; tag < 3; ++tag)
        EXPECT_EQ(g_OwnEvents[tag], "cu") << tag;
    if (atRoomEnd) {
        EXPECT_EQ(made[1], std::vector<int32_t>(3, -1));
        EXPECT_EQ(Alive(), 0);
        Run_StartRoom(1, false);
    } else {
        EXPECT_EQ(Number(Call("layer_get_id", {Str("Trail")})), -1);
        EXPECT_EQ(OnLayer(other).size(), 3u);
        EXPECT_EQ(Listed(), 3);
        EXPECT_EQ(Alive(), 3);
        Update();
        ExpectPlaying(made[1]);
    }
    EndAndExpectEveryElementFinished();
}

INSTANTIATE_TEST_SUITE_P(Ways, CleanUpLeavesAFollowUp, ::testing::Bool(), [](const auto& paramInfo) {
    return paramInfo.param ? "AtTheRoomsEnd" : "ByDestroyingTheLayer";
});

// The case the refusal is not for: a follow-up left by destroying one element stays and plays.
TEST_F(OwnEvents, AFollowUpLeftByDestroyingOneElementStaysAndPlays)
{
    StartWith(0);
    static double layer;
    layer = NewLayer("Trail");
    const int32_t first = Make(layer);
    static int32_t followUp;
    followUp = -1;
    g_OnCleanUp = [](CSequenceInstance*) { followUp = Make(layer, 7); };
    Destroy(first);
    g_OnCleanUp = nullptr;
    ASSERT_GE(followUp, 0);
    EXPECT_EQ(OnLayer(layer), std::vector<double>{double(followUp)});
    EXPECT_EQ(Number(Call("layer_sequence_get_x", {Real(followUp)})), 7);
    Update();
    ExpectPlaying({followUp});
    EndAndExpectEveryElementFinished();
}

// A clean-up that destroys elements its pass has not reached, on its own
// layer and on another, then that other layer: each of them sees its destroy
// and its clean-up once.
class CleanUpDestroysOthers : public OwnEvents, public ::testing::WithParamInterface<bool> { };

TEST_P(CleanUpDestroysOthers, EachElementIsFreedOnce)
{
    const bool atRoomEnd = GetParam();
    StartWith(0);
    static double layer, other;
    static std::vector<int32_t> elements;
    layer = NewLayer("Fx");
    other = NewLayer("Other");
    elements = {Make(layer), Make(layer), Make(layer), Make(other)};
    g_OnCleanUp = [](CSequenceInstance* self) {
        for (const int32_t element : elements) {
            if (element != ElementIdOf(self))
                Destroy(element);
        }
        Call("layer_destroy", {Real(other)});
    };
    if (atRoomEnd)
        Run_EndRoom(false);
    else
        Call("layer_destroy", {Real(layer)});
    g_OnCleanUp = nullptr;
    EXPECT_EQ(g_OwnCalls, 11) << "four creates, three destroys, four clean-ups";
    for (const auto& [tag, events] : g_OwnEvents)
        EXPECT_TRUE(events == "cu" || events == "cdu") << tag << ": " << events;
    EXPECT_EQ(Alive(), 0);
    if (atRoomEnd) {
        Run_StartRoom(1, false);
    } else {
        EXPECT_EQ(Listed(), 0);
        EXPECT_EQ(Number(Call("layer_get_id", {Str("Other")})), -1);
    }
    EndAndExpectEveryElementFinished();
}

INSTANTIATE_TEST_SUITE_P(Ways, CleanUpDestroysOthers, ::testing::Bool(), [](const auto& paramInfo) {
    return paramInfo.param ? "AtTheRoomsEnd" : "ByDestroyingTheLayer";
});

// A create that destroys its element and makes another at once: the new
// element takes the record just released, and each keeps what is its own.
TEST_F(OwnEvents, ACreateThatReplacesItsElementLeavesTheNewOnePlaying)
{
    StartWith(0);
    static double layer;
    static std::vector<int32_t> replacements;
    layer = NewLayer("Fx");
    replacements.clear();
    g_OnCreate = [](CSequenceInstance* self) {
        if (OwnTag(self) % 2)
            return;
        Destroy(ElementIdOf(self));
        replacements.push_back(Make(layer, 50 + OwnTag(self)));
    };
    std::vector<int32_t> replaced;
    for (int32_t i = 0; i < 3; ++i)
        replaced.push_back(Make(layer, i));
    g_OnCreate = nullptr;
    ASSERT_EQ(replacements.size(), replaced.size());
    for (size_t i = 0; i < replaced.size(); ++i) {
        EXPECT_GE(replaced[i], 0) << i;
        EXPECT_EQ(Number(Call("layer_sequence_exists", {Real(layer), Real(replaced[i])})), 0) << i;
        EXPECT_EQ(Number(Call("layer_sequence_get_x", {Real(replacements[i])})), 50 + 2 * double(i)) << i;
    }
    EXPECT_EQ(IdsOn(layer).size(), 3u);
    EXPECT_EQ(Listed(), 3);
    EXPECT_EQ(Alive(), 3);
    Update();
    ExpectPlaying(replacements);
    EndAndExpectEveryElementFinished();
}

// The first create of a room's start destroys the elements' layer: the start
// starts no other of them, and elements made afterwards play.
TEST_F(OwnEvents, ARoomStartWhoseCreateDestroysTheLayerStartsNoOtherElement)
{
    g_OnCreate = [](CSequenceInstance*) { Call("layer_destroy", {Real(kElementLayer)}); };
    StartWith(3);
    g_OnCreate = nullptr;
    EXPECT_EQ(g_OwnCreated, 1);
    EXPECT_EQ(Listed(), 0);
    EXPECT_EQ(Alive(), 0);
    const double layer = NewLayer("Next");
    const std::vector<int32_t> next = {Make(layer, 10), Make(layer, 20)};
    EXPECT_EQ(Number(Call("layer_sequence_get_x", {Real(next[0])})), 10);
    EXPECT_EQ(Number(Call("layer_sequence_get_x", {Real(next[1])})), 20);
    Update();
    ExpectPlaying(next);
    EndAndExpectEveryElementFinished();
}

// A persistent room's end takes no follow-up on any layer; entered again, its
// elements start again and take new ones.
TEST_F(OwnEvents, APersistentRoomTakesNoFollowUpAtItsEndAndPlaysWhenEnteredAgain)
{
    StartWith(2, true);
    static double other;
    static std::vector<int32_t> followUps;
    other = NewLayer("Other");
    followUps.clear();
    g_OnCleanUp = [](CSequenceInstance*) { followUps.push_back(Make(other)); };
    Run_EndRoom(false);
    g_OnCleanUp = nullptr;
    EXPECT_EQ(followUps, std::vector<int32_t>(2, -1));
    EXPECT_EQ(Alive(), 0);
    Run_StartRoom(1, false);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    EXPECT_EQ(g_OwnCreated, 4);
    EXPECT_EQ(Listed(), 2);
    const int32_t made = Make(other);
    ASSERT_GE(made, 0);
    Update();
    ExpectPlaying(IdsOn(kElementLayer));
    ExpectPlaying({made});
    EndAndExpectEveryElementFinished();
}

// A persistent room lets its elements go after its persistent instance has
// left it: an element's clean-up deletes the object of that instance on its
// way to the next room, where it arrives as an instance of no object.
TEST_F(OwnEvents, ACarriedInstanceWhoseObjectACleanUpDeletesArrivesAsAnInstanceOfNoObject)
{
    ObjectDesc carried = ObjectNamed("carried", {Log(EVENT_STEP, 0, "carried-step")});
    carried.persistent = true;
    StartWith(1, true, {carried}, {Placed(0, 100001)});
    g_OnCleanUp = [](CSequenceInstance*) { Call("object_delete", {Real(0)}); };
    Call("room_goto", {Real(1)});
    ASSERT_FALSE(Run_ProcessPendingRoom());
    g_OnCleanUp = nullptr;
    EXPECT_EQ(g_OwnEvents[0], "cu");
    EXPECT_FALSE(Object_Exists(0));
    ASSERT_EQ(ActiveIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(Instance_FindById(100001)->object, nullptr);
    g_TestEvents.log.clear();
    Run_Step();
    Call("room_goto", {Real(0)});
    ASSERT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{});
}

}  // namespace
