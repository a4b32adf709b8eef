// The set-up every test environment starts from.
#pragma once

#include "Files/Code/Value/ScriptRef.h"

// The global container of roots that start-up makes before any script runs.
inline void TestEnvironment_MakeRoots()
{
    if (!g_pGlobalContainer)
        g_pGlobalContainer = new GCObjectContainer();
}
