// The joint builtins: the nine creators between two instances' bodies, and
// joint values, motors and deletion by number.
#include "Files/Code/Result.h"
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Platform/ErrorPrint.h"

namespace {

// The wheel, weld and friction creators report under the pulley's name.
const char kPulleyName[] = "physics_joint_pulley_create";

// The two instances' bodies and the world a creator needs, checked in the
// creators' order; false after the message of the first that fails, a
// missing body reported under the creator's name.
struct PhysicsJointPair {
    // Borrowed from the two instances and never freed here. A pair is filled and used within one
    // builtin call, so neither pointer outlives it.
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    // Stays null when only PhysicsJointInstances has run; PhysicsJointPairOf fills it, while the
    // gear creator fetches its own world later.
    CPhysicsWorld* world = nullptr;
};

// A creator's arguments, all read before a body is looked up: reading a
// struct runs script code, which may take a body away (instance_change) or
// delete a joint. Flags are read where they are used, which runs none.
// finite says whether every number is finite, after the builtin's message
// when not.
struct JointArguments {
    // Instance numbers as script passed them. They are turned into instances only after all the
    // arguments are read, because a struct read later could change what they stand for.
    int32_t first;
    int32_t second;
    // Indexed by argument position, not packed: number[2] is the third argument, and entries 0 and
    // 1 are unused. Thirteen entries fit the longest creator, the prismatic one, whose last
    // position is 12; a creator with more arguments needs a larger array.
    float number[13];
    bool finite;
};

// The instances, then the numbers from the third argument on, skipping the
// flag positions of the mask.
JointArguments ReadJointArguments(const RValue* args, int count, uint32_t flags, const char* builtin)
{
    // Braced initialisers run left to right, so the first instance is read before the second. The
    // empty braces zero the numbers, which leaves 0 at the flag positions, and finite starts true
    // so that a creator with no numbers to check passes.
    JointArguments read{Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), {}, true};
    // Reading and checking are separate loops so that every number is read, with any script code
    // that runs, before a message can be printed.
    for (int i = 2; i < count; ++i) {
        if (!(flags & (1u << i)))
            read.number[i] = Arg_GetFloat(args, i);
    }
    // Stops at the first number that fails, so one call prints at most one such message. With
    // arguments 3 and 5 both infinite, only 3 is reported.
    for (int i = 2; i < count && read.finite; ++i) {
        if (!(flags & (1u << i)))
            read.finite = PhysicsArg_Finite(builtin, i, &read.number[i], 1);
    }
    return read;
}

// The mask bit for an argument position, which must be below 32. Flag(6) | Flag(9) | Flag(10) is
// 64 + 512 + 1024 = 1600, and ReadJointArguments then skips positions 6, 9 and 10.
constexpr uint32_t Flag(int index)
{
    return 1u << index;
}

// Resolves both instance numbers and takes their bodies, leaving the world to the caller, so that
// the gear creator can put its joint check in between. The pair may be partly filled when this
// returns false and must not be used then.
bool PhysicsJointInstances(PhysicsJointPair* pair, const JointArguments& read, VXObjectBase* self, VXObjectBase* other,
                           const char* name)
{
    const CInstance* first = PhysicsArg_JointInstance(read.first, self, other);
    if (!first)
        return false;
    const CInstance* second = PhysicsArg_JointInstance(read.second, self, other);
    if (!second)
        return false;
    pair->a = first->physicsObject;
    pair->b = second->physicsObject;
    if (!pair->a || !pair->b) {
        // With no current world a missing body is no news about the instance, so the creator's own
        // message is printed only when a world exists. Otherwise PhysicsArg_World is called for
        // what it reports, and its result is dropped.
        if (PhysicsArg_CurrentWorld())
            Error_Print("%s: An instance does not have an associated physics representation", name);
        else
            PhysicsArg_World();
        return false;
    }
    return true;
}

// The full check for creators that take no joints: finite numbers first, then instances and
// bodies, then the world. A number that is not finite ends it before any lookup, so no second
// message follows.
bool PhysicsJointPairOf(PhysicsJointPair* pair, const JointArguments& read, VXObjectBase* self, VXObjectBase* other,
                        const char* name)
{
    if (!read.finite || !PhysicsJointInstances(pair, read, self, other, name))
        return false;
    pair->world = PhysicsArg_World();
    return pair->world != nullptr;
}

