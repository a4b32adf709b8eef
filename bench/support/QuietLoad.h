// What a benchmark that loads game data sets up first: quiet consoles and
// the global container of roots that start-up makes.
#pragma once

#include "Files/Code/Value/ScriptRef.h"
#include "Platform/Console.h"

inline void Bench_QuietLoad()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    if (!g_pGlobalContainer)
        g_pGlobalContainer = new GCObjectContainer();
}
