// The builders of the effect kinds and what they share.
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Particle/ParticleType.h"

// Size variants.
constexpr int32_t EFFECT_SMALL = 0;
// In the weather builders this value indexes three-entry count tables, so the variants have to
// stay 0, 1 and 2 in this order.
constexpr int32_t EFFECT_MEDIUM = 1;
constexpr int32_t EFFECT_LARGE = 2;

// Steps over the factor, rounded half to even.
inline int32_t Effect_Life(float steps, float factor)
{
    // Dividing makes up for speeds multiplied by the same factor, so the distance covered stays
    // about the same. At speed 60 and 60 measured frames the factor is 0.5: 10 steps become 20
    // while the speed halves. The factor must be above zero; Effect_TimeFactor gives 1 or a
    // positive fraction.
    return int32_t(std::nearbyint(steps / factor));
}

// A life of lo to hi steps over the factor.
inline void Effect_SetLife(int32_t type, float lo, float hi, float factor)
{
    ParticleType_SetLife(type, Effect_Life(lo, factor), Effect_Life(hi, factor));
}

inline void Effect_RandomOrientation(int32_t type)
{
    // The final false keeps the angle independent of the particle's direction.
    ParticleType_SetOrientation(type, 0.0f, 360.0f, 0.0f, 0.0f, false);
}

inline void Effect_AllDirections(int32_t type)
{
    ParticleType_SetDirection(type, 0.0f, 360.0f, 0.0f, 0.0f);
}

void Effect_Kind0(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind1(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind2(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind3(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind4(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind5(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind6(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind7(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind8(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind9(int32_t system, float x, float y, int32_t size, int32_t colour);
// The last two kinds ignore x and y, spreading over the current room instead, and make nothing
// when there is no room.
void Effect_Kind10(int32_t system, float x, float y, int32_t size, int32_t colour);
void Effect_Kind11(int32_t system, float x, float y, int32_t size, int32_t colour);
