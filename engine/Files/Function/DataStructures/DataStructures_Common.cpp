// The builtins of every ds kind: the comparison precision and whether a
// structure exists.
#include <cmath>

#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"

namespace {

void F_DsSetPrecision(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The absolute value keeps the shared precision from being negative: -0.01 is stored as 0.01.
    g_DsPrecision = std::fabs(Arg_GetReal(args, 0));
}

void F_DsExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Held until return, so the table lookup runs under the lock.
    DsMutexGuard guard;
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t kind = Arg_GetInt32(args, 1);
    // The range test comes first, so an unknown kind does not index g_DsTables: a kind equal to
    // DS_KIND_COUNT answers 0 without a lookup.
    const bool exists = kind >= DS_KIND_MAP && kind < DS_KIND_COUNT && DsTable_Get(&g_DsTables[kind], index);
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

const BuiltinRow kDataStructuresCommonRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1, 0},
    {"ds_exists", F_DsExists, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_DataStructuresCommonRows = kDataStructuresCommonRows;
