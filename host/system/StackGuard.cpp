/*
 * Reads the calling thread's stack bounds and puts a SIGSEGV handler in front of the one already
 * there. Installing stores the check, provides an alternate stack where there is none, then swaps
 * the handlers and keeps the old one. On a fault the handler runs the check and hands the signal
 * on by way of that saved action.
 */
#include "host/system/StackGuard.h"

#include <pthread.h>
#include <signal.h>

namespace host {

namespace {

StackFaultCheck g_StackFaultCheck = nullptr;
struct sigaction g_StackGuardPrevious;
alignas(16) char g_StackGuardAltStack[64 * 1024];

void StackGuardOnFault(int signal, siginfo_t* info, void* context)
{
    g_StackFaultCheck(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
    // SA_SIGINFO tells which kind of handler was saved; only the three-argument kind is called
    // directly.
    if ((g_StackGuardPrevious.sa_flags & SA_SIGINFO) && g_StackGuardPrevious.sa_sigaction) {
        g_StackGuardPrevious.sa_sigaction(signal, info, context);
        return;
    }
    // The fault happens again on return and meets the earlier handler.
    struct sigaction fallback { };
    // Ignoring a fault that repeats on return would not get past it, so SIG_IGN becomes the
    // default action.
    fallback.sa_handler = g_StackGuardPrevious.sa_handler == SIG_IGN ? SIG_DFL : g_StackGuardPrevious.sa_handler;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

}  // namespace

bool StackGuard_GetBounds(uintptr_t* low, uintptr_t* high)
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return false;
    void* stackLow = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &stackLow, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known)
        return false;
    *low = reinterpret_cast<uintptr_t>(stackLow);
    *high = *low + size;
    return true;
}

void StackGuard_Install(StackFaultCheck check)
{
    // Set before the handler goes in, which calls it without a null test.
    g_StackFaultCheck = check;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = g_StackGuardAltStack;
        stack.ss_size = sizeof(g_StackGuardAltStack);
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action { };
    action.sa_sigaction = StackGuardOnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_StackGuardPrevious);
}

}  // namespace host
