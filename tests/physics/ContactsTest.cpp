// Contact records and collision events: what the library reports during the
// sub-steps of one update is merged by fixture pair and dispatched at its
// end, last reported first, both ways.
#include <algorithm>
#include <memory>
#include <string>

#include "Files/Object/Instance_Commands.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Drives the contact stack and the dispatch of collision events, and checks which handlers run, in
// what order and with what contact data. Two tests let the library find the contacts through
// PhysicsWorldUpdate. The others push hand-made TestContact reports onto the world's contactStack
// and, where events matter, call DispatchOnly, which pops the records and runs the handlers.
// Handlers append "self>other" lines to g_TestEvents.log or query the world while currentContact
// is set. Instances must exist and have their fixtures attached before a report can name them.
class Contacts : public PhysicsTest {
protected:
    // Objects a (0), b (1) and c (2); a collides with b and c and they with a.
    void StartThree(EventHandler a, EventHandler other, lxdata::RoomDesc room)
    {
        // The second argument of On is the partner's object index, so a needs one handler for b
        // and one for c, while b and c each answer to index 0.
        Start({ObjectNamed("a", {On(EVENT_COLLISION, 1, a), On(EVENT_COLLISION, 2, a)}),
               ObjectNamed("b", {On(EVENT_COLLISION, 0, other)}), ObjectNamed("c", {On(EVENT_COLLISION, 0, other)})},
              {std::move(room)});
    }

    // Instances 100001 (a), 100002 (b) and 100003 (c), each with a box.
    void StartWithBoxes(EventHandler a, EventHandler other)
    {
        StartThree(std::move(a), std::move(other),
                   PhysicsRoom({Placed(0, 100001, 0, 0), Placed(1, 100002, 100, 0), Placed(2, 100003, 200, 0)}));
        for (int32_t id : {100001, 100002, 100003})
            Attach(Instance_FindById(id), b2_dynamicBody, box);
    }

    // The ids are read inside the handler, so a test that destroys the other instance first also
    // shows that the instance can still be read at that point.
    static EventHandler LogPair()
    {
        return [](CInstance* self, VXObjectBase* other) {
            g_TestEvents.log.push_back(std::to_string(self->id) + ">" + std::to_string(Instance_FromObject(other)->id));
        };
    }

    // A box fixture on each of that many static bodies of the world.
    std::vector<b2Fixture*> BoxFixtures(int count)
    {
        // A b2BodyDef is static by default, and Box2D makes no contacts between static bodies. All
        // of them can therefore lie on the same spot, and the only records are those a test pushes
        // itself.
        std::vector<b2Fixture*> fixtures;
        b2BodyDef def;
        for (int i = 0; i < count; ++i)
            fixtures.push_back(Physics_CreateBody(World()->world, def)->CreateFixture(&box, 0.0f));
        return fixtures;
    }

    b2PolygonShape box = Box(0.5f, 0.5f);
};

TEST_F(Contacts, APairRestingThroughTwoSubStepsIsOneRecordOfTwoManifoldsWithOneEventEachWay)
{
    std::vector<int32_t> manifolds;
    std::vector<int32_t> points;
    // Runs for both directions of the pair and reads the contact from inside the event, because
    // currentContact is null again once the dispatch is over.
    auto record = [&](CInstance* self, VXObjectBase* other) {
        manifolds.push_back(World()->currentContact->manifoldCount);
        points.push_back(CPhysicsWorld_GetCollisionPointCount(World(), self));
        LogPair()(self, other);
    };
    lxdata::RoomDesc room = PhysicsRoom({Placed(0, 100001, 100, 100), Placed(1, 100002, 100, 110)});
    room.gravityY = 10.0f;
    StartThree(record, record, room);
    b2PolygonShape ground = Box(5.0f, 0.5f);
    Attach(Instance_FindById(100001), b2_dynamicBody, box);
    Attach(Instance_FindById(100002), b2_staticBody, ground);
    // 120 physics steps a second at 60 updates a second make 120 / 60 = 2 sub-steps in the one
    // update below. Each sub-step reports the resting box once with two points, hence 2 manifolds
    // and 4 points in a single record.
    World()->updateSpeed = 120;
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"100001>100002", "100002>100001"}));
    EXPECT_EQ(manifolds, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(points, (std::vector<int32_t>{4, 4})) << "the points of both manifolds";
    // The dispatch leaves nothing behind: a record that stayed on the stack would have its events
    // run again after the next update.
    EXPECT_EQ(World()->contactStack.count, 0);
    EXPECT_EQ(World()->currentContact, nullptr);
}

