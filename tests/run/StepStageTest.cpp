// The step stage and its handlers on writer-made games: the order of the
// groups, alarms, the stop on a room change, the other events that depend on
// where an instance is, asynchronous results, and the pending-room codes.
#include "Files/Camera/CameraManager.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/RunnerState.h"
#include "Window/Window.h"
#include "Window/WindowRequests.h"
#include "host/window/Window.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// These numbers are subtypes of EVENT_OTHER, each used below to attach a handler or to queue a
// request.
constexpr int32_t kOutsideRoom = 0;
constexpr int32_t kIntersectBoundary = 1;
constexpr int32_t kOutsideView0 = 40;
constexpr int32_t kAnimationEnd = 7;
constexpr int32_t kAsyncHttp = 62;

// The tests call the step directly and not through the frame loop, so a room change that was asked
// for waits until a test processes it.
class StepStageTest : public InstancesTest {
protected:
    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            // The mark goes in before each step, so one flat log shows which step an event ran in,
            // and a step without events still shows.
            g_TestEvents.log.push_back("--");
            Run_Step();
        }
    }
};

// The number under a text key of the map at that index; -1 when absent.
int MapNumber(int32_t index, const char* key)
{
    RValue name;
    RValue_SetUndefined(&name);
    RValue_SetString(&name, key);
    const DsMapNode* node = DsMap_Get(index)->Find(&name);
    // The key can go before the result is read, since the node belongs to the map. An absent key
    // gives -1, so this helper suits only numbers that cannot be -1 themselves.
    RValue_Free(&name);
    return node ? int(node->value.real) : -1;
}

// An event that arms alarm a with n.
lxdata::ObjectEventDesc Arm(int32_t type, int32_t subtype, int32_t a, int32_t n)
{
    // Both numbers are captured by value, because the handler runs long after this call has
    // returned.
    return On(type, subtype, [a, n](CInstance* self, VXObjectBase*) { self->SetAlarm(a, n); });
}

// The create event arms the alarm with 2. The first step counts it to 1, and the second to 0,
// where it fires between the begin and the normal step events.
TEST_F(StepStageTest, GroupsRunInTheirOrderAndAlarmsFireOnTheNthStep)
{
    ObjectDesc a = ObjectNamed("a",
                               {Arm(EVENT_CREATE, 0, 0, 2), Log(EVENT_STEP, EVENT_STEP_BEGIN, "begin"),
                                Log(EVENT_STEP, EVENT_STEP_NORMAL, "step"), Log(EVENT_STEP, EVENT_STEP_END, "end"),
                                Log(EVENT_ALARM, 0, "alarm0")});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    // Drops whatever the start logged, so that the comparison begins with the first step.
    g_TestEvents.log.clear();
    Steps(3);
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"--", "begin:100001", "step:100001", "end:100001", "--", "begin:100001",
                                        "alarm0:100001", "step:100001", "end:100001", "--", "begin:100001",
                                        "step:100001", "end:100001"}));
    // After firing the alarm rests at -1, which is why the third step neither counts nor fires it.
    EXPECT_EQ(Instance_FindById(100001)->alarm[0], -1);
}

// The head of the first sequence instance when the layer effects step.
void LogEffectStep(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The head position works as a clock: it reads 0 as long as the sequences have not yet moved
    // on in this step.
    g_TestEvents.log.push_back("effect:" + std::to_string(int(SequenceManager_GetInstance(0)->headPosition)));
}

// A script is a plain function with no data of its own, so the template makes a separate function
// for each of the three moments.
template <int Subtype>
RValue& LogSequenceStep(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    g_TestEvents.log.push_back("sequence:" + std::to_string(Subtype));
    return result;
}

