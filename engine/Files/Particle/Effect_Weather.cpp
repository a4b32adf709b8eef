// The builders of rain and snow: particles above the current room's top edge
// across its width, living about as long as they take to fall through it.
#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Particle/Effect.h"
#include "Files/Particle/Effect_Kinds.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Room/Room.h"

namespace {

constexpr int32_t kEffectShapeLine = 3;
constexpr int32_t kEffectShapeSnow = 13;
// Drops per call, indexed by size, so size must be 0 to 2. Lasting rain takes repeated calls.
constexpr int32_t kEffectRainCounts[3] = {2, 5, 9};
constexpr int32_t kEffectSnowCounts[3] = {1, 3, 7};

// count particles at random across the room's width, xShift to the side.
void Effect_Fall(int32_t system, int32_t type, int32_t count, double xShift, int32_t colour)
{
    const double width = Room_Current->width;
    for (int32_t i = 0; i < count; ++i) {
        // Two separate statements fix the order of the draws, which a seeded game depends on.
        const double r1 = Random_Real(1.0);
        const double r2 = Random_Real(20.0);
        // The spread is 1.2 widths, so particles drifting left still cover the right side. In a
        // room 1000 wide, rain starts at x 0 to 1200 and snow, shifted by -60, at -60 to 1140. The
        // start height is between 30 and 10 above the top edge.
        const double x = width * r1 * double(1.2f) + xShift;
        ParticleSystem_CreateParticlesColour(system, float(x), float(r2 - 30.0), type, colour, 1);
    }
}

}  // namespace

void Effect_Kind10(int32_t system, float, float, int32_t size, int32_t colour)
{
    if (!Room_Current)
        return;
    const float f = Effect_TimeFactor();
    const int32_t type = g_EffectTypes[33];
    ParticleType_SetShape(type, kEffectShapeLine);
    ParticleType_SetSize(type, 0.2f, 0.3f, 0.0f, 0.0f);
    // Relative orientation with angle 0 turns each line along its path.
    ParticleType_SetOrientation(type, 0.0f, 0.0f, 0.0f, 0.0f, true);
    ParticleType_SetSpeed(type, 7.0f * f, 7.0f * f, 0.0f, 0.0f);
    // 270 is straight down, so 260 falls slightly to the left.
    ParticleType_SetDirection(type, 260.0f, 260.0f, 0.0f, 0.0f);
    ParticleType_SetAlpha1(type, 0.4f);
    // Height 500 at factor 1 gives 100 steps of 7, a path of 700, enough to leave the bottom
    // despite the slant. At factor 0.5 it is 200 steps of 3.5, the same path.
    const auto life = int32_t(std::nearbyint(double(Room_Current->height) * 0.2 / double(f)));
    ParticleType_SetLife(type, life, life);
    Effect_Fall(system, type, kEffectRainCounts[size], 0.0, colour);
}

void Effect_Kind11(int32_t system, float, float, int32_t size, int32_t colour)
{
    if (!Room_Current)
        return;
    const float f = Effect_TimeFactor();
    const int32_t type = g_EffectTypes[34];
    ParticleType_SetShape(type, kEffectShapeSnow);
    ParticleType_SetSize(type, 0.1f, 0.25f, 0.0f, 0.0f);
    Effect_RandomOrientation(type);
    ParticleType_SetSpeed(type, 2.5f * f, 3.0f * f, 0.0f, 0.0f);
    ParticleType_SetDirection(type, 240.0f, 300.0f, 0.0f, 20.0f);
    ParticleType_SetAlpha1(type, 0.6f);
    const int32_t height = Room_Current->height;
    // Both bounds are the same quotient, here in float and below in double. They can differ by a
    // step where a value near a half rounds differently.
    const auto lifeMin = int32_t(std::nearbyint(float(height) * 0.5f / f));
    const auto lifeMax = int32_t(std::nearbyint(double(height) * 0.5 / double(f)));
    ParticleType_SetLife(type, lifeMin, lifeMax);
    Effect_Fall(system, type, kEffectSnowCounts[size], -60.0, colour);
}
