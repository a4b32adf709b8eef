// The fixture template builtins: making, filling, binding and deleting templates.
#include <algorithm>

#include "Files/Code/Result.h"
#include "Files/Function/Physics/Physics_Args.h"
#include "Files/Function/Physics/Physics_Rows.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Platform/ErrorPrint.h"

namespace {

// The id is all a script holds of a template; the setters and binders find the record again
// through PhysicsArg_Fixture on each call.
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
    // This can only switch the flag on: no row in the table below sets kinematic back to false.
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(Arg_GetInt32(args, 0)))
        fixture->kinematic = true;
}

void F_PhysicsFixtureSetAwake(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const bool awake = Arg_GetBool(args, 1);
    // The flag is kept on the template itself, like kinematic and the two dampings, while density,
    // restitution, friction, filter and sensor go into its definition.
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->awake = awake;
}

void F_PhysicsFixtureSetDensity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const float density = Arg_GetFloat(args, 1);
    // The value is the second argument, so first is 1 and the message names argument 2. A refused
    // value leaves the template's old density in place.
    if (!PhysicsArg_Finite("physics_fixture_set_density", 1, {density}))
        return;
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->definition.density = density;
}

void F_PhysicsFixtureSetRestitution(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const float restitution = Arg_GetFloat(args, 1);
    if (!PhysicsArg_Finite("physics_fixture_set_restitution", 1, {restitution}))
        return;
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->definition.restitution = restitution;
}

void F_PhysicsFixtureSetFriction(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    // A negative friction becomes 0. NaN does too, because the comparison inside std::max is false
    // and its first argument is returned, so the check below has only positive infinity left to
    // stop.
    const float friction = std::max(0.0f, Arg_GetFloat(args, 1));
    if (!PhysicsArg_Finite("physics_fixture_set_friction", 1, {friction}))
        return;
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->definition.friction = friction;
}

void F_PhysicsFixtureSetCollisionGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t group = Arg_GetInt32(args, 1);
    // The group is cut to 16 bits: -32768 to 32767 pass unchanged, while 65537 becomes 1 and 40000
    // becomes -25536, which also changes its sign.
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->definition.filter.groupIndex = int16_t(group);
}

void F_PhysicsFixtureSetSensor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const bool sensor = Arg_GetBool(args, 1);
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->definition.isSensor = sensor;
}

void F_PhysicsFixtureSetLinearDamping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const float damping = Arg_GetFloat(args, 1);
    if (!PhysicsArg_Finite("physics_fixture_set_linear_damping", 1, {damping}))
        return;
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->linearDamping = damping;
}

void F_PhysicsFixtureSetAngularDamping(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const float damping = Arg_GetFloat(args, 1);
    if (!PhysicsArg_Finite("physics_fixture_set_angular_damping", 1, {damping}))
        return;
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->angularDamping = damping;
}

// The template and the world whose scale a shape in pixels needs; null after
// the message of the first that is missing.
CPhysicsFixture* FixtureInWorld(int32_t id, CPhysicsWorld** world)
{
    // With the template missing, *world is left as the caller set it and the world is not asked
    // for, so only one message is printed. A non-null return means that *world is set too, which
    // is why callers test the fixture alone before using world->scale.
    CPhysicsFixture* fixture = PhysicsArg_Fixture(id);
    if (!fixture)
        return nullptr;
    *world = PhysicsArg_World();
    return *world ? fixture : nullptr;
}

// The template's id and up to four lengths in pixels, read before the
// template is looked up; finite says whether all of them are finite, after
// the builtin's message when not.
struct ShapeArguments {
    int32_t id;
    // Four is what the edge shape needs, the most of any caller; entries beyond the lengths asked
    // for stay 0.
    float pixels[4];
    bool finite;
};

// lengths must not exceed 4, the size of pixels, and nothing checks it here; the callers pass 1, 2
// or 4.
ShapeArguments ReadShape(const RValue* args, int lengths, const char* builtin)
{
    ShapeArguments shape{Arg_GetInt32(args, 0), {}, false};
    // Argument 0 is the id, so length i is found at index 1 + i.
    for (int i = 0; i < lengths; ++i)
        shape.pixels[i] = Arg_GetFloat(args, 1 + i);
    // If the third of four lengths is NaN, its index is 2 and the message names argument 4. The id
    // is an integer and takes no part in the test.
    shape.finite = PhysicsArg_Finite(builtin, 1, shape.pixels, lengths);
    return shape;
}

void F_PhysicsFixtureSetCircleShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ShapeArguments shape = ReadShape(args, 1, "physics_fixture_set_circle_shape");
    CPhysicsWorld* world = nullptr;
    // A bad number skips the lookup, so a call prints one message at most. With a scale of 0.1, a
    // length of 16 pixels reaches SetCircleShape as 1.6.
    CPhysicsFixture* fixture = shape.finite ? FixtureInWorld(shape.id, &world) : nullptr;
    if (fixture)
        fixture->SetCircleShape(shape.pixels[0] * world->scale);
}

void F_PhysicsFixtureSetBoxShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both lengths are only scaled. Nothing here halves or doubles them, so SetBoxShape has to
    // take them in the sense the script gives them.
    const ShapeArguments shape = ReadShape(args, 2, "physics_fixture_set_box_shape");
    CPhysicsWorld* world = nullptr;
    CPhysicsFixture* fixture = shape.finite ? FixtureInWorld(shape.id, &world) : nullptr;
    if (fixture)
        fixture->SetBoxShape(shape.pixels[0] * world->scale, shape.pixels[1] * world->scale);
}

void F_PhysicsFixtureSetEdgeShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const ShapeArguments shape = ReadShape(args, 4, "physics_fixture_set_edge_shape");
    CPhysicsWorld* world = nullptr;
    CPhysicsFixture* fixture = shape.finite ? FixtureInWorld(shape.id, &world) : nullptr;
    if (fixture)
        fixture->SetEdgeShape(shape.pixels[0] * world->scale, shape.pixels[1] * world->scale,
                              shape.pixels[2] * world->scale, shape.pixels[3] * world->scale);
}

// No length is involved, so no world is needed: this works in a room without one, while adding
// points afterwards does need the world's scale.
void F_PhysicsFixtureSetPolygonShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(Arg_GetInt32(args, 0)))
        fixture->SetPolygonShape();
}

void F_PhysicsFixtureSetChainShape(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    // Only this flag is taken besides the id, so again no world is required.
    const bool loop = Arg_GetBool(args, 1);
    if (CPhysicsFixture* fixture = PhysicsArg_Fixture(id))
        fixture->SetChainShape(loop);
}

void F_PhysicsFixtureAddPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // ReadShape serves here too, its two lengths being the x and y of the point.
    const ShapeArguments point = ReadShape(args, 2, "physics_fixture_add_point");
    CPhysicsWorld* world = nullptr;
    CPhysicsFixture* fixture = point.finite ? FixtureInWorld(point.id, &world) : nullptr;
    // A missing template or world has already printed its own message, so the && keeps this one
    // for the case where AddPoint itself refuses the point. AddPoint answers with a plain false,
    // so the text lists the rules without telling which one was broken.
    if (fixture && !fixture->AddPoint(point.pixels[0] * world->scale, point.pixels[1] * world->scale))
        Error_Print("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Self stands also for other: -2 binds self. The result is the id from the
// last instance bound, or -1.
void PhysicsFixtureBind(RValue& result, VXObjectBase* self, int32_t id, int32_t target, float offsetX, float offsetY)
{
    // Set first, so that both early returns below leave -1 for the script.
    Result_SetReal(result, -1.0);
    CPhysicsFixture* fixture = PhysicsArg_Fixture(id);
    if (!fixture)
        return;
    CPhysicsWorld* world = PhysicsArg_BindWorld();
    if (!world)
        return;
    // Overwritten by each instance in turn: three instances bound with ids 7, 8 and 9 give 9. When
    // the target names no live instance, the -1 remains.
    int32_t bound = -1;
    PhysicsArg_ForEachTarget(target, self, self, [&](CInstance* instance) {
        // The offsets go in unscaled, unlike the lengths of a shape, so BindFixture receives them
        // as the script gave them.
        bound = world->BindFixture(fixture, instance, offsetX, offsetY, false);
        return true;
    });
    Result_SetReal(result, bound);
}

// Binding without offsets is the extended form with both at 0, so the two builtins share one path.
void F_PhysicsFixtureBind(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t target = Arg_GetInt32(args, 1);
    PhysicsFixtureBind(result, self, id, target, 0.0f, 0.0f);
}

void F_PhysicsFixtureBindExt(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t target = Arg_GetInt32(args, 1);
    const float offsetX = Arg_GetFloat(args, 2);
    const float offsetY = Arg_GetFloat(args, 3);
    // The offsets are arguments 3 and 4, so first is 2: a bad offsetY is reported as argument 4.
    if (!PhysicsArg_Finite("physics_fixture_bind_ext", 2, {offsetX, offsetY})) {
        // PhysicsFixtureBind, which otherwise sets the -1, is not reached on this path.
        Result_SetReal(result, -1.0);
        return;
    }
    PhysicsFixtureBind(result, self, id, target, offsetX, offsetY);
}

// The count includes the id: physics_fixture_set_edge_shape has 5, the id and four lengths.
// Handlers index args without looking at the count they are given, so a row has to match what its
// handler reads.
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

// Views the table in place without copying it, so the rows above remain the single place to edit.
const std::span<const BuiltinRow> g_PhysicsFixtureRows = kPhysicsFixtureRows;
