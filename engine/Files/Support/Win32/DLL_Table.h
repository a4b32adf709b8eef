// The DLL function table and the steps DLL_Define and DLL_Call share.
#pragma once

#include <cstdint>

#include "Files/Platform/cArray.h"
#include "Files/Support/Win32/DLL_Function.h"

struct DLLFunctionTable {
    cOwningArrayDelete<DLL_RFunction*> records;
    // Ids below this were returned by a successful definition.
    int32_t defined = 0;
};
extern DLLFunctionTable g_DLLFunctions;

// The record of an id that a definition returned, or null.
DLL_RFunction* DLL_DefinedFunction(int32_t id);
// The slot at the defined count, the table grown by 5 when it is full; false
// when it cannot grow.
bool DLL_ReserveSlot();
// Calls a plain or decorated export with the numbers and texts of its
// declared arguments and sets the result of its declared kind.
void DLL_Invoke(const DLL_RFunction* function, const double* numbers, const char* const* texts, RValue* result);
