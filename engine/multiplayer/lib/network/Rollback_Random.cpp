#include "multiplayer/lib/network/Rollback_Random.h"

#include <random>

#include <openssl/rand.h>

uint32_t Rollback_Random32()
{
    uint32_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) == 1)
        return value;
    // The generator could not be seeded: the kernel's source directly.
    std::random_device device;
    return device();
}
