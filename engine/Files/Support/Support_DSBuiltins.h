// What the ds builtin families share: the registrars each family file
// provides, in the order DS_Init calls them, and the argument and result
// helpers of their bodies.
#pragma once

#include <cstdint>

#include "Files/Code/Arguments.h"
#include "Files/Code/Builtin.h"
#include "Files/Support/Support_DS.h"
#include "Platform/ErrorPrint.h"

// A family's table of builtins, registered in order.
struct DsBuiltinRow {
    const char* name;
    BuiltinFunction function;
    int32_t argc;
};
void DS_RegisterRows(const DsBuiltinRow* rows, int32_t count);

void DS_RegisterStackBuiltins();
void DS_RegisterQueueBuiltins();
void DS_RegisterListBuiltins();
void DS_RegisterMapBuiltins();
void DS_RegisterPriorityBuiltins();
void DS_RegisterGridBuiltins();

// The structure an argument names, or null after "Data structure with index does not exist.".
template <typename T>
T* DS_ArgStructure(const RValue* args, int index, int32_t kind)
{
    return static_cast<T*>(DsTable_GetOrReport(&g_DsTables[kind], Arg_GetInt32(args, index)));
}

// A new structure in the first free slot of its table; the index as the result.
template <typename T>
void DS_CreateInto(RValue& result, int32_t kind, T* structure)
{
    const int32_t index = DsTable_NewIndex(&g_DsTables[kind]);
    if (index < 0) {
        delete structure;
        Error_Print("Unable to make another data structure");
        return;
    }
    g_DsTables[kind].slots[index] = structure;
    RValue_Free(&result);
    RValue_SetReal(&result, double(index));
}

void DS_ResultReal(RValue& result, double value);
void DS_ResultBool(RValue& result, bool value);
// Takes over a new text (null gives the empty string).
void DS_ResultText(RValue& result, char* text);
// The text of argument index when it is a string, else null.
const char* DS_ArgText(const RValue* args, int argc, int index);
// The read builtins' third argument: legacy when it is above 0.
bool DS_ArgLegacy(const RValue* args, int argc);
// The destroy builtins' body.
void DS_DestroyArg(const RValue* args, int32_t kind);
