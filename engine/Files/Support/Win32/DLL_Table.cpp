/*
 * Holds the records of defined library functions in one array, where a function's id is its index.
 * The array grows in steps, so it can be longer than the number of defined ids. DLL_GetFunction
 * checks an id against the length and can reach a reserved slot, while DLL_DefinedFunction stops
 * at the defined count.
 */
#include "Files/Support/Win32/DLL_Table.h"

#include "Files/Code/Value/RValue.h"
#include "Platform/MemoryManager.h"

DLLFunctionTable g_DLLFunctions;

namespace {

constexpr uint64_t kGrowth = 5;

}  // namespace

DLL_RFunction::DLL_RFunction(void* library, const char* resolvedPath, const char* exportName)
    : path(String_Duplicate(resolvedPath)), module(library), name(String_Duplicate(exportName))
{ }

DLL_RFunction::~DLL_RFunction()
{
    MemoryManager_Free(path);
    MemoryManager_Free(name);
}

DLL_RFunction* DLL_GetFunction(int32_t id)
{
    if (id < 0 || uint64_t(id) >= g_DLLFunctions.records.length)
        return nullptr;
    return g_DLLFunctions.records.data[id];
}

DLL_RFunction* DLL_DefinedFunction(int32_t id)
{
    return id >= 0 && id < g_DLLFunctions.defined ? g_DLLFunctions.records.data[id] : nullptr;
}

// With 5 defined and length 5, the length becomes 10 and slot 5 is free. The defined count is not
// raised here, so until it is, the next call clears and offers the same slot again.
bool DLL_ReserveSlot()
{
    cOwningArrayDelete<DLL_RFunction*>& records = g_DLLFunctions.records;
    const uint64_t slot = uint64_t(g_DLLFunctions.defined);
    if (slot < records.length) {
        records.ClearElement(slot);
        return true;
    }
    return records.SetLength(slot + kGrowth);
}

void DLL_FreeTable()
{
    g_DLLFunctions.records.SetLength(0);
    g_DLLFunctions.defined = 0;
}
