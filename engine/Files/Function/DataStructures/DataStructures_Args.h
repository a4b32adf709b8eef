// What the ds binding files share: reading a structure argument, and the
// results of the create and write builtins.
#pragma once

#include <cstdint>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Support/DS/Support_DS.h"
#include "Platform/ErrorPrint.h"

// The structure of an index, or null after "Data structure with index does
// not exist.". A row reads its other arguments first (Arguments.h).
template <typename T>
T* DS_Structure(int32_t index, int32_t kind)
{
    return static_cast<T*>(DsTable_GetOrReport(&g_DsTables[kind], index));
}

// For a row whose only argument read is the structure.
template <typename T>
T* DS_ArgStructure(const RValue* args, int index, int32_t kind)
{
    return DS_Structure<T>(Arg_GetInt32(args, index), kind);
}

// The index of a new structure as the result; -1 is reported and leaves the result alone.
inline void DS_ResultNew(RValue& result, int32_t index)
{
    if (index < 0) {
        Error_Print("Unable to make another data structure");
        return;
    }
    Result_SetReal(result, double(index));
}

// The structure's text form as the result; none when the text would pass
// the string limit (reported).
template <typename T>
void DS_ResultWritten(RValue& result, const T* structure)
{
    char* text;
    structure->Write(&text);
    Result_SetText(result, text);
}

// The text of argument index when it is a string, else null.
inline const char* DS_ArgText(const RValue* args, int argc, int index)
{
    return index < argc ? RValue_Text(&args[index]) : nullptr;
}

// The read builtins' third argument: legacy when it is above 0.
inline bool DS_ArgLegacy(const RValue* args, int argc)
{
    return argc > 2 && Arg_GetInt32(args, 2) > 0;
}

// The destroy builtins' body.
inline void DS_DestroyArg(const RValue* args, int32_t kind)
{
    if (!DS_DestroyIndex(kind, Arg_GetInt32(args, 0)))
        DS_ReportMissing();
}