TEST_F(Contacts, ASensorReportsOnceWhenTheOverlapBegins)
{
    StartThree(LogPair(), LogPair(), PhysicsRoom({Placed(0, 100001, 100, 100), Placed(1, 100002, 105, 100)}));
    b2CircleShape circle = Circle(1.0f);
    Attach(Instance_FindById(100001), b2_dynamicBody, circle, 1.0f, true);
    Attach(Instance_FindById(100002), b2_dynamicBody, box);
    PhysicsWorldUpdate(World(), 60, false);
    std::vector<std::string> log = g_TestEvents.log;
    // Which of the two is fixture A, and so has its event first, is up to the library. Sorting
    // removes that order from the comparison.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"100001>100002", "100002>100001"})) << "the library picks fixture A";
    PhysicsWorldUpdate(World(), 60, false);
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_EQ(g_TestEvents.log.size(), 2u) << "still overlapping, but reported only as it began";
}

TEST_F(Contacts, TheLastPairReportedHasItsEventsFirst)
{
    StartWithBoxes(LogPair(), LogPair());
    TestContact ab(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100002)));
    TestContact ac(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100003)));
    // The stack is popped from its end, so the pair a and c pushed last is dispatched first.
    // Within a record the instance of fixture A has its event before that of fixture B.
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    PhysicsContactStack_Push(&World()->contactStack, &ac);
    DispatchOnly();
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"100001>100003", "100003>100001", "100001>100002", "100002>100001"}));
}

TEST_F(Contacts, DestroyingTheOtherInstanceInTheFirstEventStillRunsItsEvent)
{
    StartWithBoxes(
        [](CInstance* self, VXObjectBase* other) {
            // Destroying only marks the instance here: it can still be found by its id after the
            // dispatch, with the deleted flag set. The check for marked instances comes before the
            // first event of a pair, so b's own event still follows.
            Command_DestroyInstance(other);
            LogPair()(self, other);
        },
        LogPair());
    TestContact ab(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100002)));
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    DispatchOnly();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"100001>100002", "100002>100001"}));
    EXPECT_TRUE(Instance_FindById(100002)->instanceFlags & INSTANCE_FLAG_DELETED);
}

