// The registrar of the particle family. The order is behaviour: compiled
// code calls rows by index. The layer rows exist only in games with layers,
// which the header read before the table is built tells.
#include "Files/Function/Particle/Particle_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Lumbrix/GameHeader.h"

void InitParticleFunctions()
{
    Function_AddRows(g_ParticleTypesRows);
    Function_AddRows(g_ParticleSystemsRows);
    if (g_GameVersion2)
        Function_AddRows(g_ParticleSystemLayerRows);
    Function_AddRows(g_ParticleParticlesRows);
    Function_AddRows(g_ParticleEmittersRows);
    Function_AddRows(g_ParticleEffectsRows);
}
