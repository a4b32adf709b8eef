// The physics variables of an instance: its body's state in pixels,
// degrees and steps, converted through the current room's world. Without a
// body reads give undefined and writes are refused; the rows that need the
// world's scale also give undefined without a room or a world.
#include <cmath>

#include "Files/Object/Object.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Files/Variable/Variable_InstanceAccess.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/ErrorPrint.h"

namespace {

// Null stands both for no room and for a room without a physics world, so callers need to test
// only the one pointer.
const CPhysicsWorld* PhysicsVariable_World()
{
    return Room_Current ? Room_Current->physicsWorld : nullptr;
}

// Steps per second: the game speed in a layer-mode game, else the room speed.
float PhysicsVariable_FrameRate()
{
    // The room-speed branch reads Room_Current without a test, so a room must already be known to
    // exist. Callers meet this by finding a world or testing the room first.
    return g_GameVersion2 ? float(GameSpeed_GetFPS()) : float(Room_Current->speed);
}

// What a body getter reads.
using BodyRead = double (*)(const b2Body* body);
// What a getter in pixels reads, given the scale.
using ScaledRead = double (*)(const CPhysicsObject* object, float scale);

// Read is a template argument rather than a run-time one, so every instantiation is a plain
// function whose address fits the getter slot of a row. The array index is ignored.
template <BodyRead Read>
bool PhysicsVariable_GetBody(CInstance* instance, int32_t, RValue* out)
{
    if (!instance->physicsObject) {
        RValue_SetUndefined(out);
        // True although there is no body: undefined is a valid answer to a read, and the setters
        // are the ones that report the missing body.
        return true;
    }
    // No world is looked up, so these rows still answer when the room has none. Only values that
    // do not depend on the pixel scale belong here.
    RValue_SetReal(out, Read(instance->physicsObject->body));
    return true;
}

// The counterpart of PhysicsVariable_GetBody for lengths. Read receives the whole physics object,
// not just its body, because the previous position is kept on the object.
template <ScaledRead Read>
bool PhysicsVariable_GetScaled(CInstance* instance, int32_t, RValue* out)
{
    const CPhysicsWorld* world = PhysicsVariable_World();
    if (!instance->physicsObject || !world) {
        RValue_SetUndefined(out);
        return true;
    }
    // The scale is Box2D units per pixel: readers divide by it and writers multiply. With a scale
    // of 0.1, a body at 6.4 reads as 64 pixels.
    RValue_SetReal(out, Read(instance->physicsObject, world->scale));
    return true;
}

double PhysicsRead_Rotation(const b2Body* body)
{
    // Box2D works in radians, so a quarter turn of about 1.5708 reads as 90. GetAngle does not
    // wrap, so a body that has spun round twice can read 720 instead of 0.
    return body->GetAngle() * 180.0f / PHYSICS_PI;
}

double PhysicsRead_AngularVelocity(const b2Body* body)
{
    // Radians per second become degrees per second. The frame rate plays no part, unlike in the
    // phy_speed rows.
    return body->GetAngularVelocity() * 180.0f / PHYSICS_PI;
}

double PhysicsRead_LinearDamping(const b2Body* body)
{
    return body->GetLinearDamping();
}

double PhysicsRead_AngularDamping(const b2Body* body)
{
    return body->GetAngularDamping();
}

double PhysicsRead_Bullet(const b2Body* body)
{
    // Flags go out as the reals 1 and 0, as in the other yes-or-no readers below.
    return body->IsBullet() ? 1.0 : 0.0;
}

double PhysicsRead_FixedRotation(const b2Body* body)
{
    return body->IsFixedRotation() ? 1.0 : 0.0;
}

double PhysicsRead_Active(const b2Body* body)
{
    // Enabled is not the same as awake: a body at rest can be asleep and still read 1 here.
    // PhysicsRead_Sleeping covers the other state.
    return body->IsEnabled() ? 1.0 : 0.0;
}

double PhysicsRead_Mass(const b2Body* body)
{
    // Box2D gives static and kinematic bodies a mass of 0.
    return body->GetMass();
}

// About the body origin: about the centre of mass plus mass x squared length of the local centre.
double PhysicsRead_Inertia(const b2Body* body)
{
    // With inertia 2 about the centre of mass, mass 3 and a local centre 0.5 from the origin, this
    // gives 2 + 3 x 0.25 = 2.75. The result stays in Box2D units and is not converted to pixels.
    return body->GetInertia();
}

double PhysicsRead_Dynamic(const b2Body* body)
{
    // A static body reads 0 both here and in PhysicsRead_Kinematic, so the two together tell the
    // three body types apart.
    return body->GetType() == b2_dynamicBody ? 1.0 : 0.0;
}

double PhysicsRead_Kinematic(const b2Body* body)
{
    return body->GetType() == b2_kinematicBody ? 1.0 : 0.0;
}

double PhysicsRead_Sleeping(const b2Body* body)
{
    // Inverted, because Box2D keeps the awake state while the variable asks for sleep.
    return body->IsAwake() ? 0.0 : 1.0;
}

double PhysicsRead_PositionX(const CPhysicsObject* object, float scale)
{
    // This is the body's origin, which is also what PhysicsWrite_PositionX moves.
    // PhysicsRead_CentreX gives the centre of mass instead.
    return object->body->GetPosition().x / scale;
}

double PhysicsRead_PositionY(const CPhysicsObject* object, float scale)
{
    return object->body->GetPosition().y / scale;
}

double PhysicsRead_PreviousX(const CPhysicsObject* object, float scale)
{
    // previousX is held in Box2D units like the live position, hence the same division. It comes
    // from the object because b2Body offers no such value.
    return object->previousX / scale;
}

double PhysicsRead_PreviousY(const CPhysicsObject* object, float scale)
{
    return object->previousY / scale;
}

double PhysicsRead_VelocityX(const CPhysicsObject* object, float scale)
{
    // Pixels per second. PhysicsRead_SpeedX gives the same motion per step.
    return object->body->GetLinearVelocity().x / scale;
}

double PhysicsRead_VelocityY(const CPhysicsObject* object, float scale)
{
    return object->body->GetLinearVelocity().y / scale;
}

double PhysicsRead_SpeedX(const CPhysicsObject* object, float scale)
{
    // Dividing by the scale gives pixels per second, and dividing by the frame rate then gives
    // pixels per step. A velocity of 6 at scale 0.1 is 60 pixels per second, which at 30 steps per
    // second reads as 2.
    return object->body->GetLinearVelocity().x / scale / PhysicsVariable_FrameRate();
}

double PhysicsRead_SpeedY(const CPhysicsObject* object, float scale)
{
    return object->body->GetLinearVelocity().y / scale / PhysicsVariable_FrameRate();
}

double PhysicsRead_Speed(const CPhysicsObject* object, float scale)
{
    // Built from the two per-step readers, so it is in pixels per step as well. Components of 3
    // and -4 give 5: the direction is lost, which is why the row has no setter to match.
    const float x = float(PhysicsRead_SpeedX(object, scale));
    const float y = float(PhysicsRead_SpeedY(object, scale));
    return std::sqrt(x * x + y * y);
}

double PhysicsRead_CentreX(const CPhysicsObject* object, float scale)
{
    // Differs from the position when the mass is not centred on the body's origin, and then moves
    // around that origin as the body turns.
    return object->body->GetWorldCenter().x / scale;
}

double PhysicsRead_CentreY(const CPhysicsObject* object, float scale)
{
    return object->body->GetWorldCenter().y / scale;
}

bool PhysicsVariable_Get_phy_collision_points(CInstance* instance, int32_t, RValue* out)
{
    const CPhysicsWorld* world = PhysicsVariable_World();
    // No scale is needed for a count, but the world is still required because it is the one asked
    // for the contact points.
    if (!instance->physicsObject || !world) {
        RValue_SetUndefined(out);
        return true;
    }
    RValue_SetReal(out, CPhysicsWorld_GetCollisionPointCount(world, instance));
    return true;
}

using PointQuery = bool (*)(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x, float* y);

// Point arrayIndex of the contact being dispatched (none given is point 0);
// a point the world does not have leaves the result as it was.
template <PointQuery Query, bool TakeX>
bool PhysicsVariable_GetContactPoint(CInstance* instance, int32_t arrayIndex, RValue* out, const char* name)
{
    const CPhysicsWorld* world = PhysicsVariable_World();
    if (!instance->physicsObject || !world) {
        RValue_SetUndefined(out);
        return true;
    }
    // A missing index is turned into 0 before the sign test, so plain phy_collision_x means the
    // first point and cannot be refused as negative.
    const int32_t n = arrayIndex == ARRAY_INDEX_NO_INDEX ? 0 : arrayIndex;
    // Only negative indices are an error. One past the last point is left to Query, whose false is
    // not reported.
    if (n < 0) {
        Error_Print("Invalid index passed to %s %d", name, n);
        return false;
    }
    float x = 0.0f;
    float y = 0.0f;
    // Query fills both coordinates and TakeX picks one at compile time, so reading x and y of a
    // point costs two queries. The numbers go out as Query gives them: no division by the scale
    // happens here, unlike in the position rows.
    if (Query(world, instance, n, &x, &y))
        RValue_SetReal(out, TakeX ? x : y);
    return true;
}

// The x and y getters differ only in the query, the component taken and the name, which is used
// just for the error text.
bool PhysicsVariable_Get_phy_collision_x(CInstance* instance, int32_t arrayIndex, RValue* out)
{
    return PhysicsVariable_GetContactPoint<CPhysicsWorld_GetCollisionPoint, true>(instance, arrayIndex, out,
                                                                                  "phy_collision_x");
}

bool PhysicsVariable_Get_phy_collision_y(CInstance* instance, int32_t arrayIndex, RValue* out)
{
    return PhysicsVariable_GetContactPoint<CPhysicsWorld_GetCollisionPoint, false>(instance, arrayIndex, out,
                                                                                   "phy_collision_y");
}

// The same path with the normal in place of the point, so index handling and the undefined cases
// match phy_collision_x.
bool PhysicsVariable_Get_phy_col_normal_x(CInstance* instance, int32_t arrayIndex, RValue* out)
{
    return PhysicsVariable_GetContactPoint<CPhysicsWorld_GetCollisionNormal, true>(instance, arrayIndex, out,
                                                                                   "phy_col_normal_x");
}

bool PhysicsVariable_Get_phy_col_normal_y(CInstance* instance, int32_t arrayIndex, RValue* out)
{
    return PhysicsVariable_GetContactPoint<CPhysicsWorld_GetCollisionNormal, false>(instance, arrayIndex, out,
                                                                                    "phy_col_normal_y");
}

// What a body setter writes: the body, the value as float, the world's
// scale and steps per second (set only for the rows measured in the world).
using BodyWrite = void (*)(CPhysicsObject* object, float value, float scale, float frameRate);

// Returns true when the setter must stop, after reporting why, so callers turn it into their own
// false.
bool PhysicsVariable_RefuseWithoutBody(const CInstance* instance)
{
    if (instance->physicsObject)
        return false;
    Error_Print("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                Object_GetName(instance->objectIndex));
    return true;
}

// A NaN or an infinity in one body spreads through every body that touches it.
bool PhysicsVariable_RefuseNotFinite(const CInstance* instance, float value)
{
    // The test sits here, ahead of every writer, so that none of them has to repeat it.
    if (std::isfinite(value))
        return false;
    Error_Print("Can not set the physics property for object \"%s\" to a number that is not finite.",
                Object_GetName(instance->objectIndex));
    return true;
}

// The setter side of PhysicsVariable_GetBody. The body is tested before the value is converted, so
// a missing body is reported first and a bad value does not add a second message.
template <BodyWrite Write>
bool PhysicsVariable_SetBody(CInstance* instance, int32_t, const RValue* value)
{
    if (PhysicsVariable_RefuseWithoutBody(instance))
        return false;
    const float number = float(Variable_Real(value));
    // Tested after the narrowing to float, since that is what the body receives: 1e300 is finite
    // as a double but infinite as a float, and is refused.
    if (PhysicsVariable_RefuseNotFinite(instance, number))
        return false;
    // The scale and frame rate are zeros here, so Write must be a function that ignores both.
    // PhysicsWrite_PositionX used this way would put the body at x 0.
    Write(instance->physicsObject, number, 0.0f, 0.0f);
    return true;
}

// A property measured in the room's world: without a room there is nothing to set.
template <BodyWrite Write>
bool PhysicsVariable_SetInWorld(CInstance* instance, int32_t, const RValue* value)
{
    // Without a room the write is dropped and still counts as done. A room without a world is
    // reported below and returns false.
    if (!Room_Current)
        return true;
    const CPhysicsWorld* world = Room_Current->physicsWorld;
    if (!world) {
        Error_Print("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (PhysicsVariable_RefuseWithoutBody(instance))
        return false;
    const float number = float(Variable_Real(value));
    if (PhysicsVariable_RefuseNotFinite(instance, number))
        return false;
    // The frame rate may read Room_Current because it was tested at the top. It is passed to every
    // writer, though only the two speed writers use it.
    Write(instance->physicsObject, number, world->scale, PhysicsVariable_FrameRate());
    return true;
}

void PhysicsWrite_Rotation(CPhysicsObject* object, float value, float, float)
{
    // The value is handed on as given, in degrees like the reading of PhysicsRead_Rotation; no
    // conversion to radians happens at this level.
    CPhysicsObject_SetRotation(object, value);
}

void PhysicsWrite_AngularVelocity(CPhysicsObject* object, float value, float, float)
{
    CPhysicsObject_SetAngularVelocity(object, value);
}

void PhysicsWrite_LinearDamping(CPhysicsObject* object, float value, float, float)
{
    Physics_SetLinearDamping(object->body, value);
}

void PhysicsWrite_AngularDamping(CPhysicsObject* object, float value, float, float)
{
    Physics_SetAngularDamping(object->body, value);
}

void PhysicsWrite_Bullet(CPhysicsObject* object, float value, float, float)
{
    // On above 0.5 with no rounding, as in the other flag writers here: 0.6 sets it, 0.5 and -1
    // clear it.
    object->body->SetBullet(value > 0.5f);
}

void PhysicsWrite_FixedRotation(CPhysicsObject* object, float value, float, float)
{
    Physics_SetFixedRotation(object->body, value > 0.5f);
}

void PhysicsWrite_Active(CPhysicsObject* object, float value, float, float)
{
    // Disabling a Box2D body destroys its contacts and takes its fixtures out of the broad phase;
    // enabling puts the fixtures back.
    object->body->SetEnabled(value > 0.5f);
}

void PhysicsWrite_PositionX(CPhysicsObject* object, float value, float scale, float)
{
    // Only the new coordinate is scaled. The other one comes straight from the body, already in
    // Box2D units, and scaling it too would shift the body along y. At scale 0.1, writing 64
    // places x at 6.4.
    CPhysicsObject_SetPosition(object, value * scale, object->body->GetPosition().y);
}

void PhysicsWrite_PositionY(CPhysicsObject* object, float value, float scale, float)
{
    CPhysicsObject_SetPosition(object, object->body->GetPosition().x, value * scale);
}

void PhysicsWrite_VelocityX(CPhysicsObject* object, float value, float scale, float)
{
    // The y velocity is read back and passed unchanged, because the call sets both components
    // together.
    CPhysicsObject_SetLinearVelocity(object, value * scale, object->body->GetLinearVelocity().y);
}

void PhysicsWrite_VelocityY(CPhysicsObject* object, float value, float scale, float)
{
    CPhysicsObject_SetLinearVelocity(object, object->body->GetLinearVelocity().x, value * scale);
}

void PhysicsWrite_SpeedX(CPhysicsObject* object, float value, float scale, float frameRate)
{
    // The inverse of PhysicsRead_SpeedX: 2 pixels per step at scale 0.1 and 30 steps per second
    // becomes 2 x 0.1 x 30 = 6 units per second. A later change of frame rate leaves the velocity
    // alone but changes what phy_speed_x reads.
    CPhysicsObject_SetLinearVelocity(object, value * scale * frameRate, object->body->GetLinearVelocity().y);
}

void PhysicsWrite_SpeedY(CPhysicsObject* object, float value, float scale, float frameRate)
{
    CPhysicsObject_SetLinearVelocity(object, object->body->GetLinearVelocity().x, value * scale * frameRate);
}

// Pairs a reader and writer that need no scale. A property measured in pixels must use WorldRow,
// since the setter chosen here passes a scale of 0.
template <BodyRead Read, BodyWrite Write>
constexpr BuiltinVariableRow BodyRow(const char* name)
{
    return InstanceRow<PhysicsVariable_GetBody<Read>, PhysicsVariable_SetBody<Write>>(name);
}

// Reader and writer both get the world's scale, so a value written comes back in the same unit.
template <ScaledRead Read, BodyWrite Write>
constexpr BuiltinVariableRow WorldRow(const char* name)
{
    return InstanceRow<PhysicsVariable_GetScaled<Read>, PhysicsVariable_SetInWorld<Write>>(name);
}

// No setter is given, which makes the row read-only.
template <BodyRead Read>
constexpr BuiltinVariableRow BodyReadRow(const char* name)
{
    return InstanceRow<PhysicsVariable_GetBody<Read>>(name);
}

template <ScaledRead Read>
constexpr BuiltinVariableRow ScaledReadRow(const char* name)
{
    return InstanceRow<PhysicsVariable_GetScaled<Read>>(name);
}

// The order here is free: Variable_RegisterRows finds rows by name and registers them in the order
// of its own list. The names must match that list exactly, and each row must pair the reader and
// writer of the same property.
constexpr BuiltinVariableRow kVariableInstancePhysicsRows[] = {
    BodyRow<PhysicsRead_Rotation, PhysicsWrite_Rotation>("phy_rotation"),
    WorldRow<PhysicsRead_PositionX, PhysicsWrite_PositionX>("phy_position_x"),
    WorldRow<PhysicsRead_PositionY, PhysicsWrite_PositionY>("phy_position_y"),
    BodyRow<PhysicsRead_AngularVelocity, PhysicsWrite_AngularVelocity>("phy_angular_velocity"),
    WorldRow<PhysicsRead_VelocityX, PhysicsWrite_VelocityX>("phy_linear_velocity_x"),
    WorldRow<PhysicsRead_VelocityY, PhysicsWrite_VelocityY>("phy_linear_velocity_y"),
    WorldRow<PhysicsRead_SpeedX, PhysicsWrite_SpeedX>("phy_speed_x"),
    WorldRow<PhysicsRead_SpeedY, PhysicsWrite_SpeedY>("phy_speed_y"),
    BodyRow<PhysicsRead_AngularDamping, PhysicsWrite_AngularDamping>("phy_angular_damping"),
    BodyRow<PhysicsRead_LinearDamping, PhysicsWrite_LinearDamping>("phy_linear_damping"),
    BodyRow<PhysicsRead_Bullet, PhysicsWrite_Bullet>("phy_bullet"),
    BodyRow<PhysicsRead_FixedRotation, PhysicsWrite_FixedRotation>("phy_fixed_rotation"),
    BodyRow<PhysicsRead_Active, PhysicsWrite_Active>("phy_active"),
    BodyReadRow<PhysicsRead_Mass>("phy_mass"),
    BodyReadRow<PhysicsRead_Inertia>("phy_inertia"),
    ScaledReadRow<PhysicsRead_CentreX>("phy_com_x"),
    ScaledReadRow<PhysicsRead_CentreY>("phy_com_y"),
    ScaledReadRow<PhysicsRead_Speed>("phy_speed"),
    BodyReadRow<PhysicsRead_Dynamic>("phy_dynamic"),
    BodyReadRow<PhysicsRead_Kinematic>("phy_kinematic"),
    BodyReadRow<PhysicsRead_Sleeping>("phy_sleeping"),
    ScaledReadRow<PhysicsRead_PreviousX>("phy_position_xprevious"),
    ScaledReadRow<PhysicsRead_PreviousY>("phy_position_yprevious"),
    InstanceRow<PhysicsVariable_Get_phy_collision_points>("phy_collision_points"),
    InstanceRow<PhysicsVariable_Get_phy_collision_x>("phy_collision_x"),
    InstanceRow<PhysicsVariable_Get_phy_collision_y>("phy_collision_y"),
    InstanceRow<PhysicsVariable_Get_phy_col_normal_x>("phy_col_normal_x"),
    InstanceRow<PhysicsVariable_Get_phy_col_normal_y>("phy_col_normal_y"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstancePhysics()
{
    // The result points into the table instead of copying it, which holds because the table has
    // static storage.
    return RowsOf(kVariableInstancePhysicsRows);
}