TEST_F(Contacts, AnInstanceMarkedDeletedOrDeferredBeforeTheDispatchGetsNoEvents)
{
    StartWithBoxes(LogPair(), LogPair());
    // Unlike the test above, the marks are set before the dispatch begins. One marked partner
    // silences the whole pair: a is unmarked and has handlers for both, but gets no event either.
    Instance_FindById(100002)->instanceFlags |= INSTANCE_FLAG_DELETED;
    Instance_FindById(100003)->instanceFlags |= INSTANCE_FLAG_DESTROY_DEFERRED;
    TestContact ab(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100002)));
    TestContact ac(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100003)));
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    PhysicsContactStack_Push(&World()->contactStack, &ac);
    DispatchOnly();
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(Contacts, ReportsOfOnePairInEitherOrderMergeIntoTheFirstRecord)
{
    StartWithBoxes(LogPair(), LogPair());
    // With half heights of 0.5 and centres 0.9 apart the boxes overlap by 0.1, which matches the
    // faces and points given to the two reports below.
    Instance_FindById(100002)->physicsObject->body->SetTransform(b2Vec2(0.0f, 0.9f), 0.0f);
    b2Fixture* a = FixtureOf(Instance_FindById(100001));
    b2Fixture* b = FixtureOf(Instance_FindById(100002));
    TestContact ab(a, b);
    ab.Face(b2Vec2(0.0f, 1.0f), b2Vec2(0.0f, 0.5f), {b2Vec2(-0.5f, -0.5f)});
    TestContact ba(b, a);
    ba.Face(b2Vec2(0.0f, -1.0f), b2Vec2(0.0f, -0.5f), {b2Vec2(0.5f, 0.5f)});
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    PhysicsContactStack_Push(&World()->contactStack, &ba);
    // An assertion, because the checks below read record 0 and its second manifold, which mean
    // nothing if the reports were not merged.
    ASSERT_EQ(World()->contactStack.count, 1);
    const PhysicsContact& record = World()->contactStack.records[0];
    EXPECT_EQ(record.manifoldCount, 2);
    EXPECT_EQ(record.fixtureA, a);
    EXPECT_EQ(record.fixtureB, b);
    // The record keeps the fixture order of its first report, but the second manifold is stored as
    // it was reported, with its normal not turned round. Code that reads normals cannot assume
    // that they all point from the record's fixtureA to its fixtureB.
    const b2WorldManifold second = ba.World();
    EXPECT_FLOAT_EQ(record.worldManifolds[1].normalY, second.normal.y);
    EXPECT_LT(record.worldManifolds[1].normalY, 0.0f) << "the second report's normal points from B to A";
    EXPECT_FLOAT_EQ(record.worldManifolds[1].point0X, second.points[0].x);
    EXPECT_FLOAT_EQ(record.worldManifolds[1].point0Y, second.points[0].y);
}

TEST_F(Contacts, TheEleventhPairGrowsTheStackByTenAndKeepsTheRecords)
{
    StartWithBoxes(LogPair(), LogPair());
    // Twelve fixtures give eleven different pairs, each of the first fixture with one of the
    // others, so no two reports merge.
    const std::vector<b2Fixture*> fixtures = BoxFixtures(12);
    std::vector<std::unique_ptr<TestContact>> contacts;
    for (int i = 1; i <= 11; ++i) {
        contacts.push_back(std::make_unique<TestContact>(fixtures[0], fixtures[size_t(i)]));
        PhysicsContactStack_Push(&World()->contactStack, contacts.back().get());
        EXPECT_EQ(World()->contactStack.capacity, i <= 10 ? 10 : 20) << i;
    }
    EXPECT_EQ(World()->contactStack.count, 11);
    // The first and the last record from before the growth, to show that the whole old array was
    // carried over.
    EXPECT_EQ(World()->contactStack.records[0].fixtureB, fixtures[1]);
    EXPECT_EQ(World()->contactStack.records[9].fixtureB, fixtures[10]);
    DispatchOnly();
    EXPECT_EQ(World()->contactStack.count, 0);
    EXPECT_EQ(World()->contactStack.capacity, 20) << "the stack never shrinks";
}

TEST_F(Contacts, EveryPairFindsItsOwnRecordAmongManyAndAForgottenOneNoLonger)
{
    StartWithBoxes(LogPair(), LogPair());
    const std::vector<b2Fixture*> fixtures = BoxFixtures(40);
    std::vector<std::unique_ptr<TestContact>> contacts;
    auto push = [&](b2Fixture* a, b2Fixture* b) {
        contacts.push_back(std::make_unique<TestContact>(a, b));
        PhysicsContactStack_Push(&World()->contactStack, contacts.back().get());
    };
    for (size_t i = 1; i < fixtures.size(); ++i)
        push(fixtures[0], fixtures[i]);
    // The same pairs again, in reverse sequence and with the fixtures swapped, so a match can come
    // neither from the position of a record nor from the order of its fixtures. The loop ends at
    // 1, which also keeps the unsigned index from wrapping below zero.
    for (size_t i = fixtures.size() - 1; i >= 1; --i)
        push(fixtures[i], fixtures[0]);
    const PhysicsContactStack& stack = World()->contactStack;
    ASSERT_EQ(stack.count, 39);
    for (int32_t i = 0; i < stack.count; ++i) {
        EXPECT_EQ(stack.records[i].fixtureB, fixtures[size_t(i) + 1]) << "records keep their first report's order";
        EXPECT_EQ(stack.records[i].manifoldCount, 2) << i;
    }
    // Record 4 held this pair. Forgetting clears the fixture in that record but leaves the record
    // on the stack, so the next push finds no match and appends record 39 with a single manifold.
    PhysicsContactStack_ForgetFixture(&World()->contactStack, fixtures[5]);
    push(fixtures[0], fixtures[5]);
    EXPECT_EQ(stack.count, 40) << "a new record: the old one no longer names the fixture";
    EXPECT_EQ(stack.records[39].manifoldCount, 1);
    DispatchOnly();
}

