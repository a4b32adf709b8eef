// The object builtins through the builtin table on writer-made games: the
// getters of unknown objects, ancestry, parents changed and refused, objects
// added, events cleared, and objects deleted while their instances live on.
#include <cmath>

#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Object/Instance_Activation.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Step.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// The event type that, with subtype 0, the tests pass to Log, FindEvent, the Event_List calls and
// the event builtins, so that they speak of the same event.
constexpr int32_t kStep = 3;
constexpr const char* kCycle = "Creating a cycle in the parent relation.";
constexpr const char* kMissingParent = "Setting a non-existing parent.";
constexpr const char* kMissingObject = "Trying to delete non-existing object.";

class ObjectBuiltins : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        // Made when absent and not deleted here, so later tests in the same process go on using
        // it.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        // One name stands for its whole group: if "string" is in the table, the math functions
        // were already added, and object_exists does the same for the resource functions. A
        // changed name here would have to be one that the group registers.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("object_exists", &id))
            InitResourceFunctions();
    }

    // a (0) with a step event, b (1) under a, c (2) under b, d (3) alone; one
    // instance of each.
    void StartFamily()
    {
        // Only a has an event of its own. b and c have it through the chain of parents, and d has
        // none until a test gives it a parent.
        StartGame(HeaderOfSize(16, 16),
                  {ObjectNamed("a", {Log(kStep, 0, "a")}), ObjectNamed("b", {}, 0), ObjectNamed("c", {}, 1),
                   ObjectNamed("d")},
                  {RoomWith({Placed(0, 100001), Placed(1, 100002), Placed(2, 100003), Placed(3, 100004)})});
    }

    // Gives the object that defines the step event, which for an inherited one is not the object
    // asked about: StepOwner(2) is 0, through c, b and a. The result is -1 without such an event.
    // The object itself must exist, as the pointer is used unchecked.
    static int32_t StepOwner(int32_t object)
    {
        const CEvent* event = Object_Find(object)->FindEvent(kStep, 0);
        return event ? event->owner : -1;
    }
};

// Tells whether the event system's own list for the step event holds the object. The list has
// inheriting objects too, so it has to follow each change of parent.
bool Listed(int32_t object)
{
    const int32_t* objects = Event_ListObjects(kStep, 0);
    for (int32_t i = 0; i < Event_ListCount(kStep, 0); ++i)
        if (objects[i] == object)
            return true;
    return false;
}

