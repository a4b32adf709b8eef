// The machine identifier of the platform services.
#pragma once

// A new text (the memory manager's; the caller frees it): the machine's
// identifier, or "NOT SUPPORTED" when it cannot be read.
char* OS_GetMachineId();
