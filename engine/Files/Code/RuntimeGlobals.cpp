/*
 * Sets up the script runtime's shared tables in one call and frees the collector's two in another.
 * Set-up also hands the memory manager a callback that totals the free bytes of two script pools.
 */
#include "Files/Code/RuntimeGlobals.h"

#include "Files/Base/Random.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kNameTableLength = 8;

// What the value-cell and struct-block pools hold free.
int64_t ScriptPoolsFreeBytes()
{
    return RValuePool_GetFreeBytes() + VXObjectBase_StructBlocksFreeBytes();
}

}  // namespace

void Runtime_InitGlobals()
{
    MemoryManager_SetPoolFreeBytes(ScriptPoolsFreeBytes);
    GC_InitTable();
    GC_InitGenerations();
    Variable_InitNameTables(kNameTableLength, kNameTableLength, 0);
    Random_SetSeed(0);
}

void Runtime_FreeGlobals()
{
    // The generations were made after the object table, so they go first.
    GC_FreeGenerations();
    GC_FreeTable();
}