// Runs a sequence, a layer effect and an instance with an alarm in one step, so that a single log
// shows how the three are woven together.
TEST_F(StepStageTest, SequencesStepAroundTheirGroupsAfterTheLayerEffects)
{
    EffectsManager_Reset();
    lxdata::ShaderDesc glow;
    // The effect is matched to its shader by name: the layer asks for "filter_glow", and the
    // shader carries that name between an underscore and "_shader".
    glow.name = "_filter_glow_shader";
    startShaders = {glow};
    startScripts = {
        {"seq_step", LogSequenceStep<0>}, {"seq_step_begin", LogSequenceStep<1>}, {"seq_step_end", LogSequenceStep<2>}};
    SequenceDesc sequence;
    sequence.loopmode = 1;
    sequence.playbackSpeedType = 1;
    sequence.playbackSpeed = 1;
    // These numbers choose the moment a script runs at and differ from the template's 0, 1 and 2,
    // which only mark the log.
    sequence.events = {{3, "seq_step"}, {4, "seq_step_begin"}, {5, "seq_step_end"}};
    startSequences = {sequence};
    LayerDesc effect;
    effect.name = "filter_glow";
    effect.id = 4;
    effect.type = 6;
    LayerDesc assets;
    assets.id = 5;
    assets.type = 3;
    assets.sequences = {LayerSequenceDesc{}};
    RoomDesc room = RoomWith({Placed(0, 100001)});
    room.layers = {effect, assets};
    ObjectDesc a = ObjectNamed("a",
                               {Arm(EVENT_CREATE, 0, 0, 1), Log(EVENT_STEP, EVENT_STEP_BEGIN, "begin"),
                                Log(EVENT_STEP, EVENT_STEP_NORMAL, "step"), Log(EVENT_STEP, EVENT_STEP_END, "end"),
                                Log(EVENT_ALARM, 0, "alarm0")});
    Start({a}, {room});
    EffectInstance* instance = EffectInstance_Of(&Layer_FindByID(Room_Current, 4)->effect);
    ASSERT_NE(instance, nullptr);
    // Puts a logging function under the effect's "step" name. The effect exists only once the room
    // has started, so this cannot be done before Start.
    instance->Struct()->AddObject("step", Function_CreateNative(LogEffectStep, 0, false), 0);
    g_TestEvents.log.clear();
    Run_Step();
    // Each sequence script comes directly before the matching group of instance events. The alarm
    // and the layer effect lie between the begin and the normal step, and the effect still sees
    // the head at 0.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"sequence:1", "begin:100001", "alarm0:100001", "effect:0", "sequence:0",
                                        "step:100001", "sequence:2", "end:100001"}));
    EXPECT_EQ(SequenceManager_GetInstance(0)->headPosition, 1) << "the sequences update after the effects";
}

// What the layer effect sees when the room broadcasts to it: at the start the
// instances still listed (a destroyed one is purged after the broadcast), at
// the end the pending-room code.
void LogEffectRoomStart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    int listed = 0;
    // Counts along the active list itself and does not look instances up by id, since the question
    // is whether a destroyed one is still linked there.
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
        ++listed;
    g_TestEvents.log.push_back("effect-room_start:" + std::to_string(listed));
}

void LogEffectRoomEnd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Reads the code during the broadcast, to show that the request has already been taken out by
    // the time the room ends.
    g_TestEvents.log.push_back("effect-room_end:" + std::to_string(g_PendingRoom));
}

// The two broadcasts mirror each other: at the start the instances hear first and the effect
// second, at the end the effect comes first.
TEST_F(StepStageTest, TheRoomBroadcastsReachTheLayerEffectsAfterRoomStartAndBeforeRoomEnd)
{
    EffectsManager_Reset();
    lxdata::ShaderDesc glow;
    glow.name = "_filter_glow_shader";
    startShaders = {glow};
    LayerDesc effect;
    effect.name = "filter_glow";
    effect.id = 4;
    effect.type = 6;
    RoomDesc room = RoomWith({Placed(0, 100001), Placed(1, 100002)});
    room.layers = {effect};
    ObjectDesc a = ObjectNamed(
        "a",
        {On(EVENT_OTHER, EVENT_OTHER_ROOM_START,
            [](CInstance*, VXObjectBase*) {
                g_TestEvents.log.push_back("room-start");
                // The functions are added from the room start event because the effect already
                // exists then and its own broadcast is still to come; after Start has returned it
                // would be too late.
                EffectInstance* instance = EffectInstance_Of(&Layer_FindByID(Room_Current, 4)->effect);
                instance->Struct()->AddObject("room_start", Function_CreateNative(LogEffectRoomStart, 0, false), 0);
                instance->Struct()->AddObject("room_end", Function_CreateNative(LogEffectRoomEnd, 0, false), 0);
                // The effect must still count 2 instances after this, and only when the start is
                // over may 100002 be gone.
                Command_DestroyInstance(Instance_FindById(100002));
            }),
         On(EVENT_OTHER, EVENT_OTHER_ROOM_END, [](CInstance*, VXObjectBase*) {
             g_TestEvents.log.push_back("room-end:" + std::to_string(g_PendingRoom));
             // Asks for room 0 in the middle of leaving for room 1. The destination was fixed
             // before the broadcast, so this value must have no effect.
             g_PendingRoom = 0;
         })});
    Start({a, ObjectNamed("b")}, {room, RoomWith({})});
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"room-start", "effect-room_start:2"}))
        << "the destroyed instance leaves the lists after the broadcast";
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    g_TestEvents.log.clear();
    g_PendingRoom = 1;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    // Both see -1 and not 1, so the request is cleared before anyone hears that the room ends.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"effect-room_end:-1", "room-end:-1"}));
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1) << "a change asked for while the room ends is ignored";
}

// The code a layer effect and the instances ask for while the room ends or starts.
int32_t g_EffectEndAsks = PENDING_ROOM_NONE;
// The value that stands for no request is the resting state of these four, so a handler writes a
// harmless code until a test sets one.
int32_t g_EffectStartAsks = PENDING_ROOM_NONE;
int32_t g_RoomEndAsks = PENDING_ROOM_NONE;
int32_t g_GameEndAsks = PENDING_ROOM_NONE;

