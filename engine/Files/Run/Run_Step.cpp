/*
 * Runs one step of the current room as a fixed sequence: instances are prepared and animated, the
 * event groups fire, instances move or the physics world steps, and particles update last. After
 * each event group the active lists are brought up to date, and a pending room change ends the
 * step there, so the later groups do not run. The preparing pass also notes whether time lines or
 * paths are in use, which later decides whether the time lines are handled and what the physics
 * update is told. Without a current room nothing happens.
 */
#include "Files/Run/Run_Step.h"

#include "Files/Collision/Collision_Events.h"
#include "Files/Debug/Profiler.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Scroll.h"
#include "Files/Run/IO_Events.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Run/TimeSources.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/Sequence_Update.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Lumbrix/PendingRoom.h"

namespace {

constexpr int32_t kEventOtherAnimationEnd = 7;
constexpr int32_t kEventOtherEndOfPath = 8;

// Applies the pending list changes; true when a room change now stops the step.
bool UpdateAndStop()
{
    // The list changes are applied before the test, so they take effect even when the step stops
    // here.
    UpdateActiveLists();
    return g_PendingRoom != PENDING_ROOM_NONE;
}

// What preparing the instances noted: whether any runs a time line, and
// whether any is on a path.
struct PreparedInstances {
    bool timelineRunning = false;
    bool onPath = false;
};

PreparedInstances PrepareInstances(CRoom* room)
{
    PreparedInstances noted;
    for (CInstance* instance = room->activeHead; instance;) {
        // The next link is read first, so the walk does not depend on what Animation End leaves in
        // this instance.
        CInstance* next = instance->nextInstance;
        if (!(instance->instanceFlags & INSTANCE_FLAG_DELETED)) {
            instance->xprevious = instance->x;
            instance->yprevious = instance->y;
            if (InstancePathState* path = instance->pathState) {
                path->pathPositionPrevious = path->pathPosition;
                noted.onPath |= path->pathIndex >= 0;
            }
            noted.timelineRunning |= (instance->instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0;
            CInstance_AnimateImage(instance);
        }
        instance = next;
    }
    return noted;
}

void MoveInstances(CRoom* room)
{
    // With the counter at 40, stamp is 40 and the counter becomes 41. An instance stamped 41 or
    // later still moves in this pass but gets no End of Path event.
    const int64_t stamp = Event_PassCounter++;
    for (CInstance* instance = room->activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (!(instance->instanceFlags & INSTANCE_FLAG_DELETED)) {
            Instance_ApplyFrictionGravity(instance);
            if (Instance_AdvancePath(instance) && instance->creationStamp <= stamp)
                PerformOwnEvent(instance, instance, EVENT_OTHER, kEventOtherEndOfPath);
            // Moving comes after End of Path, so it works with whatever that event left in the
            // instance.
            Instance_MoveBySpeed(instance);
        }
        instance = next;
    }
}

// The room's world steps in place of the ordinary movement, at the game
// speed in layer mode, else at the room speed.
void MoveOrStepWorld(CRoom* room, bool onPath)
{
    if (!room->physicsWorld) {
        ProfilerScope section(PROFILE_HANDLE_INSTANCE_MOVEMENT);
        MoveInstances(room);
        return;
    }
    const int32_t frameRate = g_GameVersion2 ? GameSpeed_GetWholeFPS() : room->speed;
    PhysicsWorldUpdate(room->physicsWorld, frameRate, onPath);
}

// The image moves by the sprite's own speed, per game frame or per second.
float ImageStep(const CInstance* instance)
{
    InstanceSpritePlayback playback;
    if (!g_GameVersion2 || !InstanceSprite_GetPlayback(instance->spriteIndex, &playback))
        return instance->imageSpeed;
    // With an image speed of 1, a sprite speed of 0.5 per game frame adds 0.5 a step. A speed of
    // 15 per second at 60 steps a second adds 15 / 60 = 0.25.
    if (playback.speedType == 1)
        return instance->imageSpeed * playback.speed;
    // At game speed 0 the image stands still instead of being divided by zero.
    if (g_GameSpeed.fps.load(std::memory_order_relaxed) == 0.0)
        return 0.0f;
    return float(playback.speed / GameSpeed_GetFPS() * instance->imageSpeed);
}

}  // namespace

void CInstance_AnimateImage(CInstance* instance)
{
    if (g_GameVersion2 && CInstance_AnimateBySequence(instance))
        return;
    instance->imageIndex += ImageStep(instance);
    // Without a sprite the frame count is 0, so the image wraps, in place, every step.
    const float frames = instance->GetImageNumber();
    // With 4 frames, 3.75 + 0.5 = 4.25 wraps to 0.25, and 0.25 - 0.5 = -0.25 wraps to 3.75. The
    // index is wrapped before Animation End runs, so the event sees the new value.
    if (instance->imageIndex >= frames)
        instance->imageIndex -= frames;
    else if (instance->imageIndex < 0.0f)
        instance->imageIndex += frames;
    else
        return;
    PerformOwnEvent(instance, instance, EVENT_OTHER, kEventOtherAnimationEnd);
}

void Run_Step()
{
    CRoom* room = Room_Current;
    if (!room)
        return;
    const PreparedInstances noted = PrepareInstances(room);
    Room_UpdateLayers(room);
    SequenceManager_CallRoomEvent(room, SEQUENCE_EVENT_TYPE_STEP, SEQUENCE_EVENT_STEP_BEGIN);
    HandleStep(EVENT_STEP_BEGIN);
    if (UpdateAndStop())
        return;
    Network_Update();
    if (UpdateAndStop())
        return;
    // The flag dates from the preparing pass. If no time line ran then, one started in Begin Step
    // waits for the next step.
    if (noted.timelineRunning) {
        HandleTimelines();
        if (UpdateAndStop())
            return;
    }
    HandleTimeSources();
    if (UpdateAndStop())
        return;
    HandleAlarm();
    if (UpdateAndStop())
        return;
    HandleKeyboard();
    if (UpdateAndStop())
        return;
    HandleJoystick();
    if (UpdateAndStop())
        return;
    HandleMouse();
    if (UpdateAndStop())
        return;
    EffectsManager_Step(room);
    Sequence_UpdateAll(&g_SequenceManager, room);
    SequenceManager_CallRoomEvent(room, SEQUENCE_EVENT_TYPE_STEP, SEQUENCE_EVENT_STEP_NORMAL);
    HandleStep(EVENT_STEP_NORMAL);
    if (UpdateAndStop())
        return;
    Sequence_BroadcastSpriteMessages();
    Sequence_ClearSpriteMessages();
    // Movement follows the Step event, so speeds set there count in this same step.
    MoveOrStepWorld(room, noted.onPath);
    if (UpdateAndStop())
        return;
    HandleOther();
    if (UpdateAndStop())
        return;
    HandleAsyncEvents();
    if (UpdateAndStop())
        return;
    // A world fires its collision events while it steps.
    if (!room->physicsWorld) {
        HandleCollision();
        if (UpdateAndStop())
            return;
    }
    SequenceManager_CallRoomEvent(room, SEQUENCE_EVENT_TYPE_STEP, SEQUENCE_EVENT_STEP_END);
    HandleStep(EVENT_STEP_END);
    if (UpdateAndStop())
        return;
    ParticleSystem_UpdateAll();
}
