// The guard against exhausting the native stack while runs nest (builtins
// calling back into bytecode). Each run checks the headroom when it starts
// and reports from ordinary code; a fault on the stack's guard page that
// still happens is caught on an alternate stack, where only write(2) and
// _exit are safe.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VMInternal.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"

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
struct sigaction g_PreviousAction;
alignas(16) char g_AltStack[64 * 1024];

void OnFault(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    if (g_pCurrentVMState && address < g_StackLow + 4096 && address + kGuardReach > g_StackLow) {
        ssize_t written = write(STDOUT_FILENO, kOverflowText, sizeof(kOverflowText));
        (void)written;
        _exit(1);
    }
    // Not an overflow: whoever handled the signal before us does.
    if ((g_PreviousAction.sa_flags & SA_SIGINFO) && g_PreviousAction.sa_sigaction) {
        g_PreviousAction.sa_sigaction(signal, info, context);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = g_PreviousAction.sa_handler == SIG_IGN ? SIG_DFL : g_PreviousAction.sa_handler;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

void InstallGuard()
{
    g_GuardInstalled = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
            g_StackLow = reinterpret_cast<uintptr_t>(low);
            g_StackHigh = g_StackLow + size;
        }
        pthread_attr_destroy(&attributes);
    }
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = g_AltStack;
        stack.ss_size = sizeof(g_AltStack);
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_PreviousAction);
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

void VMStack_CheckNativeHeadroom(const char* name)
{
    if (!g_GuardInstalled)
        InstallGuard();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (g_StackLow && here < g_StackHigh && here > g_StackLow && here - g_StackLow < kHeadroom)
        ReportOverflow(name);
}
