// The guard against exhausting the native stack while runs nest (builtins
// calling back into bytecode). Each run checks the headroom when it starts
// and reports from ordinary code; a fault on the stack's guard page that
// still happens is caught on an alternate stack, where only raw writes and
// leaving at once are safe.
#include <cstdio>
#include <cstdlib>

#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"
#include "host/system/SignalSafe.h"
#include "host/system/StackGuard.h"

namespace {

// Written with its terminating zero byte.
constexpr char kOverflowText[] = "Stack Overflow detected!!! exiting...";
static_assert(sizeof(kOverflowText) == 38);
// Below this much native stack a new run is not started.
constexpr uintptr_t kHeadroom = 256 * 1024;
// Faults this far below the stack's low end count as an overflow.
constexpr uintptr_t kGuardReach = 1024 * 1024;

uintptr_t g_StackLow = 0;
uintptr_t g_StackHigh = 0;
bool g_GuardInstalled = false;

// An overflow ends the process here; any other fault goes on to whoever handled it before.
void OnFault(uintptr_t address)
{
    if (g_pCurrentVMState && address < g_StackLow + 4096 && address + kGuardReach > g_StackLow) {
        host::SignalSafe_Write(host::kStandardOutput, kOverflowText, sizeof(kOverflowText));
        host::SignalSafe_Exit(1);
    }
}

void InstallGuard()
{
    g_GuardInstalled = true;
    host::StackGuard_GetBounds(&g_StackLow, &g_StackHigh);
    host::StackGuard_Install(OnFault);
}

[[noreturn]] void ReportOverflow(const char* name)
{
    fwrite(kOverflowText, 1, sizeof(kOverflowText), stdout);
    fflush(stdout);
    if (g_CommandLine.headless)
        Error_Print("Stack overflow detected - %s", name ? name : "");
    else
        g_RuntimeServices.messageBox(name ? name : "");
    exit(1);
}

}  // namespace

void VMStack_Overflow()
{
    fwrite(kOverflowText, 1, sizeof(kOverflowText), stdout);
    fflush(stdout);
    exit(1);
}

void VMStack_CheckNativeHeadroom(const char* name)
{
    if (!g_GuardInstalled)
        InstallGuard();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (g_StackLow && here < g_StackHigh && here > g_StackLow && here - g_StackLow < kHeadroom)
        ReportOverflow(name);
}
