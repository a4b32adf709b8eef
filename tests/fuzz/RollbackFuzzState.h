// What the rollback state harnesses share: quiet consoles, the collector's
// roots, and the clean-up after each input of what the read made.
#pragma once

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Platform/Console.h"

namespace rollbackfuzz {

inline void SetupState()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
    // The struct prototypes live in the global container; the global
    // object is made in the load generation, as the loader makes it.
    g_GC.allocationGeneration = GC_LOAD_GENERATION;
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
    g_GC.allocationGeneration = 0;
}

// The curves a read put in the table and every object nothing holds.
inline void CollectState()
{
    AnimCurve_FreeAll();
    GC_Collect(GC_GENERATIONS - 1);
    GC_WaitForThread();
}

}  // namespace rollbackfuzz
