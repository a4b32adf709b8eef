// The joint registry: 512 buckets by number, numbers counted from 1.
#include "Files/Physics/PhysicsJoint_Registry.h"

#include <vector>

#include "Files/Physics/Box2D/Physics_Joint.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// The records chain through their buckets (number & 511) in the order they
// were made, and deleted records wait in a free list for the next joint: once
// the registry has grown, making and deleting joints allocates nothing.
struct PhysicsJointBucket {
    CPhysicsJoint* first;
    CPhysicsJoint* last;
};

PhysicsJointBucket g_PhysicsJointBuckets[PHYSICS_JOINT_BUCKETS];
CPhysicsJoint* g_PhysicsJointFree = nullptr;

PhysicsJointBucket& PhysicsJoint_Bucket(int32_t id)
{
    return g_PhysicsJointBuckets[id & (PHYSICS_JOINT_BUCKETS - 1)];
}

CPhysicsJoint* PhysicsJoint_NewRecord()
{
    CPhysicsJoint* record = g_PhysicsJointFree;
    if (!record)
        return new CPhysicsJoint;
    g_PhysicsJointFree = record->bucketNext;
    *record = CPhysicsJoint{};
    return record;
}

void PhysicsJoint_Link(CPhysicsJoint* record)
{
    PhysicsJointBucket& bucket = PhysicsJoint_Bucket(record->id);
    record->bucketPrev = bucket.last;
    record->bucketNext = nullptr;
    if (bucket.last)
        bucket.last->bucketNext = record;
    else
        bucket.first = record;
    bucket.last = record;
}

void PhysicsJoint_Unlink(CPhysicsJoint* record)
{
    PhysicsJointBucket& bucket = PhysicsJoint_Bucket(record->id);
    if (record->bucketPrev)
        record->bucketPrev->bucketNext = record->bucketNext;
    else
        bucket.first = record->bucketNext;
    if (record->bucketNext)
        record->bucketNext->bucketPrev = record->bucketPrev;
    else
        bucket.last = record->bucketPrev;
}

void PhysicsJoint_FreeRecord(CPhysicsJoint* record)
{
    record->bucketNext = g_PhysicsJointFree;
    g_PhysicsJointFree = record;
}

int32_t g_PhysicsJointLastId = 0;
// Gear joints in the registry: while there are none, deleting a joint needs
// no search for gears that drive it.
int32_t g_PhysicsJointGears = 0;

void PhysicsJoint_DestroyInWorld(b2World* world, b2Joint* joint);

bool PhysicsJoint_Drives(b2Joint* gear, const b2Joint* joint)
{
    if (gear->GetType() != e_gearJoint)
        return false;
    auto* g = static_cast<b2GearJoint*>(gear);
    return g->GetJoint1() == joint || g->GetJoint2() == joint;
}

// A joint without a record still goes, after its gears.
void PhysicsJoint_DeleteJoint(b2World* world, b2Joint* joint)
{
    if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint))
        PhysicsJoint_Delete(record->id);
    else
        PhysicsJoint_DestroyInWorld(world, joint);
}

// Deleting a gear joint deletes no other joint, so the walk goes on from
// the one after it.
void PhysicsJoint_DeleteGearsOf(b2World* world, const b2Joint* joint)
{
    const b2JointType type = joint->GetType();
    if (g_PhysicsJointGears == 0 || (type != e_revoluteJoint && type != e_prismaticJoint))
        return;
    for (b2Joint* other = world->GetJointList(); other;) {
        b2Joint* next = other->GetNext();
        if (PhysicsJoint_Drives(other, joint))
            PhysicsJoint_DeleteJoint(world, other);
        other = next;
    }
}

void PhysicsJoint_DestroyInWorld(b2World* world, b2Joint* joint)
{
    PhysicsJoint_DeleteGearsOf(world, joint);
    world->DestroyJoint(joint);
}

}  // namespace

CPhysicsJoint* PhysicsJoint_Register(CPhysicsWorld* world, const b2JointDef& definition)
{
    b2Joint* joint = Physics_CreateJoint(world->world, definition);
    if (!joint)
        return nullptr;
    CPhysicsJoint* record = PhysicsJoint_NewRecord();
    record->world = world;
    record->joint = joint;
    record->id = ++g_PhysicsJointLastId;
    record->kind = definition.type;
    PhysicsJoint_Link(record);
    if (record->kind == PHYSICS_JOINT_GEAR)
        ++g_PhysicsJointGears;
    return record;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    for (CPhysicsJoint* record = PhysicsJoint_Bucket(id).first; record; record = record->bucketNext) {
        if (record->id == id)
            return record;
    }
    return nullptr;
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    for (const PhysicsJointBucket& bucket : g_PhysicsJointBuckets) {
        for (CPhysicsJoint* record = bucket.first; record; record = record->bucketNext) {
            if (record->joint == joint)
                return record;
        }
    }
    return nullptr;
}

bool PhysicsJoint_Delete(int32_t id)
{
    CPhysicsJoint* record = PhysicsJoint_Find(id);
    if (!record)
        return false;
    PhysicsJoint_Unlink(record);
    if (record->kind == PHYSICS_JOINT_GEAR)
        --g_PhysicsJointGears;
    PhysicsJoint_DestroyInWorld(record->world->world, record->joint);
    PhysicsJoint_FreeRecord(record);
    return true;
}

void PhysicsJoint_DeleteBodyJoints(b2Body* body)
{
    while (b2JointEdge* edge = body->GetJointList())
        PhysicsJoint_DeleteJoint(body->GetWorld(), edge->joint);
}

void PhysicsJoint_DeleteWorldJoints(const CPhysicsWorld* world)
{
    // Numbers first: a deletion may take gear records from any bucket.
    std::vector<int32_t> ids;
    for (const PhysicsJointBucket& bucket : g_PhysicsJointBuckets) {
        for (const CPhysicsJoint* record = bucket.first; record; record = record->bucketNext) {
            if (record->world == world)
                ids.push_back(record->id);
        }
    }
    for (int32_t id : ids)
        PhysicsJoint_Delete(id);
}
