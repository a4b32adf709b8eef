/*
 * Builds the table through which extension libraries reach the engine. Many entries are engine
 * functions used as they are; the RunnerInterface_ adapters fill the places where an engine
 * service needs other arguments, a lock or another form of result. Filling the table calls none of
 * these services, it only stores their addresses.
 */
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Files/Extension/VXRunnerInterface.h"
#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/IO/Http/LoadSave_Http.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Download.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/GamePaths.h"
#include "Platform/ErrorPrint.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"
#include "Window/MessageBox.h"

namespace {

// A flag libraries may read; the runner never sets it.
const int32_t g_RunnerInterfaceFlag = 0;

}  // namespace

// The values carry no member names, so each lands by its position and this list must keep the
// order of VXRunnerInterface. The compiler rejects a function of the wrong type, but two
// neighbours with the same signature, such as the Allow entries, could trade places unnoticed. A
// list cut short would also compile and leave the last entries null. The lone nullptr fills
// unused31 and keeps the later entries in place. RunnerInterface_StructAddInt stands twice on
// purpose, for StructAddInt and for StructAddInt32. The two entries with & are addresses of
// variables, so libraries see their current values.
void RunnerInterface_Fill(VXRunnerInterface* table)
{
    *table = VXRunnerInterface{
        DebugConsole_Printf,
        RunnerInterface_OutputPrint,
        Win32_MessageBox,
        Error_Print,
        Code_Alloc,
        Code_Realloc,
        Mem_Free,
        String_Duplicate,
        Arg_GetBool,
        Arg_GetFloat,
        Arg_GetReal,
        Arg_GetInt32,
        Arg_GetUInt32,
        Arg_GetInt64,
        Arg_GetPointerStrict,
        Arg_GetPointer,
        Arg_GetString,
        RValue_GetBool,
        RunnerInterface_ValueReal,
        RValue_GetPointer,
        RValue_GetInt64,
        RValue_GetInt32,
        RValue_Hash,
        RunnerInterface_ArraySetEntry,
        RunnerInterface_ArrayGetEntry,
        RValue_Copy,
        RValue_GetKind,
        RunnerInterface_ValueFree,
        RValue_SetString,
        RunnerInterface_ArrayFromReals,
        Script_FindId,
        nullptr,
        Function_Find,
        LoadSave_HttpGet,
        LoadSave_HttpPost,
        RunnerInterface_HttpRequest,
        Sprite_Add_OnHttpResult,
        Sprite_Add_HttpCleanup,
        Sprite_AddAsyncRequest,
        Timing_Microseconds,
        Timing_Sleep,
        RunnerInterface_MutexCreate,
        RunnerInterface_MutexDestroy,
        Mutex_Lock,
        Mutex_Unlock,
        Async_PostMapEvent,
        Async_PostMapBufferEvent,
        DsMap_CreateFromPairs,
        DsMap_AddDouble,
        DsMap_AddString,
        DsMap_AddInt64,
        RunnerInterface_BufferGetContent,
        RunnerInterface_BufferWriteContent,
        Buffer_Create,
        &g_RunnerInterfaceFlag,
        &g_AsyncNextId,
        DsList_Create,
        DsMap_AddList,
        DsList_AddMap,
        DsMap_Clear,
        DsList_Clear,
        LoadSave_FileExistsInBundle,
        RunnerInterface_ResolveReadPath,
        LoadSave_SaveFileExists,
        RunnerInterface_ResolveWritePath,
        RunnerInterface_Base64Encode,
        DsList_AddInt64,
        RunnerInterface_AllowReadDirectory,
        RunnerInterface_AllowReadFile,
        RunnerInterface_AllowWriteDirectory,
        RunnerInterface_AllowWriteFile,
        RValue_KindName,
        DsMap_AddKeyBool,
        DsMap_AddKeyValue,
        DsMap_Destroy,
        RunnerInterface_StructCreate,
        RunnerInterface_StructAddBool,
        RunnerInterface_StructAddReal,
        RunnerInterface_StructAddInt,
        RunnerInterface_StructAddValue,
        RunnerInterface_StructAddString,
        RunnerInterface_IsUnderReadDirectory,
        RunnerInterface_IsWritePathListed,
        RunnerInterface_AddReadPath,
        Directory_Exists,
        Buffer_Get,
        RunnerInterface_BufferGetCursor,
        RunnerInterface_BufferGetData,
        GetSavePrePend,
        RunnerInterface_StructAddInt,
        RunnerInterface_StructAddInt64,
        RunnerInterface_StructGetMember,
        RunnerInterface_StructGetKeys,
        RunnerInterface_ArgStruct,
    };
}
