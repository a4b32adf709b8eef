// The fixture template builtins: making, filling, binding and deleting templates.
#include <algorithm>

#include "Files/Code/Result.h"
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_PhysicsFixtureCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, PhysicsFixture_Create()->id);
}

// An unknown id is no fault here.
void F_PhysicsFixtureDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PhysicsFixture_Delete(Arg_GetInt32(args, 0));
}

void F_PhysicsFixtureSetKinematic(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->kinematic = true;
}

void F_PhysicsFixtureSetAwake(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->awake = Arg_GetBool(args, 1);
}

void F_PhysicsFixtureSetDensity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->definition.density = Arg_GetFloat(args, 1);
}

void F_PhysicsFixtureSetRestitution(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->definition.restitution = Arg_GetFloat(args, 1);
}

void F_PhysicsFixtureSetFriction(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->definition.friction = std::max(0.0f, Arg_GetFloat(args, 1));
}

void F_PhysicsFixtureSetCollisionGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->definition.filter.groupIndex = int16_t(Arg_GetInt32(args, 1));
}

void F_PhysicsFixtureSetSensor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->definition.isSensor = Arg_GetBool(args, 1);
}

void F_PhysicsFixtureSetLinearDamping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->linearDamping = Arg_GetFloat(args, 1);
}

void F_PhysicsFixtureSetAngularDamping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->angularDamping = Arg_GetFloat(args, 1);
}

// The template and the world whose scale a shape in pixels needs; null after
// the message of the first that is missing.
CPhysicsFixture* FixtureInWorld(const RValue* args, CPhysicsWorld** world)
{
    CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0);
    if (!fixture)
        return nullptr;
    *world = PhysicsArg_World();
    return *world ? fixture : nullptr;
}

void F_PhysicsFixtureSetCircleShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CPhysicsWorld* world = nullptr;
    if (CPhysicsFixture* fixture = FixtureInWorld(args, &world))
        fixture->SetCircleShape(PhysicsArg_Metres(args, 1, world));
}

void F_PhysicsFixtureSetBoxShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CPhysicsWorld* world = nullptr;
    if (CPhysicsFixture* fixture = FixtureInWorld(args, &world))
        fixture->SetBoxShape(PhysicsArg_Metres(args, 1, world), PhysicsArg_Metres(args, 2, world));
}

void F_PhysicsFixtureSetEdgeShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CPhysicsWorld* world = nullptr;
    if (CPhysicsFixture* fixture = FixtureInWorld(args, &world))
        fixture->SetEdgeShape(PhysicsArg_Metres(args, 1, world), PhysicsArg_Metres(args, 2, world),
                              PhysicsArg_Metres(args, 3, world), PhysicsArg_Metres(args, 4, world));
}

void F_PhysicsFixtureSetPolygonShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->SetPolygonShape();
}

void F_PhysicsFixtureSetChainShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0))
        fixture->SetChainShape(Arg_GetBool(args, 1));
}

void F_PhysicsFixtureAddPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CPhysicsWorld* world = nullptr;
    CPhysicsFixture* fixture = FixtureInWorld(args, &world);
    if (fixture && !fixture->AddPoint(PhysicsArg_Metres(args, 1, world), PhysicsArg_Metres(args, 2, world)))
        Error_Print("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Self stands also for other: -2 binds self. The result is the id from the
// last instance bound, or -1.
void PhysicsFixtureBind(RValue& result, VXObjectBase* self, const RValue* args, float offsetX, float offsetY)
{
    Result_SetReal(result, -1.0);
    CPhysicsFixture* fixture = PhysicsArg_Fixture(args, 0);
    if (!fixture)
        return;
    CPhysicsWorld* world = PhysicsArg_BindWorld();
    if (!world)
        return;
    int32_t id = -1;
    PhysicsArg_ForEachTarget(Arg_GetInt32(args, 1), self, self, [&](CInstance* instance) {
        id = world->BindFixture(fixture, instance, offsetX, offsetY, false);
        return true;
    });
    Result_SetReal(result, id);
}

void F_PhysicsFixtureBind(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsFixtureBind(result, self, args, 0.0f, 0.0f);
}

void F_PhysicsFixtureBindExt(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    PhysicsFixtureBind(result, self, args, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

const BuiltinRow kPhysicsFixtureRows[] = {
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 0},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 0},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 0},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 0},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 0},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 0},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 0},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 0},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 0},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 0},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 0},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 0},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 0},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 0},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 0},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2, 0},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 0},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_PhysicsFixtureRows = kPhysicsFixtureRows;
