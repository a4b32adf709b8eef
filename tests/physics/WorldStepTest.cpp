// The world's part of the frame: its sub-steps, what an update does without
// stepping, instances following their bodies, gravity, and the bodies of
// deleted instances.
#include <climits>
#include <cmath>

#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Each test starts a room with a world through StartWith, changes that world or its bodies
// directly, and runs PhysicsWorldUpdate by hand to look at a single frame.
class WorldStep : public PhysicsTest {
protected:
    void StartWith(std::vector<lxdata::RoomInstanceDesc> placed)
    {
        Start({ObjectNamed("thing")}, {PhysicsRoom(std::move(placed))});
        ASSERT_NE(World(), nullptr);
    }
};

TEST_F(WorldStep, AFrameStepsUpdateSpeedOverFrameRateTimesWithAShortenedLast)
{
    struct Case {
        int32_t updateSpeed;
        int32_t frameRate;
        std::vector<float> steps;
    };
    // A step lasts 1 / updateSpeed and a frame 1 / frameRate. At 100 and 30 the frame holds three
    // steps of 0.01, and the 1/30 - 0.03 = 1/300 left over becomes a fourth. At 30 and 60 a whole
    // step is longer than the frame and is cut to 1/60. A speed or rate of zero, or a negative
    // speed, makes no step.
    const Case cases[] = {
        {60, 60, {1.0f / 60.0f}},
        {30, 60, {1.0f / 60.0f}},
        {100, 30, {0.01f, 0.01f, 0.01f, 1.0f / 300.0f}},
        {0, 60, {}},
        {-30, 60, {}},
        {60, 0, {}},
    };
    StartWith({});
    for (const Case& c : cases) {
        // A new log for each case keeps the steps of one update apart from those of the one
        // before.
        StepLog log;
        World()->updateSpeed = c.updateSpeed;
        PhysicsWorldUpdate(World(), c.frameRate, false);
        const std::vector<float>& steps = StepLog::steps();
        // This must end the test on a mismatch, because the loop below indexes the expected steps
        // by the number of actual ones.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.updateSpeed << " / " << c.frameRate;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_FLOAT_EQ(steps[i], c.steps[i]) << c.updateSpeed << " / " << c.frameRate << " step " << i;
    }
}

TEST_F(WorldStep, AFrameMakesAtMostAThousandSteps)
{
    StartWith({Placed(0, 100001, 100, 50)});
    ASSERT_EQ(Bind(CircleTemplate(1.0f, 1.0f), Instance_FindById(100001)), 0);
    StepLog log;
    // A frame of 1/60 second would take about 35.8 million steps at this speed. The cap drops the
    // rest of the frame's time instead of stretching the steps, so even the last one keeps its
    // length of 1 / INT32_MAX.
    World()->updateSpeed = INT32_MAX;
    // The iteration count is made huge as well, with a body in the world for the solver to work
    // on.
    World()->iterations = 100000000;
    PhysicsWorldUpdate(World(), 60, false);
    ASSERT_EQ(StepLog::steps().size(), 1000u);
    EXPECT_FLOAT_EQ(StepLog::steps().back(), 1.0f / float(INT32_MAX));
}

TEST_F(WorldStep, UpdateSpeedZeroStepsNothingButClearsForcesAndInstancesFollow)
{
    StartWith({Placed(0, 100001, 50, 50)});
    CInstance* instance = Instance_FindById(100001);
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2Body* body = Attach(instance, b2_dynamicBody, box)->body;
    body->SetTransform(b2Vec2(10.0f, 20.0f), 0.0f);
    // A force becomes velocity only during a step. Had the update without steps left it on the
    // body, the later update at speed 60 would turn it into motion along x.
    body->ApplyForceToCenter(b2Vec2(100.0f, 0.0f), true);
    StepLog log;
    World()->updateSpeed = 0;
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_TRUE(StepLog::steps().empty());
    EXPECT_FLOAT_EQ(instance->x, 100.0f);
    EXPECT_FLOAT_EQ(instance->y, 200.0f);

    World()->updateSpeed = 60;
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(StepLog::steps().size(), 1u);
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f) << "the force was cleared before any step";
}

