// What a benchmark that loads game data sets up first: quiet consoles and
// the global container of roots that start-up makes.
#pragma once

#include "Files/Code/Value/ScriptRef.h"
#include "Platform/Console.h"

// Consoles that print nothing, so that timing is not printing.
inline void Bench_QuietConsoles()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
}

inline void Bench_QuietLoad()
{
    Bench_QuietConsoles();
    if (!g_pGlobalContainer)
        g_pGlobalContainer = new GCObjectContainer();
}
