// The dispatcher: inherited events, event_inherited, the nesting limit, the
// pending-room rule and the per-event object lists.
#include "Files/Object/Event_Context.h"
#include "Files/Object/Event_Lists.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// An event that logs "<tag>:<event_object>".
EventHandler LogOwner(std::string tag)
{
    return [tag](CInstance*, VXObjectBase*) {
        // Read when the event runs, not when the handler is made, so the log shows which object
        // the dispatcher takes as the event's owner at that moment.
        g_TestEvents.log.push_back(tag + ":" + std::to_string(Run_CurrentResourceId));
    };
}

// The instance is a "leaf", object 3, but the event it runs belongs to object 2, so the first
// entry is "child:2". Each inherited call then starts from the current owner and goes up one
// level, to 1 and to 0. Starting from the instance's own object instead would find the child's
// event again and again.
TEST_F(InstancesTest, InheritedEventsRunWithTheAncestorAsEventObjectAndClimbOneLevel)
{
    ObjectDesc top = ObjectNamed("top", {On(EVENT_STEP, 0, [](CInstance* self, VXObjectBase* other) {
                                     LogOwner("top")(self, other);
                                     Event_Inherited(self, other);  // nothing above the top
                                 })});
    ObjectDesc middle = ObjectNamed("middle",
                                    {On(EVENT_STEP, 0,
                                        [](CInstance* self, VXObjectBase* other) {
                                            LogOwner("middle")(self, other);
                                            Event_Inherited(self, other);
                                            // Logged after the inherited call has returned: the
                                            // owner must be back at 1, not left at the 0 of the
                                            // event above.
                                            LogOwner("middle-after")(self, other);
                                        })},
                                    0);
    ObjectDesc child = ObjectNamed("child",
                                   {On(EVENT_STEP, 0,
                                       [](CInstance* self, VXObjectBase* other) {
                                           LogOwner("child")(self, other);
                                           Event_Inherited(self, other);
                                       })},
                                   1);
    ObjectDesc leaf = ObjectNamed("leaf", {}, 2);  // inherits the child's step
    Start({top, middle, child, leaf}, {RoomWith({Placed(3, 100001)})});
    // Kept to show that a dispatch puts back the value it found, whatever that was.
    const int32_t before = Run_CurrentResourceId;
    PerformEventForAll(EVENT_STEP, EVENT_STEP_NORMAL);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"child:2", "middle:1", "top:0", "middle-after:1"}));
    EXPECT_EQ(Run_CurrentResourceId, before);
    // Each dispatch that was entered must have been left again, or the limit would be reached
    // early in later events.
    EXPECT_EQ(Event_NestingDepth, 0);
}

TEST_F(InstancesTest, The33rdNestedDispatchIsRefusedAndTheChainUnwinds)
{
    // Static, so that the handler can use them without a capture.
    static int depth = 0;
    static int deepest = 0;
    // Statics keep their values when the test is repeated in one process, so they are set anew.
    depth = deepest = 0;
    ObjectDesc a = ObjectNamed("a", {On(EVENT_OTHER, EVENT_OTHER_USER0, [](CInstance* self, VXObjectBase* other) {
                                   ++depth;
                                   deepest = std::max(deepest, depth);
                                   // The event calls itself without a condition. Only the refused
                                   // dispatch ends the chain, after which every level still runs
                                   // its decrement.
                                   Event_User(self, other, 0);
                                   --depth;
                               })});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    CInstance* instance = Instance_FindById(100001);
    Event_User(instance, instance, 0);
    EXPECT_EQ(deepest, EVENT_MAX_NESTING);
    // The limit is reported once, at the refused call; the levels that unwind add no messages of
    // their own.
    EXPECT_EQ(errors.Messages(),
              std::vector<std::string>{
                  "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"});
    EXPECT_EQ(Event_NestingDepth, 0);
}

TEST_F(InstancesTest, WhileARoomChangeIsPendingOnlyPersistentInstancesGetTheirCreateAndOtherEvents)
{
    ObjectDesc plain = ObjectNamed(
        "plain",
        {Log(EVENT_STEP, 0, "step"), Log(EVENT_OTHER, EVENT_OTHER_USER0, "user"), Log(EVENT_CLEAN_UP, 0, "cleanup")});
    // Starts as a copy for the sprite and other settings; the events are then replaced, so the log
    // tells the two objects apart.
    ObjectDesc kept = plain;
    kept.name = "kept";
    kept.persistent = true;
    kept.events = {Log(EVENT_STEP, 0, "kept-step"), Log(EVENT_OTHER, EVENT_OTHER_USER0, "kept-user")};
    Start({plain, kept}, {RoomWith({Placed(0, 100001), Placed(1, 100002)})});
    // Any valid room index here makes a change pending, even that of the room already running.
    g_PendingRoom = 0;
    for (int32_t id : {100001, 100002}) {
        CInstance* instance = Instance_FindById(id);
        // Of the three events the plain instance gets only its Clean Up and the persistent one
        // only its user event. The step is held back from both.
        for (int32_t type : {EVENT_STEP, EVENT_OTHER, EVENT_CLEAN_UP})
            PerformEvent(instance, instance, instance->objectIndex, type, type == EVENT_OTHER ? EVENT_OTHER_USER0 : 0);
    }
    // A pending error stops even Clean Up: the log below holds a single "cleanup" from the two
    // dispatches.
    g_ErrorPending = true;
    CInstance* plainInstance = Instance_FindById(100001);
    PerformEvent(plainInstance, plainInstance, 0, EVENT_CLEAN_UP, 0);
    // A global, so it is put back before other tests run.
    g_ErrorPending = false;
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"cleanup:100001", "kept-user:100002"}));
}

