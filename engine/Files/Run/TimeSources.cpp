#include "Files/Run/TimeSources.h"

void TimeSource_AdvanceRealTime(int64_t) {}

void HandleTimeSources() {}
