// The machine identifier of the platform services. The system's own
// identifier is never handed out: only keyed digests of it leave here.
#pragma once

#include <string>

// 40 lower-case hex digits: the SHA-1 of the salt followed by the machine's
// identifier ("NOT SUPPORTED" when it cannot be read).
std::string OS_MachineIdDigest(const char* salt);
// A new text (the memory manager's; the caller frees it): this machine's
// identifier for the game, a digest of the system's in the 36-character GUID
// form, or "NOT SUPPORTED" when the system's cannot be read.
char* OS_GetMachineId();
