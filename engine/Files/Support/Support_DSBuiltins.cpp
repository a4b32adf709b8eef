/*
 * Registers the ds_ script builtins and holds the small helpers their bodies share for reading
 * arguments and writing results. DS_Init makes the mutex and the CRC table, then adds this file's
 * own rows, then calls each family's registrar in turn. A family passes its table to
 * DS_RegisterRows, which hands the rows on to Function_Add.
 */
#include "Files/Support/Support_DSBuiltins.h"

#include <cmath>

#include "Files/Base/Checksum.h"
#include "Files/Code/Code_Function.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_DsSetPrecision(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_DsPrecision = std::fabs(Arg_GetReal(args, 0));
}

void F_DsExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsMutexGuard guard;
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t kind = Arg_GetInt32(args, 1);
    // The range test comes first because kind indexes the table array.
    const bool exists = kind >= DS_KIND_MAP && kind < DS_KIND_COUNT && DsTable_Get(&g_DsTables[kind], index);
    DS_ResultReal(result, exists ? 1.0 : 0.0);
}

const DsBuiltinRow kRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
};

}  // namespace

void DS_RegisterRows(const DsBuiltinRow* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Function_Add(rows[i].name, rows[i].function, rows[i].argc, false);
}

void DS_Init()
{
    // Made before registration, because builtins such as ds_exists take a DsMutexGuard.
    DsMutex_Create();
    CRC32_InitTable();
    DS_RegisterRows(kRows, int32_t(sizeof(kRows) / sizeof(kRows[0])));
    DS_RegisterStackBuiltins();
    DS_RegisterQueueBuiltins();
    DS_RegisterListBuiltins();
    DS_RegisterMapBuiltins();
    DS_RegisterPriorityBuiltins();
    DS_RegisterGridBuiltins();
}

void DS_ResultReal(RValue& result, double value)
{
    // Lets go of the old result before it is overwritten.
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

void DS_ResultBool(RValue& result, bool value)
{
    RValue_Free(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void DS_ResultText(RValue& result, char* text)
{
    if (text)
        RValue_SetStringAdopt(&result, text);
    else
        RValue_SetString(&result, "");
}

const char* DS_ArgText(const RValue* args, int argc, int index)
{
    return index < argc ? RValue_Text(&args[index]) : nullptr;
}

bool DS_ArgLegacy(const RValue* args, int argc)
{
    // The count is tested first, so a two-argument call does not read args[2].
    return argc > 2 && Arg_GetInt32(args, 2) > 0;
}

void DS_DestroyArg(const RValue* args, int32_t kind)
{
    if (!DS_DestroyIndex(kind, Arg_GetInt32(args, 0)))
        DS_ReportMissing();
}