void AskAtEffectRoomEnd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The code travels through a global, because a native function made from a plain function
    // pointer cannot capture it.
    g_PendingRoom = g_EffectEndAsks;
}

void AskAtEffectRoomStart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_PendingRoom = g_EffectStartAsks;
}

// Tries each kind of request at two times: asked while a room ends it is dropped, and asked from
// the room start broadcast it stays pending.
TEST_F(StepStageTest, RoomChangesAskedWhileTheRoomEndsAreIgnoredAndFromTheRoomStartBroadcastTaken)
{
    EffectsManager_Reset();
    lxdata::ShaderDesc glow;
    glow.name = "_filter_glow_shader";
    startShaders = {glow};
    LayerDesc effect;
    effect.name = "filter_glow";
    effect.id = 4;
    effect.type = 6;
    RoomDesc first = RoomWith({Placed(0, 100001)});
    first.layers = {effect};
    ObjectDesc a = ObjectNamed(
        "a",
        {On(EVENT_OTHER, EVENT_OTHER_ROOM_START,
            [](CInstance*, VXObjectBase*) {
                // This runs at each entry to room 0, before the broadcast reaches the effect, so
                // the functions are in place again after every return and restart.
                EffectInstance* instance = EffectInstance_Of(&Layer_FindByID(Room_Current, 4)->effect);
                instance->Struct()->AddObject("room_start", Function_CreateNative(AskAtEffectRoomStart, 0, false), 0);
                instance->Struct()->AddObject("room_end", Function_CreateNative(AskAtEffectRoomEnd, 0, false), 0);
            }),
         On(EVENT_OTHER, EVENT_OTHER_ROOM_END, [](CInstance*, VXObjectBase*) { g_PendingRoom = g_RoomEndAsks; }),
         On(EVENT_OTHER, EVENT_OTHER_GAME_END, [](CInstance*, VXObjectBase*) { g_PendingRoom = g_GameEndAsks; })});
    // Three rooms are needed so that code 2 names a real room that is neither the one being left
    // nor the one being entered.
    Start({a}, {first, RoomWith({}), RoomWith({})});
    ASSERT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    const int32_t asks[] = {0, 2, PENDING_ROOM_RESTART, PENDING_ROOM_END, PENDING_ROOM_LOAD, PENDING_ROOM_ABORT};
    for (const int32_t code : asks) {
        // A restart also runs the game end event, so going both ways lets all three kinds of
        // handler ask.
        for (const int32_t leaving : {1, PENDING_ROOM_RESTART}) {
            SCOPED_TRACE(testing::Message() << "asked " << code << " while going to " << leaving);
            g_EffectEndAsks = g_RoomEndAsks = g_GameEndAsks = code;
            g_PendingRoom = leaving;
            EXPECT_FALSE(Run_ProcessPendingRoom());
            EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
            // The room is the one first asked for: 1 after a switch, and 0 after a restart,
            // whatever the handlers wrote meanwhile.
            EXPECT_EQ(Run_GetCurrentRoomIndex(), leaving == 1 ? 1 : 0);
            // Reset before the way back, so that the return to room 0 and the next code start
            // without a leftover request.
            g_EffectEndAsks = g_RoomEndAsks = g_GameEndAsks = PENDING_ROOM_NONE;
            // A restart has already ended in room 0; only a switch has to be undone for the next
            // round.
            if (leaving == 1) {
                g_PendingRoom = 0;
                EXPECT_FALSE(Run_ProcessPendingRoom());
                ASSERT_EQ(Run_GetCurrentRoomIndex(), 0);
            }
        }
    }
    // A change asked by the room's start broadcast waits for the end of the frame.
    for (const int32_t code : {2, PENDING_ROOM_RESTART, PENDING_ROOM_END}) {
        SCOPED_TRACE(testing::Message() << "asked " << code << " as the room starts");
        // Nothing happens on the way to room 1, which has no effect. The request is made when room
        // 0 starts again in the second call below.
        g_EffectStartAsks = code;
        g_PendingRoom = 1;
        EXPECT_FALSE(Run_ProcessPendingRoom());
        g_PendingRoom = 0;
        EXPECT_FALSE(Run_ProcessPendingRoom());
        g_EffectStartAsks = PENDING_ROOM_NONE;
        EXPECT_EQ(Run_GetCurrentRoomIndex(), 0);
        // The call that entered the room must not go on to serve the new request as well, so the
        // code is still there afterwards.
        EXPECT_EQ(g_PendingRoom, code);
        // Withdrawn by hand, since otherwise the next round would begin with a request from this
        // one.
        g_PendingRoom = PENDING_ROOM_NONE;
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

// An alarm counts only if its object has an event for it, and only the step from 1 to 0 fires, so
// an alarm set to 0 goes quietly to -1.
TEST_F(StepStageTest, AlarmsCountDownOnlyWhereTheObjectHasThatAlarm)
{
    ObjectDesc a = ObjectNamed("a", {Log(EVENT_ALARM, 1, "alarm1")});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    CInstance* instance = Instance_FindById(100001);
    instance->SetAlarm(0, 5);  // no alarm 0 event: never counted
    instance->SetAlarm(1, 0);  // goes to -1 without firing
    Steps(2);
    EXPECT_EQ(instance->alarm[0], 5);
    EXPECT_EQ(instance->alarm[1], -1);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"--", "--"}));
}

