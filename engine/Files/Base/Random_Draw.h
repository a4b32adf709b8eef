// Drawing integers and seeds from the runtime's one random generator, for
// the random builtins and compiled code.
#pragma once

#include <cstdint>

// Set while a rollback session holds the seed: scripts may not change it.
extern uint8_t Random_SeedReadOnly;

// A 63-bit draw modulo |n|, with n's sign: [0, n) or (n, 0]; 0 for n = 0.
int64_t Random_Int64(int64_t n);
// An integer from 0 to n inclusive (from n to 0 for a negative n).
int64_t Random_IntInclusive(int64_t n);
// An integer from min(a, b) to max(a, b) inclusive.
int64_t Random_IntRange(int64_t a, int64_t b);

// The seed a clock reading gives.
uint32_t Random_SeedFromTime(int64_t t);
// The clock reading the seed comes from: microseconds since start-up plus the
// counter's base. Tests replace it; null puts the real clock back.
using RandomClockFunction = int64_t (*)();
void Random_SetClock(RandomClockFunction clock);
int64_t Random_ReadClock();
// The seed kept by the last seeding.
uint32_t Random_GetSeed();