// The pattern of the creators that go through PhysicsJointPairOf: set -1, read the arguments,
// check the pair, then create. The -1 is set first so that each early return leaves it as the
// answer, and the world's return value replaces it on success.
void F_PhysicsJointDistanceCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const JointArguments r = ReadJointArguments(args, 7, Flag(6), "physics_joint_distance_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, "physics_joint_distance_create"))
        return;
    const float* n = r.number;
    // The flag is read from args after the bodies were looked up. That is allowed because reading
    // a flag runs no script code, so the pointers in p still hold.
    Result_SetReal(result, p.world->CreateDistanceJoint(p.a, p.b, n[2], n[3], n[4], n[5], Arg_GetBool(args, 6)));
}

void F_PhysicsJointRopeCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // The count, the mask and the indices below must agree: 8 arguments with the flag at 7 leave
    // the numbers at 2 to 6.
    const JointArguments r = ReadJointArguments(args, 8, Flag(7), "physics_joint_rope_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, "physics_rope_distance_create"))
        return;
    const float* n = r.number;
    Result_SetReal(result, p.world->CreateRopeJoint(p.a, p.b, n[2], n[3], n[4], n[5], n[6], Arg_GetBool(args, 7)));
}

void F_PhysicsJointRevoluteCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Three flags are spread among the numbers, so the numbers lie at 2 to 5, 7 and 8. A position
    // missing from the mask would be read and checked as a number too.
    const JointArguments r = ReadJointArguments(args, 11, Flag(6) | Flag(9) | Flag(10),
                                                "physics_joint_revolute_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, "physics_joint_revolute_create"))
        return;
    const float* n = r.number;
    Result_SetReal(result,
                   p.world->CreateRevoluteJoint(p.a, p.b, n[2], n[3], n[4], n[5], Arg_GetBool(args, 6), n[7], n[8],
                                                Arg_GetBool(args, 9), Arg_GetBool(args, 10)));
}

void F_PhysicsJointPrismaticCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // The numbers lie at 2 to 7, 9 and 10, with the flags at 8, 11 and 12. Position 12 is also the
    // last entry of the number array.
    const JointArguments r = ReadJointArguments(args, 13, Flag(8) | Flag(11) | Flag(12),
                                                "physics_joint_prismatic_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, "physics_joint_prismatic_create"))
        return;
    const float* n = r.number;
    Result_SetReal(result,
                   p.world->CreatePrismaticJoint(p.a, p.b, n[2], n[3], n[4], n[5], n[6], n[7], Arg_GetBool(args, 8),
                                                 n[9], n[10], Arg_GetBool(args, 11), Arg_GetBool(args, 12)));
}

void F_PhysicsJointPulleyCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Nine numbers at 2 to 10, followed by the single flag at 11.
    const JointArguments r = ReadJointArguments(args, 12, Flag(11), "physics_joint_pulley_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, kPulleyName))
        return;
    const float* n = r.number;
    Result_SetReal(result,
                   p.world->CreatePulleyJoint(p.a, p.b, n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10],
                                              Arg_GetBool(args, 11)));
}

void F_PhysicsJointWheelCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Twelve arguments as for the pulley, but 6 is a flag here, so the numbers are 2 to 5 and 7 to
    // 10.
    const JointArguments r = ReadJointArguments(args, 12, Flag(6) | Flag(11), "physics_joint_wheel_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, kPulleyName))
        return;
    const float* n = r.number;
    Result_SetReal(result,
                   p.world->CreateWheelJoint(p.a, p.b, n[2], n[3], n[4], n[5], Arg_GetBool(args, 6), n[7], n[8], n[9],
                                             n[10], Arg_GetBool(args, 11)));
}

