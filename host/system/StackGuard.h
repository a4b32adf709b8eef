// The native stack of a thread, and a last look at a fault on its guard page:
// a fault there cannot be handled on the stack that overflowed, so it is
// caught on an alternate stack.
#pragma once

#include <cstdint>

namespace host {

// The lowest address of the calling thread's stack and one past its
// highest; false when the system does not say.
bool StackGuard_GetBounds(uintptr_t* low, uintptr_t* high);

// Sees the faulting address of a segmentation fault first, inside the signal
// handler (only async-signal-safe calls). When it returns, the fault goes on
// to the handler that was installed before, or to the default action.
using StackFaultCheck = void (*)(uintptr_t address);

// Installs the check for segmentation faults of the calling thread, on an
// alternate stack (the thread's own when it has one already).
void StackGuard_Install(StackFaultCheck check);

}  // namespace host