// The alarm pass works on the instances that were there when it began. Otherwise the new instance,
// armed with 1, would fire in the same step that made it.
TEST_F(StepStageTest, AnInstanceMadeByAnAlarmIsNotCountedDownInThatPass)
{
    ObjectDesc maker = ObjectNamed("maker", {On(EVENT_ALARM, 0, [](CInstance*, VXObjectBase*) {
                                       CInstance* made = Command_CreateInstanceDepth(1, 0, 0, 0, nullptr, nullptr);
                                       made->SetAlarm(0, 1);
                                       g_TestEvents.log.push_back("made:" + std::to_string(made->id));
                                   })});
    ObjectDesc made = ObjectNamed("made", {Log(EVENT_ALARM, 0, "made-alarm")});
    Start({maker, made}, {RoomWith({Placed(0, 100001)})});
    Instance_FindById(100001)->SetAlarm(0, 1);
    Steps(2);
    // The maker fires in the first step, and the new instance, 100101, is first counted in the
    // second, where its 1 becomes 0.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"--", "made:100101", "--", "made-alarm:100101"}));
}

TEST_F(StepStageTest, ARoomChangeAskedForInBeginStepEndsTheStep)
{
    ObjectDesc a = ObjectNamed("a",
                               {On(EVENT_STEP, EVENT_STEP_BEGIN,
                                   [](CInstance*, VXObjectBase*) {
                                       g_TestEvents.log.push_back("begin");
                                       g_PendingRoom = 1;
                                   }),
                                Log(EVENT_ALARM, 0, "alarm"), Log(EVENT_STEP, EVENT_STEP_NORMAL, "step"),
                                Log(EVENT_STEP, EVENT_STEP_END, "end")});
    Start({a}, {RoomWith({Placed(0, 100001)}), RoomWith({})});
    // Armed to fire in this very step, so its absence from the log shows that the step stopped
    // before the alarms and not just before the later step events.
    Instance_FindById(100001)->SetAlarm(0, 1);
    Steps(1);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"--", "begin"}));
    // The step only stops at the request and leaves it in place; the room is changed by this call.
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
}

TEST_F(StepStageTest, InstancesMoveByTheirSpeedAndKeepTheirPreviousPosition)
{
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001, 10, 20)})});
    CInstance* instance = Instance_FindById(100001);
    instance->SetHSpeed(3.0f);
    instance->SetVSpeed(-1.0f);
    // Two steps take x from 10 over 13 to 16 and y from 20 over 19 to 18. The previous position
    // therefore holds the values after the first step, 13 and 19.
    Steps(2);
    EXPECT_EQ(instance->x, 16.0f);
    EXPECT_EQ(instance->y, 18.0f);
    EXPECT_EQ(instance->xprevious, 13.0f);
    EXPECT_EQ(instance->yprevious, 19.0f);
}

// Without a sprite there are no frames, so every advance counts as reaching the end, in either
// direction, and the index is never brought back into a range.
TEST_F(StepStageTest, WithoutASpriteTheImageAdvancesAndAnimationEndRunsEveryStep)
{
    Start({ObjectNamed("a", {Log(EVENT_OTHER, kAnimationEnd, "animation-end")})},
          {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    CInstance* instance = Instance_FindById(100001);
    instance->imageSpeed = 0.5f;
    CInstance* backwards = Instance_FindById(100002);
    backwards->imageSpeed = -1.0f;
    Steps(3);
    // Three steps of 0.5 add up to 1.5, and three of -1 to -3.
    EXPECT_EQ(instance->imageIndex, 1.5f) << "a frame count of 0 wraps in place";
    EXPECT_EQ(backwards->imageIndex, -3.0f);
    EXPECT_EQ(
        g_TestEvents.log,
        (std::vector<std::string>{"--", "animation-end:100001", "animation-end:100002", "--", "animation-end:100001",
                                  "animation-end:100002", "--", "animation-end:100001", "animation-end:100002"}));
}

// The handler may destroy its own instance or change its sprite and speed while the loop is
// passing over it, and the instances after it must still get their turn.
TEST_F(StepStageTest, AnAnimationEndWithoutASpriteMayDestroyItsInstanceOrAskForASprite)
{
    ObjectDesc gone = ObjectNamed("gone", {On(EVENT_OTHER, kAnimationEnd, [](CInstance* self, VXObjectBase*) {
                                      g_TestEvents.log.push_back("gone:" + std::to_string(self->id));
                                      Command_DestroyInstance(self);
                                  })});
    ObjectDesc changes = ObjectNamed("changes", {On(EVENT_OTHER, kAnimationEnd, [](CInstance* self, VXObjectBase*) {
                                         g_TestEvents.log.push_back("changes:" + std::to_string(self->id));
                                         // No such sprite: still no frames.
                                         self->spriteIndex = self->spriteIndex == -1 ? 7 : -1;
                                         // The speed goes from 1 to 0 after the first step and to
                                         // -0.5 after the second, so the index reads 1, 1 and then
                                         // 0.5.
                                         self->imageSpeed = self->imageSpeed == 0.0f ? -0.5f : 0.0f;
                                     })});
    Start({gone, changes}, {RoomWith({Placed(0, 100001), Placed(1, 100002), Placed(0, 100003)})});
    // Even an image that stands still gets the event when it has no frames.
    Instance_FindById(100003)->imageSpeed = 0.0f;
    Steps(3);
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"--", "gone:100001", "changes:100002", "gone:100003", "--", "changes:100002",
                                        "--", "changes:100002"}));
    // Run_Step marks destroyed instances but does not remove them, so they can still be found
    // here. Their flag is what keeps them out of the second and third step.
    for (const int32_t id : {100001, 100003})
        EXPECT_NE(Instance_FindById(id)->instanceFlags & INSTANCE_FLAG_DELETED, 0u) << id;
    EXPECT_EQ(Instance_FindById(100002)->imageIndex, 0.5f) << "1, 0 and -0.5 added, no frame count taken away";
}

