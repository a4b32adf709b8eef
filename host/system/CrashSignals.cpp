/*
 * Routes five crash signals through one dispatcher, which packs the kernel's details into a
 * CrashSignal and calls the installed handler. Installing again replaces that handler for the
 * whole process.
 */
#include "host/system/CrashSignals.h"

#include <execinfo.h>
#include <signal.h>
#include <string.h>

namespace host {

namespace {

constexpr size_t kCrashAltStackSize = 64 * 1024;
constexpr int kCrashSignalNumbers[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

alignas(16) char g_CrashAltStack[kCrashAltStackSize];
CrashHandler g_CrashHandler = nullptr;

void CrashSignalsDispatch(int number, siginfo_t* info, void*)
{
    const CrashSignal signal{number, sigabbrev_np(number), info->si_code, reinterpret_cast<uintptr_t>(info->si_addr)};
    g_CrashHandler(signal);
}

}  // namespace

void CrashSignals_Install(CrashHandler handler)
{
    void* warmUp[1];
    backtrace(warmUp, 1);

    // Set before the first sigaction, since a signal may arrive as soon as its action is in place.
    g_CrashHandler = handler;
    stack_t stack{};
    stack.ss_sp = g_CrashAltStack;
    stack.ss_size = sizeof(g_CrashAltStack);
    // The alternate stack belongs to the calling thread alone; SA_ONSTACK changes nothing for a
    // thread without one.
    sigaltstack(&stack, nullptr);

    struct sigaction action { };
    action.sa_sigaction = CrashSignalsDispatch;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int number : kCrashSignalNumbers)
        sigaction(number, &action, nullptr);
}

}  // namespace host
