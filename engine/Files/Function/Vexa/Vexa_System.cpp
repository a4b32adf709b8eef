// System queries of the platform family: the timer, the configuration, the
// system's facts and language, permissions, the network, pause and focus.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vexa/Vexa_InfoMap.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Networking/Network_ConnectionStatus.h"
#include "Files/Platform/OS_Language.h"
#include "Files/Platform/OS_MachineId.h"
#include "Files/Platform/OS_System.h"
#include "Files/Platform/Platform_Hooks.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Window/WindowPause.h"
#include "Window/WindowPlatform.h"

namespace {

// The identifier handed out in os_get_info is cut to this many characters.
constexpr size_t kMachineIdMaxLength = 2047;
// Matches the argument count of shop_leave_rating's row and the four texts passed to
// Shop_LeaveRating.
constexpr int32_t kShopRatingTexts = 4;

// A missing argument reads as an empty text, so callers need no null check for it.
const char* TextArg(int argc, RValue* args, int index)
{
    return index < argc ? Arg_GetString(args, index) : "";
}

void F_GetTimer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Microseconds as a real, exact up to 2^53.
    Result_SetReal(result, double(Timing_Microseconds()));
}

void F_GetPlatform(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // A constant 0, without asking the system.
    Result_SetReal(result, 0.0);
}

void F_GetDevice(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, OS_GetDevice());
}

void F_GetCPUDetails(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, OS_GetCPUDetails());
}

void F_GetConfig(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const char* name = g_GameHeader.configName;
    // A configuration name that is null or empty is reported as "Default".
    Result_SetString(result, name && *name ? name : "Default");
}

// Starts from the graphics map and adds the machine's own entries to it. The script receives the
// map's index, and nothing here destroys the map.
void F_OsGetInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const int32_t map = OS_GetInfoMap();
    // ScopedText owns the identifier's buffer until the function returns, after the text has been
    // added to the map.
    ScopedText id(OS_GetMachineId());
    // A shorter identifier passes whole; one of 3000 characters keeps its first 2047. The
    // temporary string lives until the call is over.
    DsMap_AddString(map, "udid", std::string(id.text).substr(0, kMachineIdMaxLength).c_str());
    DsMap_AddDouble(map, "is64bit", 1.0);
    Result_SetReal(result, double(map));
}

void F_OsGetLanguage(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetString(result, OS_GetLanguage());
}

void F_OsGetRegion(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Goes through Result_SetText, as base64_decode's allocated buffer does, and is not freed
    // here; the language above goes through Result_SetString.
    Result_SetText(result, OS_GetRegion());
}

// Serves both the request and the check, and answers 0 whatever permission is named.
void F_OsPermission(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

void F_CodeIsCompiled(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 1.0);
}

void F_ShopLeaveRating(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Each text is copied into a string of its own first, so all four pointers stay valid together
    // during the call below.
    std::string texts[kShopRatingTexts];
    for (int i = 0; i < kShopRatingTexts; ++i)
        texts[i] = TextArg(argc, args, i);
    Shop_LeaveRating(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str());
}

void F_OsIsPaused(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Reports the pause state kept elsewhere; focus is a separate query, so the two can differ.
    Result_SetReal(result, VexaFunctions_IsPaused() ? 1.0 : 0.0);
}

void F_WindowHasFocus(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_HasFocus() ? 1.0 : 0.0);
}

// Modes: 0 quiet, 1 (or none) the usual status, 2 trying to connect.
void F_OsIsNetworkConnected(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Indexed directly by the mode, so the order of the entries is the meaning of the script's
    // argument.
    static int32_t (*const kStatus[])() = {Net_StatusQuiet, Net_Status, Net_StatusTryConnect};
    const int32_t mode = argc > 0 ? Arg_GetInt32(args, 0) : 1;
    // Guards the table index: a mode such as 3 or -1 is logged and answered with false, without
    // any status query.
    if (mode < 0 || mode > 2) {
        g_pDebugConsole->Output("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n",
                                mode);
        Result_SetBool(result, false);
        return;
    }
    // Only status 2 counts as connected; every other value reads as false.
    Result_SetBool(result, kStatus[mode]() == 2);
}

void F_OsPowersaveEnable(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Without an argument, power saving is switched off.
    OS_SetPowerSave(argc > 0 && Arg_GetBool(args, 0));
}

void F_OsLockOrientation(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The result is 0 whether or not a lock follows. Only a positive argument locks, and 0 or a
    // negative one does nothing, so this builtin cannot release a lock.
    Result_SetReal(result, 0.0);
    if (argc > 0 && Arg_GetInt32(args, 0) > 0)
        OS_LockOrientation();
}

// Accepts its arguments without reading them and changes nothing.
void F_OsSetOrientationLock(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

// The Vexa_ timer and configuration names share their functions with get_timer and os_get_config.
// The platform, device and CPU queries have only a Vexa_ name in this table.
const BuiltinRow kVexaSystemRows[] = {
    {"shop_leave_rating", F_ShopLeaveRating, 4, 0},
    {"Vexa_GetTimer", F_GetTimer, 0, 0},
    {"Vexa_GetPlatform", F_GetPlatform, 0, 0},
    {"Vexa_GetDevice", F_GetDevice, 0, 0},
    {"Vexa_GetCPUDetails", F_GetCPUDetails, 0, 0},
    {"Vexa_GetConfig", F_GetConfig, 0, 0},
    {"get_timer", F_GetTimer, 0, 0},
    {"os_get_config", F_GetConfig, 0, 0},
    {"os_get_info", F_OsGetInfo, 0, 0},
    {"os_get_language", F_OsGetLanguage, 0, 0},
    {"os_get_region", F_OsGetRegion, 0, 0},
    {"os_request_permission", F_OsPermission, 1, 0},
    {"os_check_permission", F_OsPermission, 1, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0, 0},
};

const BuiltinRow kVexaPauseRows[] = {
    {"os_is_paused", F_OsIsPaused, 0, 0},
    {"window_has_focus", F_WindowHasFocus, 0, 0},
};

const BuiltinRow kVexaNetworkRows[] = {
    {"os_is_network_connected", F_OsIsNetworkConnected, 0, 0},
    {"os_powersave_enable", F_OsPowersaveEnable, 1, 0},
    {"os_lock_orientation", F_OsLockOrientation, 1, 0},
    {"os_set_orientation_lock", F_OsSetOrientationLock, 2, 0},
};

}  // namespace

// Three tables rather than one, because VexaFunctions_Init adds them at separate places: the
// system rows before the display rows, the pause rows after the device rows, and the network rows
// after the hash rows.
const std::span<const BuiltinRow> g_VexaSystemRows = kVexaSystemRows;
const std::span<const BuiltinRow> g_VexaPauseRows = kVexaPauseRows;
const std::span<const BuiltinRow> g_VexaNetworkRows = kVexaNetworkRows;