// Forgetting a fixture finds its records through an index of their
// fixtures, among pairs of many fixtures, records that outgrow the index,
// fixtures forgotten while records are popped, and the same address forgotten
// again: the records that name it, and only they, lose it.
TEST_F(Contacts, AForgottenFixtureLeavesExactlyTheRecordsThatNamedIt)
{
    StartWithBoxes(LogPair(), LogPair());
    const std::vector<b2Fixture*> fixtures = BoxFixtures(30);
    std::vector<std::unique_ptr<TestContact>> contacts;
    // A plain copy of what each record should name, kept by index beside the stack and updated by
    // brute force, to compare with the indexed lookup.
    std::vector<std::pair<b2Fixture*, b2Fixture*>> model;
    for (size_t i = 0; i < fixtures.size(); ++i) {
        // The three partners always differ from each other and lie above i, so no pair occurs
        // twice or reversed and none is merged. For i = 1 they are 2, 4 and 9. With 30 fixtures
        // this gives 29 + 27 + 4 = 60 records, one for each entry of the model.
        for (size_t j : {i + 1, i + 3, i * 7 + 2}) {
            if (j >= fixtures.size())
                continue;
            contacts.push_back(std::make_unique<TestContact>(fixtures[i], fixtures[j]));
            PhysicsContactStack_Push(&World()->contactStack, contacts.back().get());
            model.emplace_back(fixtures[i], fixtures[j]);
        }
    }
    PhysicsContactStack& stack = World()->contactStack;
    ASSERT_EQ(stack.count, int32_t(model.size()));
    auto forget = [&](b2Fixture* fixture) {
        PhysicsContactStack_ForgetFixture(&stack, fixture);
        // Goes through the whole model, popped records included. That does no harm, because
        // expectModel compares only the first stack.count entries.
        for (auto& [a, b] : model) {
            a = a == fixture ? nullptr : a;
            b = b == fixture ? nullptr : b;
        }
    };
    auto expectModel = [&](const char* when) {
        for (int32_t i = 0; i < stack.count; ++i) {
            EXPECT_EQ(stack.records[i].fixtureA, model[size_t(i)].first) << when << " record " << i;
            EXPECT_EQ(stack.records[i].fixtureB, model[size_t(i)].second) << when << " record " << i;
        }
    };
    // Index 3 comes twice: the second call must find nothing more to clear and leave the other
    // records alone.
    for (size_t i : {3u, 0u, 17u, 3u, 29u})
        forget(fixtures[i]);
    expectModel("all pushed");
    // Popping takes records from the end, so the entries left on the stack keep their indexes and
    // still match the model. Twenty pops leave 40 of the 60 records for the comparison below.
    for (int popped = 0; popped < 20; ++popped) {
        PhysicsContact* record = PhysicsContactStack_Pop(&stack);
        // Either side may have been cleared by an earlier call, so whichever fixture is left is
        // taken. A record with both sides cleared has nothing to forget.
        b2Fixture* named = record->fixtureA ? record->fixtureA : record->fixtureB;
        if (!named)
            continue;
        // The popped record is no longer counted on the stack but must lose the fixture too, as
        // its events may still be running when a body is destroyed.
        forget(named);
        EXPECT_EQ(record->fixtureA, nullptr) << "the contact whose events run";
        EXPECT_EQ(record->fixtureB == named, false);
    }
    expectModel("popping");
    // Pop returns null on an empty stack, which ends the loop.
    while (PhysicsContactStack_Pop(&stack)) {
    }
    model.clear();
    contacts.push_back(std::make_unique<TestContact>(fixtures[1], fixtures[2]));
    PhysicsContactStack_Push(&stack, contacts.back().get());
    model.emplace_back(fixtures[1], fixtures[2]);
    // This fixture was named by records of the emptied stack. The new record reuses their place at
    // index 0 and must not be touched through anything left over from them.
    forget(fixtures[3]);
    expectModel("after the stack was emptied");
    PhysicsContact* last = PhysicsContactStack_Pop(&stack);
    PhysicsContactStack_ForgetFixture(&stack, fixtures[2]);
    EXPECT_EQ(last->fixtureB, nullptr) << "the popped record once the indexes are cleared";
    EXPECT_EQ(last->fixtureA, fixtures[1]);
}