TEST_F(InstancesTest, DispatchOnAStructIsReportedAndWithoutARoomNothingRuns)
{
    Start({ObjectNamed("a", {Log(EVENT_STEP, 0, "step")})}, {RoomWith({})});
    RValue value;
    RValue_NewStruct(&value);
    // A struct is passed where an instance is expected. The report does not stop the dispatch: the
    // step handler of object 0 still runs and logs -1 in place of an instance id.
    PerformEvent(value.obj, value.obj, 0, EVENT_STEP, 0);
    EXPECT_EQ(errors.Last(), "Attempt to dispatch event on non-instance object");
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"step:-1"}));
}

TEST_F(InstancesTest, EventListsHoldTheObjectsWithEachEventInIndexOrder)
{
    // "c" has no events of its own but object 0 as its parent, so the lists for "a" must name 0
    // and 2 and pass over 1.
    ObjectDesc a = ObjectNamed("a", {Log(EVENT_STEP, EVENT_STEP_BEGIN, "x"), Log(EVENT_ALARM, 3, "x")});
    // Subtype 77 is the last one listed for drawing. The collision event names object 0 as its
    // partner and needs no handler, since only its presence matters here.
    ObjectDesc b = ObjectNamed("b", {Log(EVENT_DRAW, 77, "x"), On(EVENT_COLLISION, 0, nullptr)});
    ObjectDesc c = ObjectNamed("c", {}, 0);
    Start({a, b, c}, {RoomWith({})});
    // Stops the test on a wrong count, as the next lines read two entries.
    ASSERT_EQ(Event_ListCount(EVENT_STEP, EVENT_STEP_BEGIN), 2);
    EXPECT_EQ(Event_ListObjects(EVENT_STEP, EVENT_STEP_BEGIN)[0], 0);
    EXPECT_EQ(Event_ListObjects(EVENT_STEP, EVENT_STEP_BEGIN)[1], 2);
    EXPECT_EQ(Event_ListCount(EVENT_ALARM, 3), 2);
    EXPECT_EQ(Event_ListCount(EVENT_DRAW, 77), 1);
    // Collisions are not kept in these lists, though "b" has such an event. A subtype far beyond
    // the limit, like 400, gives 0 as well.
    EXPECT_EQ(Event_ListCount(EVENT_COLLISION, 0), 0);
    EXPECT_EQ(Event_ListCount(EVENT_STEP, 400), 0);
    // No managed or physics object and no pairs feature flag: flags only.
    EXPECT_TRUE(Object_Find(1)->flags & OBJECT_COLLISIONS);
    // The flag is set on both sides of a collision: "a" has no collision event itself but is the
    // partner in the one of "b".
    EXPECT_TRUE(Object_Find(0)->flags & OBJECT_COLLISIONS);
    EXPECT_EQ(Event_CollisionPairCount(), 0);
    // The line in the console shows that the step for the pairs did run, so the count of 0 is its
    // result.
    EXPECT_NE(consoles.output.Text().find("CreateColPairs took"), std::string::npos);
}

// Each type lists its subtypes up to its own limit; a second build starts
// the lists afresh, with the objects a parent's events reach too.
TEST_F(InstancesTest, EventListsStopAtEachTypesSubtypeLimitAndARebuildStartsAfresh)
{
    // The highest subtype that each type still lists. Their partners in the next table are one
    // higher.
    const std::vector<std::pair<int32_t, int32_t>> listed = {
        {EVENT_CREATE, 0}, {EVENT_STEP, 16}, {EVENT_DRAW, 77}, {EVENT_KEYBOARD, 128}, {EVENT_ALARM, 12}};
    const std::vector<std::pair<int32_t, int32_t>> unlisted = {
        {EVENT_CREATE, 1}, {EVENT_STEP, 17}, {EVENT_DRAW, 78}, {EVENT_KEYBOARD, 129}, {EVENT_ALARM, 13}};
    std::vector<ObjectEventDesc> events;
    for (const auto& [type, subtype] : listed)
        events.push_back(Log(type, subtype, "x"));
    // The events beyond the limit do exist in the object, so a count of 0 comes from the limit and
    // not from a missing event.
    for (const auto& [type, subtype] : unlisted)
        events.push_back(Log(type, subtype, "x"));
    // Object 0 has no events, so the expected entries are 1 and 2 and cannot be mistaken for
    // zeroed memory.
    Start({ObjectNamed("plain"), ObjectNamed("parent", events), ObjectNamed("child", {}, 1)}, {RoomWith({})});
    // The first round reads the lists that Start built, the second those of the rebuild. If a
    // rebuild appended to the old lists, the counts would be 4 instead of 2.
    for (int build = 0; build < 2; ++build) {
        for (const auto& [type, subtype] : listed) {
            ASSERT_EQ(Event_ListCount(type, subtype), 2) << type << "," << subtype;
            EXPECT_EQ(Event_ListObjects(type, subtype)[0], 1);
            EXPECT_EQ(Event_ListObjects(type, subtype)[1], 2);
        }
        for (const auto& [type, subtype] : unlisted)
            EXPECT_EQ(Event_ListCount(type, subtype), 0) << type << "," << subtype;
        Object_CreateEventLists();
    }
}

}  // namespace
