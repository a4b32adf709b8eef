// Collision categories: each object that takes part in collision events
// owns one of the world's 32 slots (or shares an ancestor's), and its mask
// names the slots of its collision-event partners.
#include <vector>

#include "Files/Object/Event_Lists.h"
#include "Files/Object/Object.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Platform/ErrorPrint.h"

namespace {

struct CategoryPartners {
    int32_t object;
    std::vector<int32_t>* partners;
};

// The partner of a pair that involves the object, in pair order; a pair of
// the object with itself gives it once.
void PhysicsCategory_CollectPartner(int32_t first, int32_t second, void* context)
{
    const auto* search = static_cast<const CategoryPartners*>(context);
    int32_t partner;
    if (first == search->object)
        partner = second;
    else if (second == search->object)
        partner = first;
    else
        return;
    if (partner != -1)
        search->partners->push_back(partner);
}

std::vector<int32_t> PhysicsCategory_Partners(int32_t object)
{
    std::vector<int32_t> partners;
    partners.reserve(size_t(Event_CollisionPairCount()));
    CategoryPartners search{object, &partners};
    Event_ForEachCollisionPair(PhysicsCategory_CollectPartner, &search);
    return partners;
}

// The object whose slot this one uses: the highest ancestor reached while
// each parent has as many collision pairs as the object has partners.
int32_t PhysicsCategory_Owner(int32_t object, size_t partnerCount)
{
    for (;;) {
        const CObject* current = Object_Find(object);
        if (!current || current->parentIndex < 0 || !Object_Exists(current->parentIndex))
            return object;
        if (PhysicsCategory_Partners(current->parentIndex).size() != partnerCount)
            return object;
        object = current->parentIndex;
    }
}

}  // namespace

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    const std::vector<int32_t> partners = PhysicsCategory_Partners(objectIndex);
    if (partners.empty())
        return -1;
    const int32_t owner = PhysicsCategory_Owner(objectIndex, partners.size());
    int32_t slot = -1;
    for (int32_t i = 0; i < PHYSICS_CATEGORIES && slot < 0; ++i) {
        if (categories[i].owner == owner)
            slot = i;
    }
    for (int32_t i = 0; i < PHYSICS_CATEGORIES && slot < 0; ++i) {
        if (categories[i].owner == -1) {
            categories[i] = {owner, 1u << i, 0};
            slot = i;
        }
    }
    if (slot < 0) {
        Error_Print(
            "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
            "overheads where possible.",
            Object_GetName(owner));
        return -1;
    }
    PhysicsCollisionCategory& own = categories[slot];
    for (const int32_t partner : partners) {
        for (PhysicsCollisionCategory& other : categories) {
            if (other.owner != partner)
                continue;
            own.maskBits |= other.categoryBits;
            other.maskBits |= own.categoryBits;
        }
    }
    return slot;
}

void CPhysicsWorld::GetCategoryBits(int32_t slot, uint32_t* category, uint32_t* mask) const
{
    if (slot < 0 || slot >= PHYSICS_CATEGORIES) {
        *category = 0;
        *mask = 0;
        return;
    }
    *category = categories[slot].categoryBits;
    *mask = categories[slot].maskBits;
}
