// Deactivating and reactivating by region, object and all at once; the
// instance counts and nearest instances that read the same lists.
#include "Files/Object/Instance_Commands.h"
#include "tests/support/CollisionTestSupport.h"

namespace {

// Object 1 has object 0 as its parent here, so a command given object 0 must reach the instances
// of both.
class Activation : public InstancesTest {
protected:
    // Object 0 is the parent of object 1; instances without sprites are points.
    void StartFamily(std::vector<lxdata::RoomInstanceDesc> placed)
    {
        Start({ObjectNamed("parent"), ObjectNamed("child", {}, 0)}, {RoomWith(std::move(placed))});
    }
};

TEST_F(Activation, ARegionThatTouchesABoxCountsAsTouchingIt)
{
    // The first instance is a point exactly on the corner of the region used below, the second
    // lies well outside it.
    Start({ObjectNamed("thing")}, {RoomWith({Placed(0, 100001, 10, 10), Placed(0, 100002, 30, 30)})});
    // The fifth argument chooses the side: 0 deactivates what lies outside the region, 1 what lies
    // inside. The point at (10, 10) has to count as inside in both calls.
    Call("instance_deactivate_region", {Real(0), Real(0), Real(10), Real(10), Real(0), Real(0)});
    EXPECT_FALSE(IsDeactivated(100001)) << "inside false leaves a touching instance";
    EXPECT_TRUE(IsDeactivated(100002));
    // Brings 100002 back, so the second call starts with both instances active.
    Call("instance_activate_all");
    Call("instance_deactivate_region", {Real(0), Real(0), Real(10), Real(10), Real(1), Real(0)});
    EXPECT_TRUE(IsDeactivated(100001)) << "inside true takes a touching instance";
    EXPECT_FALSE(IsDeactivated(100002));
}

TEST_F(Activation, AnInstanceWithoutSpriteIsReactivatedByItsPosition)
{
    Start({ObjectNamed("thing")}, {RoomWith({Placed(0, 100001, 50, 50)})});
    Instance_FindById(100001)->Deactivate();
    UpdateActiveLists();
    Call("instance_activate_region", {Real(0), Real(0), Real(40), Real(40), Real(1)});
    EXPECT_TRUE(IsDeactivated(100001));
    // The last two numbers of the region are a width and a height: 40 + 20 reaches 60 and so takes
    // in the point at (50, 50). Read as a second corner they would miss it.
    Call("instance_activate_region", {Real(40), Real(40), Real(20), Real(20), Real(1)});
    EXPECT_FALSE(IsDeactivated(100001));
}

TEST_F(Activation, DeactivatingAllButSelfAndReactivatingChildrenByTheParent)
{
    StartFamily({Placed(0, 100001, 0, 0), Placed(1, 100002, 5, 5), Placed(1, 100003, 9, 9)});
    CInstance* self = Instance_FindById(100001);
    // The argument 1 spares the calling instance, which is why the call needs a self.
    CallOn(self, nullptr, "instance_deactivate_all", {Real(1)});
    EXPECT_FALSE(IsDeactivated(100001));
    EXPECT_TRUE(IsDeactivated(100002));
    EXPECT_TRUE(IsDeactivated(100003));
    UpdateActiveLists();
    CallOn(self, nullptr, "instance_activate_object", {Real(0)});
    EXPECT_FALSE(IsDeactivated(100002)) << "instances of a child object are the parent's too";
    EXPECT_FALSE(IsDeactivated(100003));
    // An instance id instead of an object index takes that one instance only, so its sibling
    // 100003 stays active.
    CallOn(self, nullptr, "instance_deactivate_object", {Real(100002)});
    EXPECT_TRUE(IsDeactivated(100002));
    EXPECT_FALSE(IsDeactivated(100003));
}

TEST_F(Activation, ADestroyedInstanceIsNeverReactivated)
{
    Start({ObjectNamed("thing")}, {RoomWith({Placed(0, 100001, 50, 50)})});
    CInstance* instance = Instance_FindById(100001);
    instance->Deactivate();
    // The flag is set by hand on an instance that is already deactivated. Both the sweep over all
    // instances and the lookup by id have to pass over it.
    instance->instanceFlags |= INSTANCE_FLAG_DELETED;
    Call("instance_activate_all");
    Call("instance_activate_object", {Real(100001)});
    EXPECT_TRUE(IsDeactivated(100001));
}

TEST_F(Activation, TheNearestOfEqualsIsTheFirstAndCountsSeeThisFramesChanges)
{
    StartFamily({Placed(0, 100001, 0, 0), Placed(0, 100002, 10, 0), Placed(1, 100003, 100, 0)});
    const std::vector<int32_t> order = ObjectIds(0);
    ASSERT_EQ(order.size(), 3u);
    // 100001 and 100002 are both 5 away from x = 5, so the list order decides. The expected id is
    // read from that order, skipping 100003, which is 95 away and cannot win even if it comes
    // first.
    EXPECT_EQ(Command_InstanceNearest(5, 0, 0)->id, order[0] == 100003 ? order[1] : order[0]);
    EXPECT_EQ(Command_InstanceFurthest(5, 0, 0)->id, 100003);
    EXPECT_EQ(Command_InstanceNearest(5, 0, 100001), nullptr) << "an id finds nothing";
    EXPECT_EQ(Command_InstanceNumber(1), 1);
    // The count for object 1 must rise from 1 to 2 at once, without an update of the lists in
    // between.
    Instance_FindById(100001)->ChangeObject(1);
    EXPECT_EQ(Command_InstanceNumber(1), 2) << "changed into the object earlier in the frame";
    // -3 stands for all instances, an instance id counts as one, and a number that is neither an
    // object nor an instance gives 0.
    EXPECT_EQ(Command_InstanceNumber(-3), 3);
    EXPECT_EQ(Command_InstanceNumber(100002), 1);
    EXPECT_EQ(Command_InstanceNumber(77), 0);
}

}  // namespace
