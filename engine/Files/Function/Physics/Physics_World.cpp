// The world builtins: making the room's world and its settings.
#include "Files/Code/Result.h"
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Room/Room.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/ErrorPrint.h"

namespace {

// Pixels times the scale are metres and metres divided by it pixels: a
// scale without a finite inverse would put every instance at NaN or infinity.
bool PhysicsWorld_ScaleChecked(float scale)
{
    // A scale of 0 is refused, since 1/0 is infinite. A scale of 0.1 passes: 10 pixels make one
    // metre, and one metre makes 10 pixels.
    if (PhysicsWorld_ScaleUsable(scale))
        return true;
    Error_Print("physics_world_create: the scale must be finite with a finite inverse (%g)", double(scale));
    return false;
}

// Bodies already made keep their size: only the world's numbers change.
void F_PhysicsWorldCreate(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The world hangs off the current room, so without a room there is nowhere to keep it.
    if (!Room_Current) {
        Error_Print("No room is available to create a physics world for");
        return;
    }
    const float scale = Arg_GetFloat(args, 0);
    // The check comes before both branches below, so a refused scale neither makes a world nor
    // changes the one already there.
    if (!PhysicsWorld_ScaleChecked(scale))
        return;
    // The starting update speed is the frame rate: the game-wide speed when g_GameVersion2 is set,
    // else the room's own. A room speed of 30 gives 30 updates.
    const int32_t frameRate = g_GameVersion2 ? GameSpeed_GetWholeFPS() : Room_Current->speed;
    CPhysicsWorld* world = Room_Current->physicsWorld;
    if (!world) {
        Room_Current->physicsWorld = new CPhysicsWorld(scale, frameRate);
        return;
    }
    // A second call keeps the same world object, with its gravity and iterations, and overwrites
    // these two numbers alone.
    world->scale = scale;
    world->updateSpeed = frameRate;
}

void F_PhysicsWorldGravity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    // Both components are checked before the world is looked up, so one non-finite number leaves
    // the gravity as it was.
    if (!PhysicsArg_Finite("physics_world_gravity", 0, {x, y}))
        return;
    if (CPhysicsWorld* world = PhysicsArg_RoomWorld())
        world->SetGravity(x, y);
}

// Replaces the frame rate stored by physics_world_create; a later create call in the same room
// puts the frame rate back.
void F_PhysicsWorldUpdateSpeed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_RoomWorld())
        world->updateSpeed = Arg_GetInt32(args, 0);
}

void F_PhysicsWorldUpdateIterations(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_RoomWorld())
        world->iterations = Arg_GetInt32(args, 0);
}

void F_PhysicsWorldDrawDebug(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Reading as unsigned and then casting keeps the bits of a mask whose top bit is set:
    // 2147483648 arrives as -2147483648.
    if (CPhysicsWorld* world = PhysicsArg_World())
        world->DrawDebug(int32_t(Arg_GetUInt32(args, 0)));
}

void F_PhysicsPauseEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld("physics_pause_enable"))
        world->paused = Arg_GetBool(args, 0);
}

// The number after each function is its argument count. Rows are called by index and this table is
// registered first, so a row inserted here also shifts the tables that follow.
const BuiltinRow kPhysicsWorldRows[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1, 0},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2, 0},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 0},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 0},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 0},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_PhysicsWorldRows = kPhysicsWorldRows;
