// Bodies of objects that use physics: made from the object's stored shape
// when an instance is created in a physics room, with the body offset, the
// instance's scales and a mirrored instance's points in reverse.
#include "Files/Object/Instance_Commands.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Starts a one-sprite game in a physics room, lets the room start or a creation call make the
// bodies, then reads the Box2D body and fixture back. Where a test changes scale or angle it calls
// Rebuild before looking, so the checks see a body made from the new values.
class InstanceBodies : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Set before any Start call, since an object without a sprite gets no body, as
        // WhatMakesNoBody shows.
        startSprites = {PhysicsSprite()};
    }

    // The object's instance 100001 at (100, 50) in a physics room.
    CInstance* StartWith(lxdata::ObjectDesc object)
    {
        Start({std::move(object)}, {PhysicsRoom({Placed(0, 100001, 100, 50)})});
        return Instance_FindById(100001);
    }

    // The body made anew after the instance's scales or angle changed.
    static void Rebuild(CInstance* instance) { instance->RefreshPhysicsBody(Room_Current); }
};

TEST_F(InstanceBodies, ACircleTakesTheScaleAndOffsetsTheBodyFromTheInstance)
{
    // A circle of radius 8 whose centre lies 32 pixels left of the origin.
    CInstance* ball = StartWith(PhysicsObjectNamed("ball", 0, {{-32.0f, 0.0f}, {8.0f, 0.0f}}));
    ASSERT_NE(ball->physicsObject, nullptr) << "made at room start";
    EXPECT_FLOAT_EQ(FixtureOf(ball)->GetShape()->m_radius, 0.8f);
    // Relies on ids being handed out in sequence: a fresh fixture's id less one is the last one
    // made before it, here the fixture the body was built from.
    EXPECT_EQ(PhysicsFixture_Find(PhysicsFixture_Create()->id - 1), nullptr) << "the template is deleted";

    // The centre, 32 pixels left of the origin, swings round to 32 pixels below it, so the body
    // belongs at (100, 82) pixels, which is y 8.2 in the world.
    ball->SetImageAngle(90.0f);
    Rebuild(ball);
    const b2Body* body = ball->physicsObject->body;
    EXPECT_NEAR(body->GetPosition().x, 100.0f * kScale, 1e-5f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 82.0f * kScale) << "32 pixels below the instance";
    // The offset runs from the circle's centre back to the origin, hence plus 32 for a centre at
    // -32, and it is kept unrotated whatever the angle.
    EXPECT_EQ(ball->physicsObject->offsetX, 32.0f);
    EXPECT_EQ(World()->world->GetBodyCount(), 1) << "the old body went";
    // The step writes the body's place back to the instance; the offset has to be taken off again,
    // or the instance would jump to y 82.
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_NEAR(ball->x, 100.0f, 1e-4f);
    EXPECT_NEAR(ball->y, 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ball->imageAngle, 90.0f);

    ball->SetImageAngle(0.0f);
    // Both radius and offset double: 16 pixels give 1.6, and the centre lies 64 pixels left, at 36
    // pixels or 3.6.
    ball->imageXScale = 2.0f;
    ball->imageYScale = 2.0f;
    Rebuild(ball);
    EXPECT_FLOAT_EQ(FixtureOf(ball)->GetShape()->m_radius, 1.6f);
    EXPECT_FLOAT_EQ(ball->physicsObject->body->GetPosition().x, (100.0f - 64.0f) * kScale);

    // The radius takes the scale's size without its sign, while the centre flips to the right
    // side: 164 pixels, or 16.4.
    ball->imageXScale = -2.0f;
    ball->imageYScale = -2.0f;
    Rebuild(ball);
    EXPECT_FLOAT_EQ(FixtureOf(ball)->GetShape()->m_radius, 1.6f) << "a mirrored circle";
    EXPECT_FLOAT_EQ(ball->physicsObject->body->GetPosition().x, (100.0f + 64.0f) * kScale);

    // Scales of -2 and 1 would make an ellipse, which a circle shape cannot hold. The rebuild
    // drops the old body and leaves the instance with none.
    ball->imageYScale = 1.0f;
    errors.Clear();
    Rebuild(ball);
    EXPECT_EQ(ball->physicsObject, nullptr);
    EXPECT_EQ(errors.Last(),
              "Image scale for physics object using circle collision should not vary across axes: ball\n");
}