TEST_F(ObjectBuiltins, CallsInTurnGiveTheirResultsAndMessages)
{
    StartFamily();
    struct Case {
        const char* name;
        std::vector<Val> args;
        double result;  // NaN: no result
        const char* message;
    };
    const double none = std::nan("");
    // The order of the rows matters, as they share one game and the getters read what earlier
    // setters stored. Making 0 its own parent does nothing and gives no message. Parent 2 for
    // object 0 is refused, since 2 leads to 1 and 1 back to 0, and the next row checks that the
    // parent is still -1. On the unknown object 99 the index getters give -1, the flag getters
    // give 0, and object_set_parent is silent.
    const Case cases[] = {
        {"object_exists", {Real(3)}, 1, nullptr},
        {"object_exists", {Real(99)}, 0, nullptr},
        {"object_get_sprite", {Real(99)}, -1, nullptr},
        {"object_get_mask", {Real(99)}, -1, nullptr},
        {"object_get_parent", {Real(99)}, -1, nullptr},
        {"object_get_solid", {Real(99)}, 0, nullptr},
        {"object_get_visible", {Real(99)}, 0, nullptr},
        {"object_get_persistent", {Real(99)}, 0, nullptr},
        {"object_get_physics", {Real(99)}, 0, nullptr},
        {"object_get_visible", {Real(3)}, 1, nullptr},
        {"object_is_ancestor", {Real(0), Real(0)}, 0, nullptr},
        {"object_is_ancestor", {Real(2), Real(0)}, 1, nullptr},
        {"object_is_ancestor", {Real(0), Real(2)}, 0, nullptr},
        {"object_is_ancestor", {Real(99), Real(0)}, 0, nullptr},
        {"object_set_parent", {Real(0), Real(0)}, none, nullptr},
        {"object_get_parent", {Real(0)}, -1, nullptr},
        {"object_set_parent", {Real(0), Real(2)}, none, kCycle},
        {"object_get_parent", {Real(0)}, -1, nullptr},
        {"object_set_parent", {Real(3), Real(77)}, none, kMissingParent},
        {"object_set_parent", {Real(99), Real(0)}, none, nullptr},
        {"object_set_solid", {Real(3), Bool(true)}, none, nullptr},
        {"object_get_solid", {Real(3)}, 1, nullptr},
        {"object_set_visible", {Real(3), Bool(false)}, none, nullptr},
        {"object_get_visible", {Real(3)}, 0, nullptr},
        {"object_set_persistent", {Real(3), Bool(true)}, none, nullptr},
        {"object_get_persistent", {Real(3)}, 1, nullptr},
        {"object_set_sprite", {Real(3), Real(12)}, none, nullptr},
        {"object_get_sprite", {Real(3)}, 12, nullptr},
        {"object_set_mask", {Real(3), Real(7)}, none, nullptr},
        {"object_get_mask", {Real(3)}, 7, nullptr},
        {"object_delete", {Real(99)}, 0, kMissingObject},
        {"object_event_add", {Real(0), Real(kStep), Real(0), Str("x")}, none, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a message counts against the call that raised it.
        errors.Clear();
        const Val result = Call(c.name, c.args);
        // NaN compares unequal to everything, itself included, so the marker for "no result" needs
        // isnan and not ==.
        if (std::isnan(c.result))
            EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << c.name;
        else
            EXPECT_EQ(Number(result), c.result) << c.name << " " << Number(c.args[0]);
        const std::vector<std::string> expected = c.message ? std::vector<std::string>{c.message}
                                                            : std::vector<std::string>{};
        EXPECT_EQ(errors.Messages(), expected) << c.name;
    }
    // The notice goes to the debug console and not to the errors, which is why the row for
    // object_event_add expects no message.
    EXPECT_NE(consoles.debug.Text().find("object_event_add :: deprecated function\n"), std::string::npos);
}

TEST_F(ObjectBuiltins, AddedObjectsTakeConsecutiveIndicesNamedAfterThem)
{
    StartFamily();
    // The first index is taken as it comes and not fixed in the test. The second must be one
    // higher, and each name ends in its object's own index.
    const auto first = int32_t(Number(Call("object_add")));
    const auto second = int32_t(Number(Call("object_add")));
    EXPECT_EQ(second, first + 1);
    for (int32_t index : {first, second})
        EXPECT_EQ(Text(Call("object_get_name", {Real(index)})), "__VXInternalObject__" + std::to_string(index));
    EXPECT_EQ(Text(Call("object_get_name", {Real(99)})), "<undefined>");
}

TEST_F(ObjectBuiltins, ARefusedParentKeepsTheOldOneAndItsInheritedEvents)
{
    StartFamily();
    // Object 77 does not exist. The refusal must leave the parent, the inherited event and the
    // place in the event list as they were.
    Call("object_set_parent", {Real(2), Real(77)});
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{kMissingParent});
    EXPECT_EQ(Number(Call("object_get_parent", {Real(2)})), 1);
    EXPECT_EQ(StepOwner(2), 0);
    EXPECT_TRUE(Listed(2));

    // A negative index removes the parent and is stored as -1, whatever its value. c then loses
    // the step event that it had through b, leaves the event list and b's children, and its
    // instance 100003 drops out of the list of object 0.
    Call("object_set_parent", {Real(2), Real(-5)});
    EXPECT_EQ(Number(Call("object_get_parent", {Real(2)})), -1);
    EXPECT_EQ(StepOwner(2), -1);
    EXPECT_FALSE(Listed(2));
    EXPECT_EQ(Object_Find(1)->children.Find(2), nullptr);
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001, 100002}));
}

