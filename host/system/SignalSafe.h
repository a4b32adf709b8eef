// Output from inside a signal handler, where only async-signal-safe calls
// may be made: raw writes to a descriptor and leaving at once.
#pragma once

#include <cstddef>

namespace host {

constexpr int kStandardOutput = 1;

// Writes every byte, again after an interruption; false when a write fails.
bool SignalSafe_Write(int descriptor, const void* bytes, size_t length);
// Ends the process at once: no exit handlers run and stdio is not flushed.
[[noreturn]] void SignalSafe_Exit(int code);

}  // namespace host
