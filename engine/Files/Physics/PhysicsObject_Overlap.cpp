// Whether two instances' fixtures overlap, the first one placed by hand.
#include "Files/Object/Instance.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsObject.h"

bool CPhysicsObject_TestOverlap(const CInstance* a, const CInstance* b, float x, float y, float angle)
{
    if (!a->physicsObject || !b->physicsObject || !a->physicsObject->body || !b->physicsObject->body)
        return false;
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    b2Body* bodyB = b->physicsObject->body;
    const b2Transform& transformB = bodyB->GetTransform();
    for (const b2Fixture* fa = a->physicsObject->body->GetFixtureList(); fa; fa = fa->GetNext()) {
        for (const b2Fixture* fb = bodyB->GetFixtureList(); fb; fb = fb->GetNext()) {
            // Child 0 on both sides: only a chain's first edge takes part.
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, transformB))
                return true;
        }
    }
    return false;
}
