// Shared fixtures of the particle tests: empty tables and a seeded generator
// for every test, the debug console and the error print collected, and a
// count of the generator's draws.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Particle/ParticleEmitter.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"
#include "tests/support/TestConsole.h"

namespace particletest {

inline std::vector<std::string> g_Errors;

inline void CollectError(const char* message)
{
    g_Errors.emplace_back(message);
}

// How many times the generator moves while body runs.
template <typename Body>
int CountDraws(Body body)
{
    RandomState before;
    RandomState after;
    Random_SaveState(&before);
    body();
    Random_SaveState(&after);
    RandomState now = before;
    Random_RestoreState(&before);
    for (int draws = 0; draws < 10000; ++draws) {
        Random_SaveState(&now);
        if (memcmp(&now, &after, sizeof(RandomState)) == 0) {
            Random_RestoreState(&after);
            return draws;
        }
        Random_Next();
    }
    Random_RestoreState(&after);
    return -1;
}

// An empty vertex batch with room for a thousand quads and normal blending,
// so that what a drawing writes stays in it: without a device a flush drops
// the vertices.
inline void EmptyBatch()
{
    Graphics_SetBlendMode(BLEND_NORMAL);
    VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_TEXTURED, 6000);
    VertexBuilder_Flush();
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Systems of a game without layers own no layer element.
        g_GameVersion2 = false;
        Particle_DestroyAll();
        Random_SetSeed(20240611);
        g_Errors.clear();
        Error_SetReportFunction(CollectError);
        console.Install(g_pDebugConsole);
    }
    void TearDown() override
    {
        Particle_DestroyAll();
        Error_SetReportFunction(nullptr);
    }

    // A type that lives long and stands still, white.
    static int32_t StillType(int32_t life = 1000)
    {
        const int32_t type = ParticleType_Create();
        ParticleType_SetLife(type, life, life);
        return type;
    }
    static ParticleSystem& System(int32_t index) { return *ParticleSystem_Get(index); }
    static const Particle& At(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }

    TestConsole console;
};

}  // namespace particletest
