// The effect systems and types, made lazily and remade once destroyed.
#include "Files/Particle/Effect.h"

#include "Files/Particle/Effect_Kinds.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Lumbrix/GameHeader.h"

// Runs the built-in effects on two particle systems and a shared table of types. Effect_Create
// first calls Effect_Init, then picks the system and hands over to the builder for the kind.
int32_t g_EffectBelowSystem = -1;
int32_t g_EffectAboveSystem = -1;
int32_t g_EffectTypes[EFFECT_TYPE_COUNT] = {};

namespace {

using EffectBuilder = void (*)(int32_t system, float x, float y, int32_t size, int32_t colour);

const EffectBuilder kEffectBuilders[EFFECT_KIND_COUNT] = {
    Effect_Kind0, Effect_Kind1, Effect_Kind2, Effect_Kind3, Effect_Kind4,  Effect_Kind5,
    Effect_Kind6, Effect_Kind7, Effect_Kind8, Effect_Kind9, Effect_Kind10, Effect_Kind11,
};

// Writes the new index back through the pointer when the old system is gone.
void Effect_EnsureSystem(int32_t* system, float depth)
{
    if (ParticleSystem_Exists(*system))
        return;
    *system = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(*system, depth);
}

// Sizes such as 1, 7 or -3 become medium, which keeps the builders' table indices in range.
int32_t Effect_SizeVariant(int32_t size)
{
    if (size == 0)
        return EFFECT_SMALL;
    return size == 2 ? EFFECT_LARGE : EFFECT_MEDIUM;
}

}  // namespace

void Effect_Init()
{
    Effect_EnsureSystem(&g_EffectBelowSystem, g_GameVersion2 ? 50.0f : 100000.0f);
    Effect_EnsureSystem(&g_EffectAboveSystem, g_GameVersion2 ? -15000.0f : -100000.0f);
    // Systems are checked on each call, but the types are made only once.
    if (g_EffectTypesMade)
        return;
    g_EffectTypesMade = true;
    for (int32_t& type : g_EffectTypes)
        type = ParticleType_Create();
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour)
{
    Effect_Init();
    // Read after Effect_Init, which may have replaced the index.
    const int32_t system = below ? g_EffectBelowSystem : g_EffectAboveSystem;
    if (kind < 0 || kind >= EFFECT_KIND_COUNT)
        return;
    kEffectBuilders[kind](system, x, y, Effect_SizeVariant(size), colour);
}

void Effect_Clear()
{
    ParticleSystem_ClearParticles(g_EffectBelowSystem);
    ParticleSystem_ClearParticles(g_EffectAboveSystem);
}
