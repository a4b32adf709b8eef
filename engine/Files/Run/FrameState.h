// The per-game frame state that PrepareGame resets; filled by the frame issue.
#pragma once

#include <cstdint>

void Run_ResetFrameState();