// Being outside fires once per departure, while touching the boundary fires in each step it lasts.
// The step at (5, 100) logs nothing but makes the next departure count again.
TEST_F(StepStageTest, LeavingTheRoomFiresOutsideRoomOnceUntilTheInstanceComesBack)
{
    ObjectDesc a = ObjectNamed(
        "a", {Log(EVENT_OTHER, kOutsideRoom, "outside"), Log(EVENT_OTHER, kIntersectBoundary, "boundary")});
    Start({a}, {RoomWith({Placed(0, 100001, 100, 100)})});
    CInstance* instance = Instance_FindById(100001);
    Steps(1);
    instance->SetPosition(-5.0f, 100.0f);
    Steps(2);
    instance->SetPosition(5.0f, 100.0f);
    Steps(1);
    // Leaves through another side, one past a height of 480, to show that the event is ready again
    // after the return.
    instance->SetPosition(5.0f, 481.0f);
    Steps(1);
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"--", "--", "outside:100001", "boundary:100001", "--", "boundary:100001", "--",
                                        "--", "outside:100001", "boundary:100001"}));
}

// One position tried against a view. The version decides whether the view's own rectangle or its
// camera is asked.
struct ViewCase {
    const char* name;
    int32_t majorVersion;
    float angle;
    float x, y;
    bool outside;
};

class OutsideViewTest : public StepStageTest, public ::testing::WithParamInterface<ViewCase> { };

TEST_P(OutsideViewTest, OutsideViewFiresInEveryStepOutsideTheView)
{
    const ViewCase& c = GetParam();
    RoomDesc room = RoomWith({Placed(0, 100001)});
    room.flags = 1;
    RoomViewDesc view;
    view.visible = true;
    // The view covers x 100 to 300 and y 100 to 200, with both edges counted as inside, so the
    // point (300, 200) raises nothing.
    view.xview = 100;
    view.yview = 100;
    view.wview = 200;
    view.hview = 100;
    room.views.push_back(view);
    Start({ObjectNamed("a", {Log(EVENT_OTHER, kOutsideView0, "outside-view")})}, {room}, c.majorVersion);
    // The angle is set on the running room after the start, as the view's description is filled in
    // here without one.
    Room_Current->views[0].angle = c.angle;
    Instance_FindById(100001)->SetPosition(c.x, c.y);
    // Two steps show that this event repeats for as long as the instance is outside, unlike the
    // one for leaving the room.
    Steps(2);
    const std::vector<std::string> expected = c.outside
        ? std::vector<std::string>{"--", "outside-view:100001", "--", "outside-view:100001"}
        : std::vector<std::string>{"--", "--"};
    EXPECT_EQ(g_TestEvents.log, expected);
}

