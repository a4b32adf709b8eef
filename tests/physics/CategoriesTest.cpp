// Collision categories: objects with collision events own slots whose masks
// name the slots of their partners; children whose pairs all come with
// their parent share its slot.
#include <string>

#include "tests/physics/PhysicsTestSupport.h"

namespace physicstest {
namespace {

// Checks how AssignCollisionCategory hands out collision slots and what masks they end up with.
// Each test starts a world from a list of object descriptions and one room with nothing placed in
// it, then asks for slots by object index and reads the world's categories array. Slots are given
// in the order of asking, so the order of the calls is part of each expectation. A slot's number
// is also its bit: slot 2 has category 0x4.
class Categories : public PhysicsTest {
protected:
    void StartObjects(std::vector<std::optional<lxdata::ObjectDesc>> objects)
    {
        Start(std::move(objects), {PhysicsRoom({})});
    }

    uint32_t Mask(int32_t slot) const { return World()->categories[slot].maskBits; }
};

TEST_F(Categories, PartnersGetMutualMasksAndALaterPartnerWidensAnEarlierMask)
{
    // a collides with b; c collides with a.
    StartObjects({ObjectNamed("a", {On(EVENT_COLLISION, 1, nullptr)}), ObjectNamed("b"),
                  ObjectNamed("c", {On(EVENT_COLLISION, 0, nullptr)})});
    EXPECT_EQ(World()->AssignCollisionCategory(0), 0);
    EXPECT_EQ(Mask(0), 0u) << "no partner owns a slot yet";
    EXPECT_EQ(World()->AssignCollisionCategory(1), 1);
    // Slot 1 is new, yet the mask of slot 0 changes too: assigning b adds bit 1 to a's mask as
    // well as bit 0 to its own. The event is declared on a alone, so one side is enough for a
    // pair.
    EXPECT_EQ(Mask(0), 0x2u);
    EXPECT_EQ(Mask(1), 0x1u);
    EXPECT_EQ(World()->AssignCollisionCategory(2), 2);
    EXPECT_EQ(Mask(2), 0x1u);
    EXPECT_EQ(Mask(0), 0x6u) << "c's slot joins a's mask";
    EXPECT_EQ(World()->AssignCollisionCategory(0), 0) << "an owner keeps its slot";
    uint32_t category = 0, mask = 0;
    World()->GetCategoryBits(2, &category, &mask);
    EXPECT_EQ(category, 0x4u);
    EXPECT_EQ(mask, 0x1u);
}

TEST_F(Categories, AChildWhosePairsAllComeWithItsParentSharesTheParentsSlot)
{
    // x collides with the parent, and so with its children; the second
    // child also collides with y, a pair its parent does not have.
    StartObjects({ObjectNamed("x", {On(EVENT_COLLISION, 1, nullptr)}), ObjectNamed("parent"),
                  ObjectNamed("child", {}, 1), ObjectNamed("own", {On(EVENT_COLLISION, 4, nullptr)}, 1),
                  ObjectNamed("y")});
    // The child asks before its parent has a slot. The slot is still recorded under object 1, the
    // parent, which then gets the same one when it asks.
    const int32_t child = World()->AssignCollisionCategory(2);
    EXPECT_EQ(World()->categories[child].owner, 1);
    EXPECT_EQ(World()->AssignCollisionCategory(1), child);
    const int32_t own = World()->AssignCollisionCategory(3);
    EXPECT_NE(own, child);
    EXPECT_EQ(World()->categories[own].owner, 3);
}

TEST_F(Categories, WithoutACollisionEventThereIsNoSlot)
{
    StartObjects({ObjectNamed("a", {On(EVENT_COLLISION, 1, nullptr)}), ObjectNamed("b"), ObjectNamed("alone")});
    EXPECT_EQ(World()->AssignCollisionCategory(2), -1);
    EXPECT_EQ(World()->categories[0].owner, -1);
    // Both start at 1 so that the zeros below prove that slot -1 writes the outputs rather than
    // leaving them alone.
    uint32_t category = 1, mask = 1;
    World()->GetCategoryBits(-1, &category, &mask);
    EXPECT_EQ(category, 0u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(Categories, TheThirtyThirdOwnerIsRefusedWithAMessage)
{
    std::vector<std::optional<lxdata::ObjectDesc>> objects;
    // All names are built before the first c_str() is taken, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<std::string> names;
    for (int32_t i = 0; i <= PHYSICS_CATEGORIES; ++i)
        names.push_back("obj" + std::to_string(i));
    for (int32_t i = 0; i <= PHYSICS_CATEGORIES; ++i)
        objects.push_back(ObjectNamed(names[size_t(i)].c_str(), {On(EVENT_COLLISION, i, nullptr)}));
    StartObjects(std::move(objects));
    for (int32_t i = 0; i < PHYSICS_CATEGORIES; ++i) {
        // An assertion, since the mask is read at index i and means nothing if the slot differs.
        // Each object names itself as partner, so slot 5 has just bit 5, 0x20.
        ASSERT_EQ(World()->AssignCollisionCategory(i), i);
        EXPECT_EQ(Mask(i), 1u << i) << "a pair with itself";
    }
    errors.Clear();
    EXPECT_EQ(World()->AssignCollisionCategory(PHYSICS_CATEGORIES), -1);
    EXPECT_EQ(errors.Last(),
              "Unable to assign a collision category for object obj32.\nConsider using parenting to "
              "reduce collision overheads where possible.");
}

}  // namespace
}  // namespace physicstest