TEST_F(WorldStep, APausedWorldOnlyMovesPathsAndTheirBodiesThatAreNotDynamic)
{
    StartWith({Placed(0, 100001, 10, 10), Placed(0, 100002, 50, 50), Placed(0, 100003, 80, 80)});
    CInstance* onPath = Instance_FindById(100001);
    CInstance* offPath = Instance_FindById(100002);
    CInstance* dynamicOnPath = Instance_FindById(100003);
    b2PolygonShape box = Box(0.5f, 0.5f);
    b2Body* pathBody = Attach(onPath, b2_staticBody, box)->body;
    b2Body* stillBody = Attach(offPath, b2_kinematicBody, box)->body;
    b2Body* dynamicBody = Attach(dynamicOnPath, b2_dynamicBody, box)->body;
    // Setting a path position is what gives an instance path state. The second instance gets none,
    // so its body stays at 5 although the instance moves to x 70.
    onPath->SetPathPosition(0.0f);
    dynamicOnPath->SetPathPosition(0.0f);
    for (CInstance* instance : {onPath, offPath, dynamicOnPath})
        instance->SetPosition(instance->x + 20.0f, instance->y + 30.0f);
    // The body is moved away from its instance, so following it would bring the instance to x 10
    // instead of leaving it at 80 + 20 = 100.
    dynamicBody->SetTransform(b2Vec2(1.0f, 1.0f), 0.0f);

    World()->paused = true;
    StepLog log;
    PhysicsWorldUpdate(World(), 60, true);
    EXPECT_TRUE(StepLog::steps().empty());
    EXPECT_FLOAT_EQ(pathBody->GetPosition().x, 3.0f) << "carried to its instance, x 30 at scale 0.1";
    EXPECT_FLOAT_EQ(pathBody->GetPosition().y, 4.0f);
    EXPECT_FLOAT_EQ(stillBody->GetPosition().x, 5.0f) << "no path state";
    EXPECT_FLOAT_EQ(dynamicBody->GetPosition().x, 1.0f) << "a dynamic body stays where it is";
    EXPECT_FLOAT_EQ(dynamicOnPath->x, 100.0f) << "instances do not follow their bodies while paused";

    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_FLOAT_EQ(pathBody->GetPosition().x, 3.0f);
}

TEST_F(WorldStep, InstancesFollowWithTheOffsetTurnedByTheBodyAndTheAngleNegated)
{
    StartWith({Placed(0, 100001, 0, 0)});
    CInstance* instance = Instance_FindById(100001);
    b2CircleShape circle = Circle(1.0f);
    CPhysicsObject* object = Attach(instance, b2_staticBody, circle);
    // The offset is in pixels and is added after the position has been scaled: y is 20 / 0.1 + 32
    // = 232, while x stays at 10 / 0.1 = 100.
    object->offsetX = 32.0f;
    object->body->SetTransform(b2Vec2(10.0f, 20.0f), PHYSICS_PI / 2.0f);
    // The flag is cleared first, so finding it set afterwards shows that moving the instance
    // marked its bounding box for recalculation.
    instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_NEAR(instance->x, 100.0f, 1e-4f);
    EXPECT_NEAR(instance->y, 232.0f, 1e-4f) << "(32, 0) turned by 90 degrees is (0, 32)";
    EXPECT_FLOAT_EQ(instance->imageAngle, -90.0f);
    EXPECT_TRUE(instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
}

TEST_F(WorldStep, GravityWakesSleepingDynamicBodiesUnlessItIsZero)
{
    StartWith({});
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.awake = false;
    b2Body* sleeper = Physics_CreateBody(World()->world, def);
    b2PolygonShape box = Box(0.5f, 0.5f);
    sleeper->CreateFixture(&box, 1.0f);
    // Adding the fixture must not have woken the body, or the checks on gravity below would prove
    // nothing.
    ASSERT_FALSE(sleeper->IsAwake());
    World()->SetGravity(0.0f, 0.0f);
    EXPECT_FALSE(sleeper->IsAwake());
    World()->SetGravity(0.0f, 1.0f);
    EXPECT_TRUE(sleeper->IsAwake());
    EXPECT_EQ(World()->world->GetGravity(), b2Vec2(0.0f, 1.0f));
}

TEST_F(WorldStep, TheBodyOfADeletedInstanceGoesBeforeTheStepWithItsRecord)
{
    StartWith({Placed(0, 100001, 10, 10), Placed(0, 100002, 50, 50)});
    CInstance* deleted = Instance_FindById(100001);
    CInstance* kept = Instance_FindById(100002);
    b2PolygonShape box = Box(0.5f, 0.5f);
    Attach(deleted, b2_dynamicBody, box);
    CPhysicsObject* keptObject = Attach(kept, b2_dynamicBody, box);
    keptObject->body->SetTransform(b2Vec2(7.0f, 8.0f), 0.0f);
    // Setting the flag alone leaves the instance and its body in place. It is the update that
    // destroys the body and clears the instance's pointer to its record.
    deleted->instanceFlags |= INSTANCE_FLAG_DELETED;
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(deleted->physicsObject, nullptr);
    EXPECT_EQ(World()->world->GetBodyCount(), 1);
    // The previous position is taken before the step, so it is exactly where the body was placed,
    // whatever the step then does to it.
    EXPECT_FLOAT_EQ(keptObject->previousX, 7.0f);
    EXPECT_FLOAT_EQ(keptObject->previousY, 8.0f);
}

TEST_F(WorldStep, AWorldThatIsNotTheCurrentRoomsLetsGoOfItsInstancesWhenDestroyed)
{
    StartWith({Placed(0, 100001, 10, 10)});
    CInstance* instance = Instance_FindById(100001);
    auto* other = new CPhysicsWorld(kScale, 60);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // The body's user data is the only link from this second world back to the instance.
    // Destroying the world has to clear the instance's pointer through it, or the pointer would
    // outlive the body.
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    auto* object = new CPhysicsObject;
    object->body = Physics_CreateBody(other->world, def);
    instance->physicsObject = object;
    delete other;
    EXPECT_EQ(instance->physicsObject, nullptr);
}

}  // namespace
}  // namespace physicstest
