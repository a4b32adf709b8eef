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
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsWorld* world = nullptr;
};

bool PhysicsJointInstances(PhysicsJointPair* pair, const RValue* args, VXObjectBase* self, VXObjectBase* other,
                           const char* name)
{
    const CInstance* first = PhysicsArg_JointInstance(args, 0, self, other);
    if (!first)
        return false;
    const CInstance* second = PhysicsArg_JointInstance(args, 1, self, other);
    if (!second)
        return false;
    pair->a = first->physicsObject;
    pair->b = second->physicsObject;
    if (!pair->a || !pair->b) {
        if (PhysicsArg_CurrentWorld())
            Error_Print("%s: An instance does not have an associated physics representation", name);
        else
            PhysicsArg_World();
        return false;
    }
    return true;
}

bool PhysicsJointPairOf(PhysicsJointPair* pair, const RValue* args, VXObjectBase* self, VXObjectBase* other,
                        const char* name)
{
    if (!PhysicsJointInstances(pair, args, self, other, name))
        return false;
    pair->world = PhysicsArg_World();
    return pair->world != nullptr;
}

void F_PhysicsJointDistanceCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, "physics_joint_distance_create"))
        return;
    Result_SetReal(result,
                   p.world->CreateDistanceJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6)));
}

void F_PhysicsJointRopeCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, "physics_rope_distance_create"))
        return;
    Result_SetReal(result,
                   p.world->CreateRopeJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                            Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                            Arg_GetBool(args, 7)));
}

void F_PhysicsJointRevoluteCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, "physics_joint_revolute_create"))
        return;
    Result_SetReal(result,
                   p.world->CreateRevoluteJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6),
                                                Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetBool(args, 9),
                                                Arg_GetBool(args, 10)));
}

void F_PhysicsJointPrismaticCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, "physics_joint_prismatic_create"))
        return;
    Result_SetReal(result,
                   p.world->CreatePrismaticJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                 Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                                 Arg_GetFloat(args, 7), Arg_GetBool(args, 8), Arg_GetFloat(args, 9),
                                                 Arg_GetFloat(args, 10), Arg_GetBool(args, 11), Arg_GetBool(args, 12)));
}

void F_PhysicsJointPulleyCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, kPulleyName))
        return;
    Result_SetReal(result,
                   p.world->CreatePulleyJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                              Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                              Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 9),
                                              Arg_GetFloat(args, 10), Arg_GetBool(args, 11)));
}

void F_PhysicsJointWheelCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, kPulleyName))
        return;
    Result_SetReal(result,
                   p.world->CreateWheelJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                             Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6),
                                             Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 9),
                                             Arg_GetFloat(args, 10), Arg_GetBool(args, 11)));
}

// The joints are checked after the bodies and before the world.
void F_PhysicsJointGearCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointInstances(&p, args, self, other, "physics_joint_gear_create"))
        return;
    CPhysicsJoint* joint1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
    CPhysicsJoint* joint2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
    if (!joint1 || !joint2) {
        Error_Print("A joint does not exist");
        return;
    }
    if (CPhysicsWorld* world = PhysicsArg_World())
        Result_SetReal(result, world->CreateGearJoint(p.a, p.b, joint1, joint2, Arg_GetFloat(args, 4)));
}

void F_PhysicsJointWeldCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, kPulleyName))
        return;
    Result_SetReal(result,
                   p.world->CreateWeldJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                            Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                            Arg_GetBool(args, 7)));
}

void F_PhysicsJointFrictionCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    PhysicsJointPair p;
    if (!PhysicsJointPairOf(&p, args, self, other, kPulleyName))
        return;
    Result_SetReal(result,
                   p.world->CreateFrictionJoint(p.a, p.b, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetBool(args, 6)));
}

void F_PhysicsJointEnableMotor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsJoint* joint = PhysicsArg_Joint(args, 0))
        joint->EnableMotor(Arg_GetBool(args, 1));
}

void F_PhysicsJointGetValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const CPhysicsJoint* joint = PhysicsArg_Joint(args, 0))
        Result_SetReal(result, joint->GetValue(Arg_GetInt32(args, 1)));
}

void F_PhysicsJointSetValue(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsJoint* joint = PhysicsArg_Joint(args, 0))
        joint->SetValue(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}

// A number that names no joint is no fault here.
void F_PhysicsJointDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsWorld* world = PhysicsArg_World())
        world->DeleteJoint(Arg_GetInt32(args, 0));
}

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

const std::span<const BuiltinRow> g_PhysicsJointRows = kPhysicsJointRows;
