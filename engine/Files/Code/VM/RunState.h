// Whether the runner's main loop is running: objects run their "@@Dispose@@"
// methods only then.
#pragma once

extern bool g_MainLoopRunning;
