// The registrar of the physics family. The order is behaviour: compiled
// code calls rows by index.
#include "Files/Function/Physics/Physics_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Physics/Physics_Rows.h"

void InitPhysicsFunctions()
{
    Function_AddRows(g_PhysicsWorldRows);
    Function_AddRows(g_PhysicsFixtureRows);
    Function_AddRows(g_PhysicsBodyRows);
    Function_AddRows(g_PhysicsJointRows);
    Function_AddRows(g_PhysicsParticleRows);
    Function_AddRows(g_PhysicsParticleGroupRows);
    Function_AddRows(g_PhysicsParticleSettingsRows);
}
