#include "Files/Run/FrameState.h"

void Run_ResetFrameState() {}
