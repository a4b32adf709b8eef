// What the harnesses of script values share: quiet consoles, a collector
// that frees on this thread, and after each input the clean-up of what the
// reads made.
#pragma once

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Platform/Console.h"

namespace valuefuzz {

inline void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
    // The engine's roots (the struct prototypes) live in the global
    // container; as the loader does, the global object is made in the load
    // generation and remembered there, so that collections keep it.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
}

// The curves the reads put in the table and every object nothing holds.
inline void Collect()
{
    AnimCurve_FreeAll();
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
}

}  // namespace valuefuzz
