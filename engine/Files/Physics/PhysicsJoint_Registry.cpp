#include "Files/Physics/PhysicsJoint_Registry.h"

// No joint is numbered in a registry yet, so there are no records to delete.

void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld*, b2Body*) { }

void PhysicsJoint_DeleteWorldJoints(CPhysicsWorld*) { }
