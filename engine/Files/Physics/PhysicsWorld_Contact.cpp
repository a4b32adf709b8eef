// What the collision events ask about the contact being dispatched.
#include "Files/Physics/PhysicsContact.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

// The contact being dispatched when the instance is one of its two.
const PhysicsContact* PhysicsWorldContact_Of(const CPhysicsWorld* world, const CInstance* instance)
{
    // Null in a new world, so a question asked before any contact is dispatched finds nothing.
    const PhysicsContact* contact = world->currentContact;
    // A fixture removed by an earlier event of this contact is gone.
    if (!contact || !instance || !contact->fixtureA || !contact->fixtureB)
        return nullptr;
    // The instance may be on either side of the contact. Any other instance gets null, which the
    // callers turn into a count of 0 or false.
    if (Physics_BodyInstance(contact->fixtureA->GetBody()) != instance &&
        Physics_BodyInstance(contact->fixtureB->GetBody()) != instance)
        return nullptr;
    return contact;
}

// Point n numbered across the manifolds: manifold m, its point k.
bool PhysicsWorldContact_Locate(const PhysicsContact* contact, int32_t n, int32_t* m, int32_t* k)
{
    if (n < 0)
        return false;
    // With manifolds of 2 and 1 points, n = 2 is past the first, drops to 0 and is found as point
    // 0 of manifold 1. n = 3 runs off the end and gives false.
    for (int32_t i = 0; i < contact->manifoldCount; ++i) {
        const int32_t points = contact->manifolds[i].pointCount;
        if (n < points) {
            *m = i;
            *k = n;
            return true;
        }
        n -= points;
    }
    return false;
}

}  // namespace

// Valid point numbers for the two getters below run from 0 to this count less one.
int32_t CPhysicsWorld_GetCollisionPointCount(const CPhysicsWorld* world, const CInstance* instance)
{
    const PhysicsContact* contact = PhysicsWorldContact_Of(world, instance);
    if (!contact)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < contact->manifoldCount; ++i)
        count += contact->manifolds[i].pointCount;
    return count;
}

// The outputs are written only when the result is true.
bool CPhysicsWorld_GetCollisionPoint(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                     float* y)
{
    const PhysicsContact* contact = PhysicsWorldContact_Of(world, instance);
    int32_t m, k;
    if (!contact || !PhysicsWorldContact_Locate(contact, n, &m, &k))
        return false;
    // The world manifolds share the index of the manifolds Locate walked. Their points are in
    // metres, so dividing by the scale gives room units.
    const PhysicsWorldManifold& manifold = contact->worldManifolds[m];
    *x = (k == 0 ? manifold.point0X : manifold.point1X) / world->scale;
    *y = (k == 0 ? manifold.point0Y : manifold.point1Y) / world->scale;
    return true;
}

// A normal belongs to the whole manifold, so both points of one manifold give the same answer. It
// is a direction and is not divided by the scale.
bool CPhysicsWorld_GetCollisionNormal(const CPhysicsWorld* world, const CInstance* instance, int32_t n, float* x,
                                      float* y)
{
    const PhysicsContact* contact = PhysicsWorldContact_Of(world, instance);
    int32_t m, k;
    if (!contact || !PhysicsWorldContact_Locate(contact, n, &m, &k))
        return false;
    *x = contact->worldManifolds[m].normalX;
    *y = contact->worldManifolds[m].normalY;
    return true;
}