// The tilted case tells the true rectangle from its bounding box. The point (110, 105) lies 90
// left of and 45 above the centre, inside the unturned view and also inside the box around the
// tilted one, about 94 to 306 by 44 to 256. Measured along the turned sides it is about 95 from
// the centre across the view, past the half height of 50.
INSTANTIATE_TEST_SUITE_P(
    Views, OutsideViewTest,
    ::testing::Values(ViewCase{"inside", 1, 0.0f, 150.0f, 150.0f, false},
                      ViewCase{"onTheEdge", 1, 0.0f, 300.0f, 200.0f, false},
                      ViewCase{"right", 1, 0.0f, 301.0f, 150.0f, true},
                      // A view turned by 90 degrees about its centre (200, 150) covers x 150..250, y 50..250.
                      ViewCase{"rotatedInside", 1, 90.0f, 200.0f, 240.0f, false},
                      ViewCase{"rotatedOutside", 1, 90.0f, 110.0f, 150.0f, true},
                      ViewCase{"cornerOfATiltedView", 1, 45.0f, 110.0f, 105.0f, true},
                      ViewCase{"cameraInside", 2, 0.0f, 150.0f, 150.0f, false},
                      ViewCase{"cameraOutside", 2, 0.0f, 90.0f, 150.0f, true}),
    [](const ::testing::TestParamInfo<ViewCase>& paramInfo) { return std::string(paramInfo.param.name); });

// A view, or a camera, moved past where a view's bounds can be counted in
// integers: the instance is outside it.
class FarViewTest : public StepStageTest {
protected:
    // Starts with an ordinary view at the origin; each test then moves the view or its camera away
    // while the game runs.
    void StartWithView(int32_t majorVersion)
    {
        RoomDesc room = RoomWith({Placed(0, 100001)});
        room.flags = 1;
        RoomViewDesc view;
        view.visible = true;
        view.wview = 200;
        view.hview = 100;
        room.views.push_back(view);
        Start({ObjectNamed("a", {Log(EVENT_OTHER, kOutsideView0, "outside-view")})}, {room}, majorVersion);
    }
};

TEST_F(FarViewTest, AnInstanceIsOutsideAViewFarAway)
{
    StartWithView(1);
    // Far beyond the largest 32-bit integer, about 2.1 times 10^9, so the bounds have to be
    // compared without being turned into integers first.
    Room_Current->views[0].xview = 1e12f;
    Steps(1);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"--", "outside-view:100001"}));
}

TEST_F(FarViewTest, AnInstanceIsOutsideAViewWhoseCameraIsFarAway)
{
    StartWithView(2);
    CCamera* camera = g_CameraManager.GetCamera(Room_Current->views[0].camera);
    ASSERT_NE(camera, nullptr);
    // A pending rebuild has to happen first, or it could come later and replace the matrix
    // elements written below.
    if (camera->IsViewDirty())
        camera->RebuildView();
    // As a damaged saved game can leave it: the view's corners 10^12 away.
    camera->inverseViewProjection.m[3][0] = 1e12f;
    camera->inverseViewProjection.m[3][1] = -1e12f;
    Steps(1);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"--", "outside-view:100001"}));
}

// A moment that logs its time and the step it ran in.
TimeLineMomentDesc Moment(int32_t time, const int32_t* step)
{
    TimeLineMomentDesc moment;
    moment.time = time;
    // On() serves only to register the code and get its index; the event description around it is
    // dropped. The step is captured as a pointer, so the counter has to live as long as the game
    // runs.
    moment.codeIndex = On(0, 0, [time, step](CInstance*, VXObjectBase*) {
                           g_TestEvents.log.push_back("m" + std::to_string(time) + "@" + std::to_string(*step));
                       }).codeIndex;
    return moment;
}

// At speed 1 step n covers the stretch from n - 1 up to n, so moment 10 runs in step 11 and moment
// 20 in step 21. With looping on, step 22 starts over with moment 0 and leaves the position at 1.
TEST_F(StepStageTest, ARunningTimeLineRunsEachMomentInItsStepAndLoops)
{
    int32_t step = 0;
    TimeLineDesc timeline;
    timeline.name = "tl";
    timeline.moments = {Moment(0, &step), Moment(10, &step), Moment(20, &step)};
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})}, 2, {timeline});
    CInstance* instance = Instance_FindById(100001);
    instance->SetTimelineIndex(0);
    instance->SetTimelineSpeed(1.0f);
    instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING | INSTANCE_FLAG_TIMELINE_LOOP;
    // The loop counts with the variable the moments point to, which is how they know the step they
    // run in.
    for (step = 1; step <= 22; ++step)
        Run_Step();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"m0@1", "m10@11", "m20@21", "m0@22"}));
    EXPECT_EQ(instance->pathState->timelinePosition, 1.0f);
}

// From position 4 downwards, step n covers 5 - n: moments 4, 3 and 2 run in steps 1 to 3, step 4
// passes 1, which has none, and step 5 reaches 0. Without looping the sixth step adds nothing.
TEST_F(StepStageTest, ATimeLineRunningBackwardsRunsEachMomentItPasses)
{
    int32_t step = 0;
    TimeLineDesc timeline;
    timeline.moments = {Moment(0, &step), Moment(2, &step), Moment(3, &step), Moment(4, &step)};
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})}, 2, {timeline});
    CInstance* instance = Instance_FindById(100001);
    instance->SetTimelineIndex(0);
    instance->SetTimelinePosition(4.0f);
    instance->SetTimelineSpeed(-1.0f);
    instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING;
    for (step = 1; step <= 6; ++step)
        Run_Step();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"m4@1", "m3@2", "m2@3", "m0@5"}));
}