TEST_F(Contacts, TheNinthReportOfAPairIsDroppedWithAWarning)
{
    StartWithBoxes(LogPair(), LogPair());
    TestContact ab(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100002)));
    // Cleared first so that the text compared below is exactly one warning: eight reports fit
    // without a message and the ninth writes it once.
    consoles.debug.Clear();
    for (int i = 0; i < 9; ++i)
        PhysicsContactStack_Push(&World()->contactStack, &ab);
    EXPECT_EQ(World()->contactStack.records[0].manifoldCount, 8);
    EXPECT_EQ(consoles.debug.Text(), "WARNING: Too many manifolds in collision\n");
}

TEST_F(Contacts, ARecordWhoseFixtureWasForgottenIsSkipped)
{
    StartWithBoxes(LogPair(), LogPair());
    b2Fixture* b = FixtureOf(Instance_FindById(100002));
    TestContact ab(FixtureOf(Instance_FindById(100001)), b);
    TestContact ac(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100003)));
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    PhysicsContactStack_Push(&World()->contactStack, &ac);
    // The first record still names a, but with one fixture gone it gives no events to either side.
    // The other record, which also names a, is dispatched as usual.
    PhysicsContactStack_ForgetFixture(&World()->contactStack, b);
    DispatchOnly();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"100001>100003", "100003>100001"}));
}

