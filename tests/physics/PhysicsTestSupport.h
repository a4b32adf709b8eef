// Shared fixture of the physics tests: writer-made games whose rooms have a
// physics world, bodies made through the library layer for their instances
// with a test physics record, and contacts made by hand.
#pragma once

#include <vector>

#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsContact.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/InstancesTestSupport.h"

namespace physicstest {

constexpr float kScale = 0.1f;  // metres per pixel
// Feature bit 57 of the game header: colliding pairs are kept without a physics object.
constexpr uint64_t kPairsFeature = 1ull << 57;

inline lxdata::RoomDesc PhysicsRoom(std::vector<lxdata::RoomInstanceDesc> instances, int32_t speed = 60)
{
    lxdata::RoomDesc room;
    room.name = "physics_room";
    room.speed = speed;
    room.physics = true;
    room.gravityX = 0.0f;
    room.gravityY = 0.0f;
    room.pixelsToMetres = kScale;
    room.instances = std::move(instances);
    return room;
}

// A 16 x 16 sprite without frames: objects that use physics need one.
inline lxdata::SpriteDesc PhysicsSprite()
{
    lxdata::SpriteDesc sprite;
    sprite.name = "spr_body";
    sprite.width = 16;
    sprite.height = 16;
    sprite.bboxRight = 15;
    sprite.bboxBottom = 15;
    return sprite;
}

// An object that uses physics with sprite 0: shape 0 circle, 1 box, 2
// polygon, with its points in pixels; dynamic (density 0.5) unless told.
inline lxdata::ObjectDesc PhysicsObjectNamed(const char* name, int32_t shape,
                                             std::vector<std::pair<float, float>> points, float density = 0.5f)
{
    lxdata::ObjectDesc object = ObjectNamed(name);
    object.sprite = 0;
    object.physics = true;
    object.shape = shape;
    object.points = std::move(points);
    object.density = density;
    return object;
}

// The time steps of the library steps the layer made.
struct StepLog {
    StepLog()
    {
        steps().clear();
        g_PhysicsStepObserver = [](const b2World*, float timeStep) { steps().push_back(timeStep); };
    }
    ~StepLog() { g_PhysicsStepObserver = nullptr; }
    StepLog(const StepLog&) = delete;
    StepLog& operator=(const StepLog&) = delete;

    static std::vector<float>& steps()
    {
        static std::vector<float> list;
        return list;
    }
};

// A contact between two fixtures in that order, with a manifold set by hand.
class TestContact : public b2Contact {
public:
    TestContact(b2Fixture* a, b2Fixture* b) : b2Contact(a, 0, b, 0) { }
    void Evaluate(b2Manifold*, const b2Transform&, const b2Transform&) override { }

    // A face manifold of fixture A with these local points of B.
    TestContact& Face(b2Vec2 localNormal, b2Vec2 localPoint, std::vector<b2Vec2> pointsOfB)
    {
        b2Manifold* m = GetManifold();
        m->type = b2Manifold::e_faceA;
        m->localNormal = localNormal;
        m->localPoint = localPoint;
        m->pointCount = int32_t(pointsOfB.size());
        for (size_t i = 0; i < pointsOfB.size(); ++i)
            m->points[i].localPoint = pointsOfB[i];
        return *this;
    }

    // The world manifold as the library computes it.
    b2WorldManifold World()
    {
        b2WorldManifold world;
        world.normal.SetZero();
        world.points[0].SetZero();
        world.points[1].SetZero();
        GetWorldManifold(&world);
        return world;
    }
};

class PhysicsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        featureFlags = kPairsFeature;
    }

    void TearDown() override
    {
        InstancesTest::TearDown();
        PhysicsFixture_FreeAll();
        Sprite_FreeAll();
    }

    // A template of a circle of radius r metres.
    static CPhysicsFixture* CircleTemplate(float radius, float density = 0.0f)
    {
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetCircleShape(radius);
        fixture->definition.density = density;
        return fixture;
    }

    // Binds the template with the shape offset, as the bind builtins do.
    int32_t Bind(CPhysicsFixture* fixture, CInstance* instance, float offsetX = 0.0f, float offsetY = 0.0f)
    {
        return World()->BindFixture(fixture, instance, offsetX, offsetY, false);
    }

    CPhysicsWorld* World() const { return Room_Current->physicsWorld; }

    // A body at the instance's position, made through the layer, with one
    // fixture of the shape that collides with everything.
    CPhysicsObject* Attach(CInstance* instance, b2BodyType type, const b2Shape& shape, float density = 1.0f,
                           bool sensor = false)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(instance->x * World()->scale, instance->y * World()->scale);
        def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
        b2Body* body = Physics_CreateBody(World()->world, def);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = density;
        fixture.isSensor = sensor;
        Physics_CreateFixture(body, fixture, 1, ~0u);
        auto* object = new CPhysicsObject;
        object->body = body;
        instance->physicsObject = object;
        return object;
    }

    static b2PolygonShape Box(float halfWidth, float halfHeight)
    {
        b2PolygonShape box;
        box.SetAsBox(halfWidth, halfHeight);
        return box;
    }

    static b2CircleShape Circle(float radius)
    {
        b2CircleShape circle;
        circle.m_radius = radius;
        return circle;
    }

    static b2Fixture* FixtureOf(const CInstance* instance) { return instance->physicsObject->body->GetFixtureList(); }

    // Dispatches what the stack holds without stepping: an update speed of
    // 0 steps nothing but still fires the collision events.
    void DispatchOnly()
    {
        const int32_t speed = World()->updateSpeed;
        World()->updateSpeed = 0;
        PhysicsWorldUpdate(World(), 60, false);
        World()->updateSpeed = speed;
    }
};

}  // namespace physicstest