// A request that finished on another thread; its result callback makes the event's map.
int32_t BuildResultMap(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad)
{
    *asyncLoad = DsMap_CreateFromPairs(1, "id", double(record->id), static_cast<const char*>(nullptr));
    // The subtype was stored in the pointer itself as a number. It is turned back here and never
    // followed as an address, and as the result it picks the event to raise.
    return int32_t(reinterpret_cast<intptr_t>(userData));
}

// Stands in for a finished transfer: no address and no thread, only the callback. Its destructor
// writes to the log, so the moment of deletion can be compared with the events.
struct TestRequest : HTTP_REQ_CONTEXT {
    explicit TestRequest(int32_t subtype)
        : HTTP_REQ_CONTEXT(nullptr, 0, BuildResultMap, nullptr, reinterpret_cast<void*>(intptr_t(subtype)), false)
    { }
    ~TestRequest() override { g_TestEvents.log.push_back("deleted"); }
};

// Nothing here links the record, as the base constructor already puts it into the global queue.
// The queue then owns a finished record and deletes it, so the returned pointer must not be used
// after the events are handled.
HTTP_REQ_CONTEXT* QueueFinished(int32_t id, int32_t subtype)
{
    auto* record = new TestRequest(subtype);
    record->id = id;
    record->status = ASYNC_STATUS_FINISHED;
    return record;
}

TEST_F(StepStageTest, FinishedRequestsRaiseTheirEventWithTheirMapAndAreDeleted)
{
    int32_t seenMap = -1;
    ObjectDesc a = ObjectNamed("a", {On(EVENT_OTHER, kAsyncHttp, [&seenMap](CInstance*, VXObjectBase*) {
                                   seenMap = g_AsyncLoad;
                                   g_TestEvents.log.push_back("http:" + std::to_string(MapNumber(g_AsyncLoad, "id")));
                               })});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    QueueFinished(7, 59);  // below the asynchronous range: no event, still cleaned up
    QueueFinished(3, kAsyncHttp);
    HandleAsyncEvents();
    // The event comes before both deletions, and the record without an event is deleted as well.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"http:3", "deleted", "deleted"}));
    EXPECT_EQ(g_pHttpRequests, nullptr);
    EXPECT_EQ(g_AsyncLoad, -1);
    // The map lives only as long as the event. Its index was kept from inside the handler because
    // async_load is already back at -1.
    EXPECT_EQ(DsMap_Get(seenMap), nullptr);
}

// A handler that destroys async_load and makes a map of its own, which takes
// the same slot, keeps that map; one that posts another event ("poll again")
// leaves it for the next pass, which therefore ends.
TEST_F(StepStageTest, AnEventsOwnMapIsDestroyedAfterItAndAnEventItPostsWaitsForTheNextPass)
{
    constexpr int32_t kAsyncSystem = 75;
    std::vector<int32_t> kept;
    ObjectDesc a = ObjectNamed("a", {On(EVENT_OTHER, kAsyncSystem, [&kept](CInstance*, VXObjectBase*) {
                                   const int32_t map = g_AsyncLoad;
                                   const int n = MapNumber(map, "n");
                                   g_TestEvents.log.push_back("system:" + std::to_string(n));
                                   // Frees the slot so that the next map takes the same index. A
                                   // clean-up that went by the index alone would then destroy the
                                   // handler's new map in place of the event's.
                                   Call("ds_map_destroy", {Real(map)});
                                   kept.push_back(int32_t(Number(Call("ds_map_create"))));
                                   EXPECT_EQ(kept.back(), map) << "the freed slot is taken again";
                                   const Val next = Call("ds_map_create");
                                   Call("ds_map_add", {next, "n", Real(n + 1)});
                                   // Posted while the queue is being worked through. A pass that
                                   // also took new entries would never end, since each event posts
                                   // another.
                                   Call("event_perform_async", {Real(kAsyncSystem), next});
                               })});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    Async_PostMapEvent(DsMap_CreateFromPairs(1, "n", 1.0, static_cast<const char*>(nullptr)), kAsyncSystem);
    // Two passes run two events: the first gets the posted 1, the second the 2 that the first
    // handler added.
    for (int pass = 1; pass <= 2; ++pass)
        HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"system:1", "system:2"}));
    for (const int32_t map : kept)
        EXPECT_NE(DsMap_Get(map), nullptr) << map;
    EXPECT_NE(g_pHttpRequests, nullptr) << "the third event waits";
    // The third event was never handled, so the test has to empty the queue and then destroy the
    // two maps the handlers kept.
    Async_FreeAll();
    for (const int32_t map : kept)
        Call("ds_map_destroy", {Real(map)});
}