// The new parent's events run for the object from the next step, and the
// parent's instance lists hold the object's instances.
TEST_F(ObjectBuiltins, ANewParentsEventsRunAndItsListsHoldTheInstances)
{
    StartFamily();
    Call("object_set_parent", {Real(3), Real(1)});
    EXPECT_TRUE(errors.Messages().empty());
    // The owner is 0 and not 1: the new parent b has the event from a, and the owner stays the
    // object that defined it.
    EXPECT_EQ(StepOwner(3), 0);
    EXPECT_NE(Object_Find(1)->children.Find(3), nullptr);
    // 100004 joins the lists of the parent and of the grandparent straight away, with no step in
    // between.
    EXPECT_EQ(ObjectIds(0), (std::vector<int32_t>{100001, 100002, 100003, 100004}));
    EXPECT_EQ(ObjectIds(1), (std::vector<int32_t>{100002, 100003, 100004}));

    // Whatever was logged before this point is dropped, so the check sees the events of this one
    // step.
    g_TestEvents.log.clear();
    Run_Step();
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"a:100001", "a:100002", "a:100003", "a:100004"}));
}

TEST_F(ObjectBuiltins, AClearedEventStaysInPlaceAndRuns)
{
    StartFamily();
    Call("object_event_clear", {Real(0), Real(kStep), Real(0)});
    // Object 1 has the event by inheritance alone, and 99 does not exist. Neither call may remove
    // or replace the event that a defines.
    Call("object_event_clear", {Real(1), Real(kStep), Real(0)});
    Call("object_event_clear", {Real(99), Real(kStep), Real(0)});
    EXPECT_EQ(StepOwner(0), 0);
    EXPECT_EQ(StepOwner(1), 0);
    g_TestEvents.log.clear();
    Run_Step();
    // One entry each for the instances of a, b and c; d has no step event.
    EXPECT_EQ(g_TestEvents.log.size(), 3u);
}

// The deleted object's instances, active and deactivated, stay and keep
// their object_index; the child object runs its own events; steps and draws
// read no freed record (the sanitizer build checks).
TEST_F(ObjectBuiltins, DeletingAnObjectKeepsItsInstancesAndItsChildRunning)
{
    // The test draws the room between its steps, so without a device it is skipped and not failed.
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // top has no events and no instances. middle and child define a step event each, so child has
    // something to run after middle is gone.
    StartGame(HeaderOfSize(16, 16),
              {ObjectNamed("top"), ObjectNamed("middle", {Log(kStep, 0, "middle")}, 0),
               ObjectNamed("child", {Log(kStep, 0, "child")}, 1)},
              {RoomWith({Placed(1, 100001), Placed(1, 100002), Placed(2, 100003)})});
    // One instance of middle is deactivated before the deletion, so both the active and the
    // inactive list hold an instance of the deleted object.
    Instance_DeactivateObject(nullptr, nullptr, 100002);

    EXPECT_EQ(Number(Call("object_delete", {Real(1)})), 1);
    EXPECT_TRUE(errors.Messages().empty());

    EXPECT_FALSE(Object_Exists(1));
    for (int32_t id : {100001, 100002}) {
        const CInstance* instance = Instance_FindById(id);
        ASSERT_NE(instance, nullptr) << id;
        // The pointer is cleared while the index stays. Code that handles instances must therefore
        // allow for a null object even when objectIndex is a valid number.
        EXPECT_EQ(instance->object, nullptr);
        EXPECT_EQ(instance->objectIndex, 1);
    }
    // The child is left without a parent and is not handed on to top, so its instance also leaves
    // the list of object 0, which had it through middle.
    EXPECT_EQ(Object_Find(2)->parent, nullptr);
    EXPECT_EQ(ObjectIds(0), std::vector<int32_t>{});
    EXPECT_EQ(ObjectIds(2), std::vector<int32_t>{100003});

    g_TestEvents.log.clear();
    Run_Step();
    DrawRoom();
    // 100002 comes back only now, so the second step and draw also pass over an instance that was
    // inactive when its object was deleted.
    Instance_ActivateAll();
    Run_Step();
    DrawRoom();
    // One entry for each of the two steps, both from the child. The instances of middle run
    // nothing, though all three instances are active at the end.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"child:100003", "child:100003"}));
    EXPECT_EQ(ActiveIds().size(), 3u);
}

}  // namespace
