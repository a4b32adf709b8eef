// The joint registry: 512 buckets by number, numbers counted from 1.
#include "Files/Physics/PhysicsJoint_Registry.h"

#include <new>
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
    // Made afresh in place: each member from its initialiser, in stores the
    // compiler sizes to the record (an assignment of a blank one clears it
    // with a slower string store).
    return new (record) CPhysicsJoint;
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

// A gear joint's record joins the list of gears of each joint it drives,
// so that a driven joint finds its gears without a walk of every joint.
void PhysicsJoint_LinkGear(CPhysicsJoint* gear, int32_t slot, PhysicsJointLinks* driven)
{
    if (!driven)
        return;
    PhysicsGearPart* part = gear->gearPart;
    const PhysicsGearLink link{gear, slot};
    part->driven[slot] = driven;
    part->prev[slot] = {};
    part->next[slot] = driven->gears;
    if (PhysicsJointLinks* next = driven->gears.gear)
        next->gearPart->prev[driven->gears.slot] = link;
    driven->gears = link;
}

void PhysicsJoint_UnlinkGear(CPhysicsJoint* gear, int32_t slot)
{
    PhysicsGearPart* part = gear->gearPart;
    const PhysicsGearLink prev = part->prev[slot];
    const PhysicsGearLink next = part->next[slot];
    if (prev.gear)
        prev.gear->gearPart->next[prev.slot] = next;
    else
        part->driven[slot]->gears = next;
    if (next.gear)
        next.gear->gearPart->prev[next.slot] = prev;
    part->driven[slot] = nullptr;
}

void PhysicsJoint_DeleteRecord(CPhysicsJoint* record);

// The gears that drive the joint go first: the library would leave them
// pointing at it.
void PhysicsJoint_DeleteGearsOf(CPhysicsJoint* record)
{
    while (PhysicsJointLinks* gear = record->gears.gear)
        PhysicsJoint_DeleteRecord(static_cast<CPhysicsJoint*>(gear));
}

void PhysicsJoint_DeleteRecord(CPhysicsJoint* record)
{
    PhysicsJoint_Unlink(record);
    if (PhysicsGearPart* part = record->gearPart) {
        for (int32_t slot = 0; slot < 2; ++slot) {
            if (part->driven[slot])
                PhysicsJoint_UnlinkGear(record, slot);
        }
        delete part;
        record->gearPart = nullptr;
    }
    PhysicsJoint_DeleteGearsOf(record);
    record->world->world->DestroyJoint(record->joint);
    PhysicsJoint_FreeRecord(record);
}

// A joint without a record (none that the registry made) goes by itself.
void PhysicsJoint_DeleteJoint(b2World* world, b2Joint* joint)
{
    if (CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint))
        PhysicsJoint_DeleteRecord(record);
    else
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
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(static_cast<PhysicsJointLinks*>(record));
    record->maxMotor = Physics_DefinitionMaxMotor(definition);
    PhysicsJoint_Link(record);
    if (record->kind == PHYSICS_JOINT_GEAR) {
        record->gearPart = new PhysicsGearPart;
        const auto& gear = static_cast<const b2GearJointDef&>(definition);
        PhysicsJoint_LinkGear(record, 0, Physics_JointLinks(gear.joint1));
        PhysicsJoint_LinkGear(record, 1, Physics_JointLinks(gear.joint2));
    }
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

CPhysicsJoint* PhysicsJoint_FindByJoint(b2Joint* joint)
{
    return static_cast<CPhysicsJoint*>(Physics_JointLinks(joint));
}

bool PhysicsJoint_Delete(int32_t id)
{
    CPhysicsJoint* record = PhysicsJoint_Find(id);
    if (!record)
        return false;
    PhysicsJoint_DeleteRecord(record);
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