TEST_F(StepStageTest, ARequestInProgressReportsItsSizesAndStaysQueued)
{
    ObjectDesc a = ObjectNamed("a", {On(EVENT_OTHER, kAsyncHttp, [](CInstance*, VXObjectBase*) {
                                   g_TestEvents.log.push_back(
                                       "status:" + std::to_string(MapNumber(g_AsyncLoad, "status")) +
                                       " got:" + std::to_string(MapNumber(g_AsyncLoad, "sizeDownloaded")) + "/" +
                                       std::to_string(MapNumber(g_AsyncLoad, "contentLength")));
                               })});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    HTTP_REQ_CONTEXT* record = QueueFinished(1, kAsyncHttp);
    // Turns the record back from finished to in progress. The result callback writes none of the
    // keys read above, so the handler must fill this map from the record itself.
    record->status = ASYNC_STATUS_PROGRESS;
    record->bytesReceived = 10;
    record->contentLength = 40;
    HandleAsyncEvents();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"status:1 got:10/40"}));
    EXPECT_EQ(g_pHttpRequests, record);
    // An unfinished record is not deleted by the pass, so the test takes it out of the queue
    // before deleting it; otherwise the queue would keep a dangling pointer.
    Async_Unlink(&g_pHttpRequests);
    delete record;
}

TEST_F(StepStageTest, ARestartShowsTheDefaultCursorAgain)
{
    // The cursor belongs to the window and not to the game, so both the code and the host's shape
    // are kept and put back at the end.
    const int32_t savedCode = Window_GetCursor();
    const host::SystemCursor savedCursor = g_Window.cursor;
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})});
    Window_SetCursor(-1);
    ASSERT_EQ(g_Window.cursor, host::SystemCursor::None);
    g_PendingRoom = PENDING_ROOM_RESTART;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(Window_GetCursor(), 0);
    EXPECT_EQ(g_Window.cursor, host::SystemCursor::Arrow);
    // The code goes first, since setting it also changes the host's cursor, which the next line
    // then puts back to exactly what it was.
    Window_SetCursor(savedCode);
    g_Window.cursor = savedCursor;
}

TEST_F(StepStageTest, EveryCursorCodeAndTheCursorSpriteGoThroughARestart)
{
    const int32_t savedCode = Window_GetCursor();
    const host::SystemCursor savedCursor = g_Window.cursor;
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})});
    // Besides the run from -22 to 1 the list has numbers on both sides of it and the two integer
    // extremes. The getter must return each one unchanged, whatever shape the window shows for it.
    const int32_t codes[] = {-22, -21, -20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10,  -9,        -8,
                             -7,  -6,  -5,  -4,  -3,  -2,  -1,  0,   1,   23,  -23, 255, -255, INT32_MIN, INT32_MAX};
    for (const int32_t code : codes) {
        SCOPED_TRACE(code);
        Window_SetCursor(code);
        EXPECT_EQ(Window_GetCursor(), code);
        // Set anew in each round to show what a restart leaves alone: the window's cursor goes
        // back to the arrow, but this variable keeps its 3.
        g_GameState.cursorSprite = 3;
        g_PendingRoom = PENDING_ROOM_RESTART;
        EXPECT_FALSE(Run_ProcessPendingRoom());
        EXPECT_EQ(Window_GetCursor(), 0);
        EXPECT_EQ(g_Window.cursor, host::SystemCursor::Arrow);
        EXPECT_EQ(g_GameState.cursorSprite, 3) << "the game's own variable goes on";
        EXPECT_NE(Instance_FindById(100001), nullptr);
    }
    g_GameState.cursorSprite = -1;
    Window_SetCursor(savedCode);
    g_Window.cursor = savedCursor;
}

// Goes through the codes one after the other in a single game, so each part starts in the room the
// part before left it in.
TEST_F(StepStageTest, PendingCodesEndRestartOrSwitchRooms)
{
    ObjectDesc a = ObjectNamed(
        "a",
        {Log(EVENT_OTHER, EVENT_OTHER_GAME_END, "game-end"), Log(EVENT_OTHER, EVENT_OTHER_GAME_START, "game-start")});
    RoomDesc second = RoomWith({});
    second.name = "second";
    Start({a}, {RoomWith({Placed(0, 100001)}), second});
    // Removes the game start event of the first start, so that the one expected below can only
    // come from the restart.
    g_TestEvents.log.clear();
    g_PendingRoom = 1;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    g_PendingRoom = 9;  // no such room: the game stays where it is
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    EXPECT_EQ(consoles.error.Text(), "Cannot go to room 9: there is no such room\n");
    // Asked from the second room, and the game comes back to the first with its instance made
    // again. No game end is logged, because no instance was there to hear it.
    g_PendingRoom = PENDING_ROOM_RESTART;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"game-start:100001"}));
    // Set beforehand so that the 0 checked below is known to come from ending the game. This is
    // also the one code here for which the call returns true, which tells the caller to stop.
    g_RunFlag = 1;
    g_PendingRoom = PENDING_ROOM_END;
    EXPECT_TRUE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_RunFlag, 0);
}

}  // namespace