TEST_F(InstanceBodies, AMirroredPolygonAddsItsPointsInReverse)
{
    lxdata::ObjectDesc box = PhysicsObjectNamed("box", 1, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    // With density 0 the kinematic flag still decides the body's type.
    box.density = 0.0f;
    box.kinematic = true;
    box.friction = 0.4f;
    box.restitution = 0.25f;
    box.sensor = true;
    // Box2D never lets two fixtures of the same negative group collide.
    box.group = -2;
    box.linearDamping = 0.5f;
    box.angularDamping = 0.75f;
    CInstance* instance = StartWith(box);
    ASSERT_NE(instance->physicsObject, nullptr);
    const b2Fixture* fixture = FixtureOf(instance);
    const b2Body* body = instance->physicsObject->body;
    EXPECT_EQ(body->GetType(), b2_kinematicBody);
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.25f);
    EXPECT_TRUE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().groupIndex, -2);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.75f);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 4);

    // Mirrored in x the points run anti-clockwise; added in reverse they pass the check.
    errors.Clear();
    instance->imageXScale = -1.0f;
    Rebuild(instance);
    ASSERT_NE(instance->physicsObject, nullptr);
    EXPECT_TRUE(errors.Messages().empty());
    const auto* mirrored = static_cast<const b2PolygonShape*>(FixtureOf(instance)->GetShape());
    EXPECT_EQ(mirrored->m_count, 4);
    b2AABB box2;
    // The 20 pixels now reach left of the origin, from -2 to 0. The tolerance of 0.02 leaves room
    // for the thin skin Box2D adds around a polygon's box.
    mirrored->ComputeAABB(&box2, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    EXPECT_NEAR(box2.lowerBound.x, -2.0f, 0.02f);
    EXPECT_NEAR(box2.upperBound.x, 0.0f, 0.02f);
}

TEST_F(InstanceBodies, WhatMakesNoBody)
{
    lxdata::ObjectDesc spriteless = PhysicsObjectNamed("spriteless", 0, {{0, 0}, {8, 0}});
    spriteless.sprite = uint32_t(-1);
    lxdata::ObjectDesc still = PhysicsObjectNamed("still", 0, {{0, 0}, {8, 0}});
    still.physics = false;
    // Four ways to get no body: no points, a circle with a centre but no radius point, no sprite,
    // and physics switched off.
    Start({PhysicsObjectNamed("empty", 2, {}), PhysicsObjectNamed("dot", 0, {{0, 0}}), spriteless, still},
          {PhysicsRoom({Placed(0, 100001), Placed(1, 100002), Placed(2, 100003), Placed(3, 100004)})});
    for (int32_t id = 100001; id <= 100004; ++id)
        EXPECT_EQ(Instance_FindById(id)->physicsObject, nullptr) << id;
    EXPECT_EQ(World()->world->GetBodyCount(), 0);
    EXPECT_NE(consoles.error.Text().find("Physics data with no vertices found, ignoring\n"), std::string::npos);
    // An exact match of the whole list, so the other three objects raise nothing here; the empty
    // shape is told on the console instead.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Corrupt shape data for dot\n"});
}

TEST_F(InstanceBodies, AnInstanceCreatedOrChangedInThePhysicsRoomGetsItsBody)
{
    Start({PhysicsObjectNamed("ball", 0, {{0, 0}, {8, 0}}), ObjectNamed("plain")}, {PhysicsRoom({})});
    // The room starts with no instances, so this call alone must make the body, at 40 and 60
    // pixels times 0.1.
    CInstance* made = Command_CreateInstanceDepth(0, 40.0f, 60.0f, 0, nullptr, nullptr);
    ASSERT_NE(made->physicsObject, nullptr);
    EXPECT_EQ(made->physicsObject->body->GetPosition(), b2Vec2(4.0f, 6.0f));
    made->ChangeObject(1);
    EXPECT_EQ(made->physicsObject, nullptr) << "changed into an object without physics";
    EXPECT_EQ(World()->world->GetBodyCount(), 0);
}

TEST_F(InstanceBodies, ACarriedInstanceGetsANewBodyInTheNextRoomsWorld)
{
    lxdata::ObjectDesc keeper = PhysicsObjectNamed("keeper", 0, {{0, 0}, {8, 0}});
    keeper.persistent = true;
    lxdata::RoomDesc second = PhysicsRoom({Placed(1, 100005)});
    second.name = "second";
    Start({keeper, PhysicsObjectNamed("plain", 0, {{0, 0}, {8, 0}})},
          {PhysicsRoom({Placed(0, 100001, 30, 40), Placed(1, 100002)}), second});
    // The pointer is used across the room change, which holds only because the keeper is
    // persistent.
    CInstance* kept = Instance_FindById(100001);
    ASSERT_NE(kept->physicsObject, nullptr);
    // A Box2D body cannot outlive its world, so the instance must let go of it before the next
    // room brings a new one.
    Run_EndRoom(false);
    EXPECT_EQ(kept->physicsObject, nullptr) << "the body goes with the room";
    Run_StartRoom(1, false);
    ASSERT_NE(kept->physicsObject, nullptr);
    EXPECT_EQ(kept->physicsObject->body->GetWorld(), World()->world);
    EXPECT_EQ(kept->physicsObject->body->GetPosition(), b2Vec2(3.0f, 4.0f));
    // The keeper and the second room's own 100005; the first room's plain instance is not
    // persistent and adds none.
    EXPECT_EQ(World()->world->GetBodyCount(), 2);
}

}  // namespace
}  // namespace physicstest
