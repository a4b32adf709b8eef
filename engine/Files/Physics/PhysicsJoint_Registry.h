// The joint registry's part in destroying bodies and worlds: the records of
// joints that are about to go with their body or world are deleted first
// (destroying the joints), so that no joint number reaches a destroyed joint.
#pragma once

class b2Body;
class CPhysicsWorld;

// Deletes the records of the body's joints, each found by its joint.
void PhysicsJoint_DeleteBodyJoints(b2Body* body);
// Deletes the records of every joint made in the world.
void PhysicsJoint_DeleteWorldJoints(const CPhysicsWorld* world);
