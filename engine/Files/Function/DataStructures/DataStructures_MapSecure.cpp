// ds_map secure save and load, to files and buffers.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSSecure.h"

namespace {

// The result is written only when the save succeeds, and success is 0. After a failed save it
// keeps whatever value it had on entry.
void F_DsMapSecureSave(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t map = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (DsMap_SecureSaveFile(map, name))
        Result_SetReal(result, 0);
}

// The loader's return value goes straight to the script, so what a failed load looks like is
// decided in DsMap_SecureLoadFile, not here.
void F_DsMapSecureLoad(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, DsMap_SecureLoadFile(Arg_GetString(args, 0)));
}

void F_DsMapSecureLoadBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, DsMap_SecureLoadBuffer(Arg_GetInt32(args, 0)));
}

// Takes the map first and the buffer second. On success the answer is the count that
// DsMap_SecureSaveBuffer stored in written, while a failure leaves the result untouched, so a
// count of 0 is never reported for it.
void F_DsMapSecureSaveBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t map = Arg_GetInt32(args, 0);
    const int32_t handle = Arg_GetInt32(args, 1);
    int32_t written = 0;
    if (DsMap_SecureSaveBuffer(map, handle, &written))
        Result_SetReal(result, written);
}

const BuiltinRow kDataStructuresMapSecureRows[] = {
    {"ds_map_secure_save", F_DsMapSecureSave, 2, 0},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1, 0},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, 0},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_DataStructuresMapSecureRows = kDataStructuresMapSecureRows;
