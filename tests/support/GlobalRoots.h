// What start-up makes while the game data loads: the global object holding
// the root container, both in the oldest generation. A test that collects
// installs them first, so that a container another test made unrooted is
// not freed under the objects it roots.
#pragma once

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"

inline void InstallGlobalObject()
{
    if (!g_pGlobalContainer)
        g_pGlobalContainer = new GCObjectContainer();
    if (!g_pGlobalObject) {
        g_GC.allocationGeneration = GC_LOAD_GENERATION;
        g_pGlobalObject = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_GC.allocationGeneration = 0;
        g_pGlobalContainer->generation = GC_LOAD_GENERATION;
        GCGen_WidenRange(&g_GC.generations[GC_LOAD_GENERATION], g_pGlobalContainer->tableIndex);
        for (auto& entry : *g_pGlobalContainer->set)
            GC_WriteBarrier(g_pGlobalContainer, entry.key);
    }
    // Under the name's id of now: a test that made the name tables again
    // hands the old id to the next new name, whose member would overwrite
    // the container's and leave it to be collected.
    g_pGlobalObject->AddObject("ObjectContainer", g_pGlobalContainer, 0);
    GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], g_pGlobalObject);
}
