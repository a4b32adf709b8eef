// Binding a template to an instance: the body on the first bind, a fixture
// on every bind, and the filters of the world's fixtures after a new body.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Platform/ErrorPrint.h"

namespace {

b2Vec2 Bind_Rotate(b2Vec2 v, float angle)
{
    if (v.x == 0.0f && v.y == 0.0f)
        return v;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

b2BodyType Bind_BodyType(const CPhysicsFixture* fixture)
{
    if (fixture->definition.density > 0.0f)
        return b2_dynamicBody;
    return fixture->kinematic ? b2_kinematicBody : b2_staticBody;
}

// A copy of the shape the caller owns; a chain gets arrays of its own.
std::unique_ptr<b2Shape> Bind_CopyShape(const b2Shape* shape)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        return std::make_unique<b2CircleShape>(*static_cast<const b2CircleShape*>(shape));
    case b2Shape::e_edge:
        return std::make_unique<b2EdgeShape>(*static_cast<const b2EdgeShape*>(shape));
    case b2Shape::e_polygon:
        return std::make_unique<b2PolygonShape>(*static_cast<const b2PolygonShape*>(shape));
    case b2Shape::e_chain: {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        auto copy = std::make_unique<b2ChainShape>();
        copy->m_vertices = static_cast<b2Vec2*>(b2Alloc(chain->m_count * int32_t(sizeof(b2Vec2))));
        std::copy(chain->m_vertices, chain->m_vertices + chain->m_count, copy->m_vertices);
        copy->m_count = chain->m_count;
        copy->m_prevVertex = chain->m_prevVertex;
        copy->m_nextVertex = chain->m_nextVertex;
        return copy;
    }
    default:
        return nullptr;
    }
}

// A library fixture from the template with its shape moved by shift
// (metres); the template keeps its own shape as it is. Null, after the
// report, when the moved shape is one the body cannot take.
b2Fixture* Bind_CreateFixture(b2Body* body, const CPhysicsFixture* fixture, b2Vec2 shift)
{
    std::unique_ptr<b2Shape> moved;
    b2FixtureDef definition = fixture->definition;
    if (shift.x != 0.0f || shift.y != 0.0f) {
        moved = Bind_CopyShape(fixture->shape);
        if (!moved)
            return nullptr;
        PhysicsShape_Translate(moved.get(), shift);
        definition.shape = moved.get();
    }
    if (!Physics_CheckFixture(body, nullptr, definition.shape, definition.density))
        return nullptr;
    return Physics_CreateFixture(body, definition, fixture->categoryBits, fixture->maskBits);
}

// Masks widened since a fixture was made reach it. Slots change only when
// an object takes one, and every fixture is made with its slot's bits of
// the moment, so with the slots as at the last refresh there is nothing to
// do; a fixture whose filter already holds its slot's bits is left alone,
// sparing the library a refilter.
void Bind_RefreshFilters(CPhysicsWorld* world)
{
    if (memcmp(world->categories, world->filteredCategories, sizeof(world->categories)) == 0)
        return;
    memcpy(world->filteredCategories, world->categories, sizeof(world->categories));
    for (b2Body* body = world->world->GetBodyList(); body; body = body->GetNext()) {
        const CInstance* instance = Physics_BodyInstance(body);
        const CPhysicsObject* object = instance ? instance->physicsObject : nullptr;
        if (!object || object->categorySlot == -1)
            continue;
        uint32_t category = 0;
        uint32_t mask = 0;
        world->GetCategoryBits(object->categorySlot, &category, &mask);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            if (Physics_FixtureCategoryBits(fixture) == category && Physics_FixtureMaskBits(fixture) == mask)
                continue;
            Physics_SetFixtureFilter(fixture, category, mask, fixture->GetFilterData().groupIndex);
        }
    }
}

}  // namespace

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY,
                                   bool offsetBody)
{
    const bool shaped = fixture->FinaliseShape(instance);
    if (!fixture->shape) {
        Error_Print("No fixture shape data present for %s\n", Object_GetName(instance->objectIndex));
        return -1;
    }
    if (!shaped)
        return -1;
    const int32_t slot = AssignCollisionCategory(instance->objectIndex);
    GetCategoryBits(slot, &fixture->categoryBits, &fixture->maskBits);
    const b2BodyType type = Bind_BodyType(fixture);
    const float angle = -(instance->imageAngle * PHYSICS_PI / 180.0f);
    const b2Vec2 shapeShift = Bind_Rotate(b2Vec2(offsetX * scale, offsetY * scale), angle);

    if (CPhysicsObject* object = instance->physicsObject) {
        const bool bare = !object->body->GetFixtureList();
        b2Fixture* made = Bind_CreateFixture(object->body, fixture, shapeShift);
        if (!made)
            return -1;
        if (bare)
            object->body->SetType(type);
        Physics_HoldMotors(object->body);
        return object->AddFixture(made);
    }

    b2BodyDef definition;
    definition.type = type;
    definition.angle = angle;
    definition.linearDamping = fixture->linearDamping;
    definition.angularDamping = fixture->angularDamping;
    definition.allowSleep = true;
    definition.awake = fixture->awake;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Vec2 bodyOffset(0.0f, 0.0f);
    if (offsetBody) {
        bodyOffset = Bind_Rotate(b2Vec2(offsetX, offsetY), angle);
        definition.position.Set((instance->x - bodyOffset.x) * scale, (instance->y - bodyOffset.y) * scale);
    } else {
        definition.position.Set(instance->x * scale, instance->y * scale);
    }
    b2Body* body = Physics_CreateBody(world, definition);
    b2Fixture* made = Bind_CreateFixture(body, fixture, offsetBody ? b2Vec2(0.0f, 0.0f) : shapeShift);
    if (!made) {
        world->DestroyBody(body);
        return -1;
    }

    auto* object = new CPhysicsObject;
    object->body = body;
    if (offsetBody) {
        object->offsetX = offsetX;
        object->offsetY = offsetY;
    }
    object->previousX = body->GetPosition().x;
    object->previousY = body->GetPosition().y;
    object->categorySlot = slot;
    instance->physicsObject = object;
    const int32_t id = object->AddFixture(made);
    Bind_RefreshFilters(this);
    return id;
}

void PhysicsShape_Translate(b2Shape* shape, b2Vec2 v)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        static_cast<b2CircleShape*>(shape)->m_p += v;
        break;
    case b2Shape::e_edge: {
        auto* edge = static_cast<b2EdgeShape*>(shape);
        edge->m_vertex0 += v;
        edge->m_vertex1 += v;
        edge->m_vertex2 += v;
        edge->m_vertex3 += v;
        break;
    }
    case b2Shape::e_polygon: {
        auto* polygon = static_cast<b2PolygonShape*>(shape);
        for (int32_t i = 0; i < polygon->m_count; ++i)
            polygon->m_vertices[i] += v;
        break;
    }
    case b2Shape::e_chain: {
        auto* chain = static_cast<b2ChainShape*>(shape);
        for (int32_t i = 0; i < chain->m_count; ++i)
            chain->m_vertices[i] += v;
        chain->m_prevVertex += v;
        chain->m_nextVertex += v;
        break;
    }
    default:
        break;
    }
}
