// The built-in effects: two persistent systems, one drawn behind the room's
// content and one in front, and 35 types of their own, made on first use.
#pragma once

#include <cstdint>

constexpr int32_t EFFECT_KIND_COUNT = 12;
constexpr int32_t EFFECT_TYPE_COUNT = 35;

// The effect systems' indices, -1 before first use.
extern int32_t g_EffectBelowSystem;
extern int32_t g_EffectAboveSystem;
// The effect types by kind: kind 0 six (main and second per size), kinds 1
// to 9 three (one per size), kinds 10 and 11 one.
extern int32_t g_EffectTypes[EFFECT_TYPE_COUNT];

// Makes the systems that do not exist and, unless made, the types.
void Effect_Init();
// One effect of kind 0 to 11 at (x, y); size 0 small, 2 large, else medium.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Empties both effect systems.
void Effect_Clear();
// The factor that keeps effects as long in real time at any game speed.
float Effect_TimeFactor();