TEST_F(Contacts, PointsAreNumberedAcrossTheManifoldsOfTheContact)
{
    struct Answer {
        bool found;
        float x, y, nx, ny;
    };
    std::vector<Answer> answers;
    int32_t count = -1;
    int32_t countForOther = -1;
    StartWithBoxes(
        [&](CInstance* self, VXObjectBase*) {
            count = CPhysicsWorld_GetCollisionPointCount(World(), self);
            countForOther = CPhysicsWorld_GetCollisionPointCount(World(), Instance_FindById(100003));
            // Goes one past both ends of the valid numbers 0 to 2, to show that -1 and 3 are
            // refused. The answer for point n lands at index n + 1.
            for (int32_t n = -1; n <= 3; ++n) {
                Answer answer{};
                answer.found = CPhysicsWorld_GetCollisionPoint(World(), self, n, &answer.x, &answer.y);
                const bool normal = CPhysicsWorld_GetCollisionNormal(World(), self, n, &answer.nx, &answer.ny);
                EXPECT_EQ(normal, answer.found) << n;
                answers.push_back(answer);
            }
        },
        nullptr);
    b2Fixture* a = FixtureOf(Instance_FindById(100001));
    b2Fixture* b = FixtureOf(Instance_FindById(100002));
    TestContact one(a, b);
    // One point here and two in the next report make three in the record. Point 0 comes from the
    // first manifold, points 1 and 2 from the second, each with the normal of its own manifold.
    one.Face(b2Vec2(0.0f, 1.0f), b2Vec2(0.0f, 0.5f), {b2Vec2(-0.4f, -0.5f)});
    TestContact two(a, b);
    two.Face(b2Vec2(1.0f, 0.0f), b2Vec2(0.5f, 0.0f), {b2Vec2(-0.5f, 0.2f), b2Vec2(-0.5f, -0.3f)});
    PhysicsContactStack_Push(&World()->contactStack, &one);
    PhysicsContactStack_Push(&World()->contactStack, &two);
    DispatchOnly();

    EXPECT_EQ(count, 3);
    EXPECT_EQ(countForOther, 0) << "an instance that is not part of the contact";
    ASSERT_EQ(answers.size(), 5u);
    const b2WorldManifold first = one.World();
    const b2WorldManifold second = two.World();
    // The manifolds are in the units of the physics world and the queries answer in room
    // coordinates, hence the division by kScale. Normals are directions and are not scaled.
    const Answer expected[] = {
        {false, 0, 0, 0, 0},
        {true, first.points[0].x / kScale, first.points[0].y / kScale, first.normal.x, first.normal.y},
        {true, second.points[0].x / kScale, second.points[0].y / kScale, second.normal.x, second.normal.y},
        {true, second.points[1].x / kScale, second.points[1].y / kScale, second.normal.x, second.normal.y},
        {false, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].found, expected[i].found) << "point " << int(i) - 1;
        if (!expected[i].found)
            continue;
        EXPECT_FLOAT_EQ(answers[i].x, expected[i].x) << "point " << int(i) - 1;
        EXPECT_FLOAT_EQ(answers[i].y, expected[i].y) << "point " << int(i) - 1;
        EXPECT_FLOAT_EQ(answers[i].nx, expected[i].nx) << "point " << int(i) - 1;
        EXPECT_FLOAT_EQ(answers[i].ny, expected[i].ny) << "point " << int(i) - 1;
    }

    float x = 0.0f, y = 0.0f;
    // This instance had point 0 during its event. Once the dispatch is over there is no current
    // contact, so the same queries find nothing.
    CInstance* a0 = Instance_FindById(100001);
    EXPECT_EQ(CPhysicsWorld_GetCollisionPointCount(World(), a0), 0) << "outside the dispatch";
    EXPECT_FALSE(CPhysicsWorld_GetCollisionPoint(World(), a0, 0, &x, &y));
    EXPECT_FALSE(CPhysicsWorld_GetCollisionNormal(World(), a0, 0, &x, &y));
}

TEST_F(Contacts, ABodyDestroyedByTheFirstEventLeavesTheSecondWithoutPoints)
{
    // Starts at -1 so that the 0 expected below also proves that the second event ran.
    int32_t secondCount = -1;
    StartWithBoxes(
        [&](CInstance*, VXObjectBase* other) {
            CInstance* b = Instance_FromObject(other);
            // The body goes first, while the physics object that leads to it still exists. The
            // pointer is then cleared so that nothing uses the freed object through the instance.
            CPhysicsWorld_DestroyBody(World(), b->physicsObject);
            CPhysicsObject_Free(b->physicsObject);
            b->physicsObject = nullptr;
        },
        [&](CInstance* self, VXObjectBase*) { secondCount = CPhysicsWorld_GetCollisionPointCount(World(), self); });
    TestContact ab(FixtureOf(Instance_FindById(100001)), FixtureOf(Instance_FindById(100002)));
    ab.Face(b2Vec2(0.0f, 1.0f), b2Vec2(0.0f, 0.5f), {b2Vec2(0.0f, -0.5f)});
    PhysicsContactStack_Push(&World()->contactStack, &ab);
    DispatchOnly();
    // Destroying the body also takes its fixture out of the contact being dispatched. The event of
    // b still runs, but b is no longer found as a side of the contact and so has no points.
    EXPECT_EQ(secondCount, 0);
}

}  // namespace
}  // namespace physicstest
