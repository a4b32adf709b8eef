// The key stream that hides the skeleton JSON and atlas texts of skeleton
// sprites in game data. Each text starts afresh at the seed; byte i is stored
// as the plain byte plus key i (mod 256). Shared by the runtime, which takes
// the key off, and by the game-data writer, which puts it on.
#pragma once

#include <cstdint>

constexpr uint8_t kSkeletonTextSeed = 0xA7;

constexpr uint8_t SkeletonTextKey_Next(uint8_t key)
{
    return uint8_t(key * (key + 1));
}
