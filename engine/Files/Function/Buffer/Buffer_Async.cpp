// Asynchronous buffer saves and loads, single or in groups.
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_BufferSaveAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All four arguments are read before the permission check, so they are converted even when the
    // save is then refused.
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    const int32_t size = Arg_GetIndex(args, 3);
    Result_SetReal(result, -1);
    // Asked before the lookup: a refused save returns -1 without complaining about the handle.
    if (!BufferAsync_MaySave())
        return;
    if (IBuffer* buffer = Buffer_Lookup(handle))
        Result_SetReal(result, BufferAsync_Save(buffer, fileName, offset, size));
}

void F_BufferLoadAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    const int32_t size = Arg_GetIndex(args, 3);
    Result_SetReal(result, -1);
    // The lookup only checks the handle and reports a bad one. The load is given the handle
    // itself, where the save above is given the buffer pointer. The permission test comes first,
    // so a refused load prints no handle message.
    if (BufferAsync_MayLoad() && Buffer_Lookup(handle))
        Result_SetReal(result, BufferAsync_Load(handle, fileName, offset, size));
}

void F_BufferAsyncGroupBegin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Gives no result; the id or status of the group comes from the matching end call.
    BufferAsync_GroupBegin(Arg_GetString(args, 0));
}

void F_BufferAsyncGroupEnd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, BufferAsync_GroupEnd());
}

void F_BufferAsyncGroupOption(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Only text and flag options turn this into 1. Location and integer options are applied too,
    // yet still return 0, the same as an unknown one.
    Result_SetReal(result, 0);
    const char* option = Arg_GetString(args, 0);
    // The name can come back null, and it must not reach the option lookup.
    if (!option)
        return;
    // The second argument is read inside each case, because the option's kind decides whether it
    // is taken as text, a boolean or an integer.
    switch (BufferAsync_OptionKind(option)) {
    case BUFFER_ASYNC_OPTION_TEXT:
        BufferAsync_SetTextOption(option, Arg_GetString(args, 1));
        Result_SetReal(result, 1);
        return;
    case BUFFER_ASYNC_OPTION_FLAG:
        BufferAsync_SetShowDialog(Arg_GetBool(args, 1));
        Result_SetReal(result, 1);
        return;
    case BUFFER_ASYNC_OPTION_LOCATION:
        BufferAsync_AllowTemporaryLocation(Arg_GetString(args, 1));
        return;
    case BUFFER_ASYNC_OPTION_INTEGER:
        BufferAsync_SetIntegerOption(option, Arg_GetInt32(args, 1));
        return;
    case BUFFER_ASYNC_OPTION_UNKNOWN:
        Console_Printf("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
        return;
    }
}

// buffer_async_group_end reads no arguments, hence its 0.
const BuiltinRow kBufferAsyncRows[] = {
    {"buffer_save_async", F_BufferSaveAsync, 4, 0},
    {"buffer_load_async", F_BufferLoadAsync, 4, 0},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, 0},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0, 0},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferAsyncRows = kBufferAsyncRows;
