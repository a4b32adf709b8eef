// The builders of effect kinds 0 to 9: each sets its type for the size
// variant, scaled by the time factor, and makes its particles.
#include "Files/Particle/Effect_Kinds.h"
#include "Files/Base/Random.h"
#include "Files/Particle/Effect.h"
#include "Files/Particle/ParticleSystem.h"

namespace {

// Builds the particles of effect kinds 0 to 9. A builder picks its type from g_EffectTypes by kind
// and size variant, writes the type's look, motion and life, and only then creates particles from
// it. Kinds that differ little share a helper: rings for 1 and 2, puffs for 4 and 5, shrinking
// shapes for 6 to 8. The per-size numbers sit in three-row tables indexed by the variant, so the
// size must be 0 to 2. Effect_TimeFactor multiplies growth, speed and gravity, and goes to
// Effect_SetLife with the life.
constexpr int32_t kEffectShapeStar = 4;
constexpr int32_t kEffectShapeRing = 6;
constexpr int32_t kEffectShapeFlare = 8;
constexpr int32_t kEffectShapeSpark = 9;
constexpr int32_t kEffectShapeExplosion = 10;

// The type of kinds 1 to 9 for the size variant.
int32_t Effect_KindType(int32_t kind, int32_t size)
{
    // Kind 0 holds the first six entries. Kind 1 at variant 0 gives 6, and kind 9 at variant 2
    // gives 6 + 24 + 2 = 32, which leaves 33 and 34 for kinds 10 and 11.
    return g_EffectTypes[6 + (kind - 1) * 3 + size];
}

// One row serves both types of kind 0: the start size is shared, speed, slowing and the life range
// belong to the main type, and the fields named second to the other.
struct EffectExplosionSize {
    float size;
    float growth;
    float secondGrowth;
    float speed;
    float slowing;
    float lifeMin;
    float lifeMax;
    float secondLife;
};

// In each row the second type grows twice as fast as the main one and lives as long as the
// longest-lived main particle. With a factor of 1 the slowing never reverses the motion: the large
// row ends at 7 - 0.2 * 20 = 3.
const EffectExplosionSize kEffectExplosion[3] = {
    {0.1f, 0.05f, 0.1f, 2.0f, -0.1f, 10.0f, 15.0f, 15.0f},
    {0.3f, 0.1f, 0.2f, 4.0f, -0.18f, 12.0f, 17.0f, 17.0f},
    {0.4f, 0.2f, 0.4f, 7.0f, -0.2f, 15.0f, 20.0f, 20.0f},
};

// Rings: the growth of kinds 1 and 2 and the life.
struct EffectRingSize {
    // Indexed by kind - 1, so only kinds 1 and 2 may use the table.
    float growth[2];
    float lifeMin;
    float lifeMax;
};

const EffectRingSize kEffectRing[3] = {
    {{0.15f, 0.2f}, 10.0f, 12.0f},
    {{0.25f, 0.35f}, 13.0f, 15.0f},
    {{0.4f, 0.6f}, 18.0f, 20.0f},
};

void Effect_Ring(int32_t kind, int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    const int32_t type = Effect_KindType(kind, size);
    const EffectRingSize& ring = kEffectRing[size];
    ParticleType_SetShape(type, kEffectShapeRing);
    ParticleType_SetAlpha2(type, 1.0f, 0.0f);
    // The ring starts at size 0 and is visible only through its growth, while the alpha falls from
    // 1 to 0.
    ParticleType_SetSize(type, 0.0f, 0.0f, ring.growth[kind - 1] * f, 0.0f);
    // Kind 2 is flattened to half height. Kind 1 needs no reset, because the two kinds have
    // separate types.
    if (kind == 2)
        ParticleType_SetScale(type, 1.0f, 0.5f);
    Effect_SetLife(type, ring.lifeMin, ring.lifeMax, f);
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}

struct EffectFlaresSize {
    float speedMax;
    float lifeMin;
    float lifeMax;
    float gravity;
    int32_t count;
};

const EffectFlaresSize kEffectFlares[3] = {
    {3.0f, 15.0f, 25.0f, 0.1f, 75},
    {6.0f, 20.0f, 30.0f, 0.15f, 150},
    {8.0f, 30.0f, 40.0f, 0.17f, 250},
};

struct EffectPuffsSize {
    float sizeMin;
    float sizeMax;
    float life;
    float speedMin;
    float speedMax;
    // Half the side of the square around (x, y) in which the puffs are scattered.
    int32_t spread;
    int32_t count;
};

const EffectPuffsSize kEffectPuffs[3] = {
    {0.2f, 0.4f, 25.0f, 3.0f, 4.0f, 5, 6},
    {0.4f, 0.7f, 30.0f, 5.0f, 6.0f, 15, 11},
    {0.4f, 1.0f, 50.0f, 6.0f, 7.0f, 30, 16},
};

void Effect_Puffs(int32_t kind, int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    const int32_t type = Effect_KindType(kind, size);
    const EffectPuffsSize& puffs = kEffectPuffs[size];
    ParticleType_SetShape(type, kEffectShapeExplosion);
    ParticleType_SetSize(type, puffs.sizeMin, puffs.sizeMax, -0.01f * f, 0.0f);
    ParticleType_SetAlpha2(type, 0.4f, 0.0f);
    Effect_SetLife(type, puffs.life, puffs.life, f);
    // Only kind 5 is given a speed and the fixed direction 90; kind 4 has types of its own, so
    // this does not reach it.
    if (kind == 5) {
        ParticleType_SetSpeed(type, puffs.speedMin * f, puffs.speedMax * f, 0.0f, 0.0f);
        ParticleType_SetDirection(type, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    const int32_t h = puffs.spread;
    for (int32_t i = 0; i < puffs.count; ++i) {
        // The draw for dy comes before the one for dx; swapping them would change the positions
        // that a given random sequence produces.
        const auto dy = float(Random_Int(2 * h));
        const auto dx = float(Random_Int(2 * h));
        // Subtracting h centres the square: with h = 5 a draw of 0 gives x - 5 and a draw of 5
        // gives x. Puffs are created one at a time because each has its own position.
        ParticleSystem_CreateParticlesColour(system, x - float(h) + dx, y - float(h) + dy, type, colour, 1);
    }
}

// Stars, sparks and flares: the shape of kinds 6 to 8.
const int32_t kEffectShrinkingShapes[3] = {kEffectShapeStar, kEffectShapeSpark, kEffectShapeFlare};

struct EffectShrinkingSize {
    float sizeMin;
    float sizeMax;
    float shrink;
    float life;
};

// Shrink times life cancels the start size: 0.4 - 0.02 * 20, 0.75 - 0.03 * 25 and 1.2 - 0.04 * 30
// are all 0, so with a factor of 1 a particle vanishes as its life ends.
const EffectShrinkingSize kEffectShrinking[3] = {
    {0.4f, 0.4f, -0.02f, 20.0f},
    {0.75f, 0.75f, -0.03f, 25.0f},
    {1.2f, 1.2f, -0.04f, 30.0f},
};

void Effect_Shrinking(int32_t kind, int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    const int32_t type = Effect_KindType(kind, size);
    const EffectShrinkingSize& shrinking = kEffectShrinking[size];
    // The small star alone starts at 0.4 and may draw down to 0.3.
    const float sizeMax = kind == 6 && size == EFFECT_SMALL ? 0.3f : shrinking.sizeMax;
    // Kinds 6, 7 and 8 map to entries 0, 1 and 2; another kind would read outside the array.
    ParticleType_SetShape(type, kEffectShrinkingShapes[kind - 6]);
    ParticleType_SetSize(type, shrinking.sizeMin, sizeMax, shrinking.shrink * f, 0.0f);
    Effect_RandomOrientation(type);
    Effect_SetLife(type, shrinking.life, shrinking.life, f);
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}

}  // namespace

void Effect_Kind0(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    const EffectExplosionSize& e = kEffectExplosion[size];
    // Main and second types alternate in the first six entries: variant 2 uses 4 and 5.
    const int32_t main = g_EffectTypes[size * 2];
    ParticleType_SetShape(main, kEffectShapeExplosion);
    ParticleType_SetSize(main, e.size, e.size, e.growth * f, 0.0f);
    Effect_RandomOrientation(main);
    Effect_AllDirections(main);
    ParticleType_SetSpeed(main, e.speed * f, e.speed * f, e.slowing * f, 0.0f);
    ParticleType_SetAlpha2(main, 0.6f, 0.0f);
    Effect_SetLife(main, e.lifeMin, e.lifeMax, f);
    const int32_t second = g_EffectTypes[size * 2 + 1];
    ParticleType_SetShape(second, kEffectShapeExplosion);
    ParticleType_SetSize(second, e.size, e.size, e.secondGrowth * f, 0.0f);
    Effect_RandomOrientation(second);
    ParticleType_SetAlpha2(second, 0.8f, 0.0f);
    Effect_SetLife(second, e.secondLife, e.secondLife, f);
    ParticleSystem_CreateParticlesColour(system, x, y, main, colour, 20);
    // The second type gives a single particle with colour 0, whatever colour was asked for; only
    // the 20 main ones take the caller's.
    ParticleSystem_CreateParticlesColour(system, x, y, second, 0, 1);
}

// The builder table passes no kind, so thin functions like this one supply it to the shared
// helper.
void Effect_Kind1(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Ring(1, system, x, y, size, colour);
}

void Effect_Kind2(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Ring(2, system, x, y, size, colour);
}

void Effect_Kind3(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    // Every size variant uses the middle one of the kind's three types.
    const int32_t type = Effect_KindType(3, EFFECT_MEDIUM);
    // The row still follows the requested size although the type does not, so speed, life and
    // gravity must be set again on each call.
    const EffectFlaresSize& flares = kEffectFlares[size];
    ParticleType_SetShape(type, kEffectShapeFlare);
    ParticleType_SetSize(type, 0.1f, 0.2f, 0.0f, 0.0f);
    ParticleType_SetSpeed(type, 0.5f * f, flares.speedMax * f, 0.0f, 0.0f);
    Effect_AllDirections(type);
    ParticleType_SetAlpha2(type, 1.0f, 0.4f);
    Effect_SetLife(type, flares.lifeMin, flares.lifeMax, f);
    ParticleType_SetGravity(type, flares.gravity * f, 270.0f);
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, flares.count);
}

void Effect_Kind4(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Puffs(4, system, x, y, size, colour);
}

void Effect_Kind5(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Puffs(5, system, x, y, size, colour);
}

void Effect_Kind6(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Shrinking(6, system, x, y, size, colour);
}

void Effect_Kind7(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Shrinking(7, system, x, y, size, colour);
}

void Effect_Kind8(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    Effect_Shrinking(8, system, x, y, size, colour);
}

void Effect_Kind9(int32_t system, float x, float y, int32_t size, int32_t colour)
{
    const float f = Effect_TimeFactor();
    const int32_t type = Effect_KindType(9, size);
    // The size stays constant for the whole life, hence the zero growth below.
    const float sizes[3] = {2.0f, 4.0f, 8.0f};
    ParticleType_SetShape(type, kEffectShapeExplosion);
    ParticleType_SetSize(type, sizes[size], sizes[size], 0.0f, 0.0f);
    ParticleType_SetScale(type, 1.0f, 0.5f);
    // Three alpha values make the particle fade in to 0.3 and out again, where the other kinds
    // only fade from their starting alpha.
    ParticleType_SetAlpha3(type, 0.0f, 0.3f, 0.0f);
    Effect_SetLife(type, 100.0f, 100.0f, f);
    ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
}
