// The particle group builtins: a pending group's definition, shape and
// making, joining and deleting groups, and their numbers and data. A group
// number that names no group reads 0. Each names itself in its message as
// it always has, some by another builtin's name.
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"

namespace {

// Opens the pending group from all twelve arguments. The world holds the definition between
// builtin calls; nothing is kept here, which is why the shape builtins below take no group number.
// Argument 8 is read as signed and then converted, so -1 becomes 4294967295, with all 32 bits set.
void F_PhysicsParticleGroupBegin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_begin"))
        world->BeginParticleGroup(Arg_GetUInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2),
                                  Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                  Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), uint32_t(Arg_GetInt32(args, 8)),
                                  Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetInt32(args, 11));
}

// The shape rows are registered with one argument more than they read.
void F_PhysicsParticleGroupCircle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_circle"))
        world->SetParticleGroupCircle(Arg_GetFloat(args, 0));
}

// Reads positions 0 and 1 of the three that its row declares.
void F_PhysicsParticleGroupBox(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_box"))
        world->SetParticleGroupBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// Reads no argument, though its row declares one. The points come separately, one for each call of
// the add point builtin.
void F_PhysicsParticleGroupPolygon(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_polygon"))
        world->SetParticleGroupPolygon();
}

// Passes on a single point, so a script calls it once for each corner. No limit on the number of
// points is applied here.
void F_PhysicsParticleGroupAddPoint(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_add_point"))
        world->AddParticleGroupPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// Ends the building sequence that the begin builtin starts. Of the building calls this is the one
// that returns a value from the world, so a script gets its group number here and not from begin.
void F_PhysicsParticleGroupEnd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_end"))
        Result_SetReal(result, world->EndParticleGroup());
}

// Both group numbers go to the world in script order, without a check here that they exist or
// differ.
void F_PhysicsParticleGroupJoin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_join"))
        world->JoinParticleGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// The number is passed on as it is; whether it names a group is left to the world.
void F_PhysicsParticleGroupDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_delete"))
        world->DeleteParticleGroup(Arg_GetInt32(args, 0));
}

// Takes a group number, unlike the particle count builtin, which takes no argument and asks for
// the whole system.
void F_PhysicsParticleGroupCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_count"))
        Result_SetReal(result, world->GetParticleGroupCount(Arg_GetInt32(args, 0)));
}

// -1 also when the buffer was written.
void F_PhysicsParticleGroupGetData(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set before anything can fail. The world lookup below is the form that is not handed the
    // result, so the -1 stands on every path out.
    Result_SetReal(result, -1.0);
    // All three arguments are read before the world and the buffer are looked up, so no argument
    // is read while those pointers are held.
    const int32_t group = Arg_GetInt32(args, 0);
    const int32_t handle = Arg_GetInt32(args, 1);
    const uint32_t flags = Arg_GetUInt32(args, 2);
    CPhysicsWorld* world = PhysicsArg_ParticleWorld("physics_particle_group_get_data");
    if (!world)
        return;
    // The buffer is looked up last, just before it is written, and without one nothing is written.
    if (IBuffer* buffer = PhysicsArg_Buffer(handle))
        world->WriteGroupParticleData(group, buffer, flags);
}

using PhysicsGroupQuery = float (CPhysicsWorld::*)(int32_t) const;

// The shared body of the getters below: find the world, read the group number from argument 0,
// call the given member and return its value. The name goes to the world lookup and nowhere else;
// which builtin a script reaches is decided by the row table. A new getter needs a const member
// that takes an int32_t and returns float, a small handler and a row.
void PhysicsGroupGet(RValue& result, const RValue* args, const char* name, PhysicsGroupQuery query)
{
    // The argument is read only once a world is found. The pointer is const, which works because
    // PhysicsGroupQuery admits const members only.
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, name))
        Result_SetReal(result, (world->*query)(Arg_GetInt32(args, 0)));
}

// Like the getters after it, this only picks the message name and the member; the steps are in
// PhysicsGroupGet.
void F_PhysicsParticleGroupGetMass(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_mass", &CPhysicsWorld::GetParticleGroupMass);
}

void F_PhysicsParticleGroupGetInertia(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_inertia", &CPhysicsWorld::GetParticleGroupInertia);
}

// The centre is fetched one axis at a time, so a script that needs the point makes two calls, this
// one and the one for y.
void F_PhysicsParticleGroupGetCentreX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_centre_x", &CPhysicsWorld::GetParticleGroupCentreX);
}

void F_PhysicsParticleGroupGetCentreY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_centre_y", &CPhysicsWorld::GetParticleGroupCentreY);
}

// Velocity is also split by axis, each call finding the world and the group afresh.
void F_PhysicsParticleGroupGetVelX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_vel_x", &CPhysicsWorld::GetParticleGroupVelX);
}

void F_PhysicsParticleGroupGetVelY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_vel_y", &CPhysicsWorld::GetParticleGroupVelY);
}

// The member called is the angular velocity one. The string passed beside it reaches only the
// message and has no effect on the value returned.
void F_PhysicsParticleGroupGetAngVel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_x", &CPhysicsWorld::GetParticleGroupAngularVelocity);
}

// Shares its message name with the angular velocity getter above, so a message with that name may
// come from either.
void F_PhysicsParticleGroupGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_x", &CPhysicsWorld::GetParticleGroupX);
}

void F_PhysicsParticleGroupGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_y", &CPhysicsWorld::GetParticleGroupY);
}

// The member's value is returned as it is; no change of unit is made here.
void F_PhysicsParticleGroupGetAngle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsGroupGet(result, args, "physics_particle_group_get_angle", &CPhysicsWorld::GetParticleGroupAngle);
}

// The flags are read as unsigned and passed on whole. Nothing is merged with the old flags here,
// so a script that wants to change one bit can read them first with the getter below.
void F_PhysicsParticleSetGroupFlags(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_group_delete"))
        world->SetGroupFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

// Calls the world directly, so the flags need not pass through the float return type that
// PhysicsGroupGet requires.
void F_PhysicsParticleGetGroupFlags(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const CPhysicsWorld* world = PhysicsArg_ParticleWorld(result, "physics_particle_create"))
        Result_SetReal(result, world->GetGroupFlags(Arg_GetInt32(args, 0)));
}

// Name, handler and argument count. The counts are part of what scripts see: circle, box, polygon
// and add point declare one more than their handlers read, and lowering them would change how
// those builtins may be called. The other counts equal the number of arguments read.
const BuiltinRow kPhysicsParticleGroupRows[] = {
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 0},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 0},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 0},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 0},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 0},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 0},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 0},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 0},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 0},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 0},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0},
};

}  // namespace

// Gives code outside the unnamed namespace access to the rows. It refers to the array and its
// length, so a row added above is included without a change here.
const std::span<const BuiltinRow> g_PhysicsParticleGroupRows = kPhysicsParticleGroupRows;