// The joints are checked after the bodies and before the world.
void F_PhysicsJointGearCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    // A count of 2 reads just the instances: both loops of ReadJointArguments are empty and finite
    // stays true, so it is not tested here. The joint numbers and the ratio are read below by
    // their own calls, still before any lookup.
    const JointArguments r = ReadJointArguments(args, 2, 0, "physics_joint_gear_create");
    const int32_t joint1Id = Arg_GetInt32(args, 2);
    const int32_t joint2Id = Arg_GetInt32(args, 3);
    const float ratio = Arg_GetFloat(args, 4);
    if (!PhysicsArg_Finite("physics_joint_gear_create", 4, {ratio}))
        return;
    PhysicsJointPair p;
    if (!PhysicsJointInstances(&p, r, self, other, "physics_joint_gear_create"))
        return;
    // Looked up only now, since reading the ratio could have run script code that deletes a joint.
    CPhysicsJoint* joint1 = PhysicsJoint_Find(joint1Id);
    CPhysicsJoint* joint2 = PhysicsJoint_Find(joint2Id);
    if (!joint1 || !joint2) {
        Error_Print("A joint does not exist");
        return;
    }
    // The world comes last, so without one the result stays -1 even though both bodies and both
    // joints were found.
    if (CPhysicsWorld* world = PhysicsArg_World())
        Result_SetReal(result, world->CreateGearJoint(p.a, p.b, joint1, joint2, ratio));
}

void F_PhysicsJointWeldCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const JointArguments r = ReadJointArguments(args, 8, Flag(7), "physics_joint_weld_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, kPulleyName))
        return;
    const float* n = r.number;
    Result_SetReal(result, p.world->CreateWeldJoint(p.a, p.b, n[2], n[3], n[4], n[5], n[6], Arg_GetBool(args, 7)));
}

void F_PhysicsJointFrictionCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const JointArguments r = ReadJointArguments(args, 7, Flag(6), "physics_joint_friction_create");
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, r, self, other, kPulleyName))
        return;
    const float* n = r.number;
    Result_SetReal(result, p.world->CreateFrictionJoint(p.a, p.b, n[2], n[3], n[4], n[5], Arg_GetBool(args, 6)));
}

void F_PhysicsJointEnableMotor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both arguments are read before the joint is looked up, so the pointer is used at once.
    const int32_t id = Arg_GetInt32(args, 0);
    const bool enable = Arg_GetBool(args, 1);
    if (CPhysicsJoint* joint = PhysicsArg_Joint(id))
        joint->EnableMotor(enable);
}

// The result is written only when the joint is found; otherwise it is left to what the caller or
// PhysicsArg_Joint has done.
void F_PhysicsJointGetValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t field = Arg_GetInt32(args, 1);
    if (const CPhysicsJoint* joint = PhysicsArg_Joint(id))
        Result_SetReal(result, joint->GetValue(field));
}

// A maximum force or torque is held to the nearest value the library takes,
// as its setters would take it; any other value must be finite.
bool PhysicsJoint_SettableAsIs(int32_t field)
{
    return field == PHYSICS_JOINT_MAX_TORQUE || field == PHYSICS_JOINT_MAX_FORCE;
}

void F_PhysicsJointSetValue(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t field = Arg_GetInt32(args, 1);
    const float value = Arg_GetFloat(args, 2);
    // The field decides whether the value is checked. An infinite maximum torque goes on to
    // SetValue, while an infinite value for another field prints the message and leaves the joint
    // unchanged.
    if (!PhysicsJoint_SettableAsIs(field) && !PhysicsArg_Finite("physics_joint_set_value", 2, {value}))
        return;
    if (CPhysicsJoint* joint = PhysicsArg_Joint(id))
        joint->SetValue(field, value);
}

// A number that names no joint is no fault here.
void F_PhysicsJointDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_World())
        world->DeleteJoint(Arg_GetInt32(args, 0));
}

// Each row gives the script name, the handler and its argument count. Handlers ignore the count
// they are passed and index args directly, so the number here must cover the highest position
// read: 5 for the gear creator, which reads 0 to 4.
const BuiltinRow kPhysicsJointRows[] = {
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 0},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 0},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 0},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 0},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 0},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 0},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 0},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 0},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 0},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2, 0},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3, 0},
    {"physics_joint_delete", F_PhysicsJointDelete, 1, 0},
};

}  // namespace

// A view of the table above, not a copy. The table has static storage, so the view stays valid for
// the whole run.
const std::span<const BuiltinRow> g_PhysicsJointRows = kPhysicsJointRows;
