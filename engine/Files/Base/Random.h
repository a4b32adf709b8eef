// The process-wide pseudo-random generator behind all script randomness
// (WELL512), so that a fixed seed replays and a rollback can restore it.
#pragma once

#include <cstdint>

// The generator's whole state, as a rollback snapshot keeps it.
struct RandomState {
    uint32_t words[16];
    uint32_t index;
    uint32_t seed;
};
static_assert(sizeof(RandomState) == 72, "the saved generator record is 72 bytes");

uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_Next();
// Random_Next() modulo |n|; 0 for n = 0.
uint32_t Random_Int(int n);
// A value in [0, x).
double Random_Real(double x);
void Random_SaveState(RandomState* record);
void Random_RestoreState(const RandomState* record);
