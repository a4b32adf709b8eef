// The body of an instance whose object uses physics: a temporary template
// from the object's stored shape and properties, bound with the body offset.
#include <algorithm>
#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kPhysicsShapeCircle = 0;
constexpr int32_t kPhysicsShapeBox = 1;
constexpr int32_t kPhysicsShapePolygon = 2;
constexpr float kPhysicsScaleTolerance = 0.0001f;

// The circle's radius and the body offset; false after the message when the
// shape cannot be made.
bool PhysicsBody_SetCircle(const CInstance* instance, const CObject* object, CPhysicsFixture* fixture, float scale,
                           b2Vec2* offset)
{
    if (object->shapePointCount < 2) {
        Error_Print("Corrupt shape data for %s\n", Object_GetName(object->index));
        return false;
    }
    const float sx = instance->imageXScale;
    if (std::fabs(sx - instance->imageYScale) >= kPhysicsScaleTolerance) {
        Error_Print("Image scale for physics object using circle collision should not vary across axes: %s\n",
                    Object_GetName(object->index));
        return false;
    }
    const ObjectShapePoint* points = object->shapePoints;
    // A mirrored circle (both scales negative) keeps a positive radius.
    fixture->SetCircleShape(scale * points[1].x * std::fabs(sx));
    offset->Set(-points[0].x * sx, -points[0].y * sx);
    return true;
}

// A mirrored instance adds the points from the last to the first, keeping
// the clockwise winding the polygon check asks for.
void PhysicsBody_SetPolygon(const CInstance* instance, const CObject* object, CPhysicsFixture* fixture, float scale)
{
    const float sx = instance->imageXScale;
    const float sy = instance->imageYScale;
    const bool mirrored = sx * sy < 0.0f;
    fixture->SetPolygonShape();
    for (int32_t i = 0; i < object->shapePointCount; ++i) {
        const ObjectShapePoint& p = object->shapePoints[mirrored ? object->shapePointCount - 1 - i : i];
        fixture->AddPoint(scale * p.x * sx, scale * p.y * sy);
    }
}

// The record's numbers as the fixture builtins take them: each must be a
// finite number, or the NaN spreads from the body to every body it touches;
// false, after the message, for one that is not.
bool PhysicsBody_Finite(const CObject* object)
{
    const float values[] = {object->density, object->restitution, object->friction, object->linearDamping,
                            object->angularDamping};
    for (float value : values) {
        if (!std::isfinite(value)) {
            Error_Print("Physics data for %s holds a value that is not a finite number, ignoring\n",
                        Object_GetName(object->index));
            return false;
        }
    }
    return true;
}

void PhysicsBody_CopyProperties(const CObject* object, CPhysicsFixture* fixture)
{
    fixture->linearDamping = object->linearDamping;
    fixture->angularDamping = object->angularDamping;
    fixture->awake = object->awake;
    if (object->kinematic)
        fixture->kinematic = true;
    b2FixtureDef& definition = fixture->definition;
    definition.isSensor = object->sensor;
    definition.filter.groupIndex = int16_t(object->collisionGroup);
    definition.density = object->density;
    definition.restitution = object->restitution;
    definition.friction = std::max(0.0f, object->friction);
}

}  // namespace

void CInstance::CreatePhysicsBody(CRoom* room)
{
    if (!object || !object->usesPhysics || !Sprite_Exists(spriteIndex) || !room || !room->physicsWorld)
        return;
    CPhysicsWorld* world = room->physicsWorld;
    if (object->shapePointCount <= 0) {
        g_pErrorConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    if (!PhysicsBody_Finite(object))
        return;
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    b2Vec2 offset(0.0f, 0.0f);
    bool shaped = true;
    if (object->collisionShape == kPhysicsShapeCircle)
        shaped = PhysicsBody_SetCircle(this, object, fixture, world->scale, &offset);
    else if (object->collisionShape == kPhysicsShapeBox || object->collisionShape == kPhysicsShapePolygon)
        PhysicsBody_SetPolygon(this, object, fixture, world->scale);
    if (shaped) {
        PhysicsBody_CopyProperties(object, fixture);
        world->BindFixture(fixture, this, offset.x, offset.y, true);
    }
    PhysicsFixture_Delete(fixture->id);
}
