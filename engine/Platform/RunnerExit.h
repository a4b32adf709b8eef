// Ending the process from anywhere in the runner.
#pragma once

// Flushes the consoles and ends the process with the code, without running
// the destructors of globals that other threads may still use.
[[noreturn]] void Runner_Exit(int code);
