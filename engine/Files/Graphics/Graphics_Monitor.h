// The monitor that holds the game window: its size and refresh rate, and the
// pacing's watch on it (a new monitor gives vertical-blank pacing a new try).
#pragma once

#include <cstdint>

// The monitor's rectangle size; the primary screen's metrics when it cannot be read.
void GR_D3D_GetMonitorSize(int32_t* width, int32_t* height);
// The refresh rate of the monitor's current mode; the device's rate when it is not known.
double GR_D3D_GetMonitorRefreshRate();
// After each present: a monitor other than the last one seen clears the
// reverted-to-sleep flag and empties the wait ring; a mode frequency more
// than 1% away from the refresh rate becomes the refresh rate.
void GR_D3D_TrackMonitor();
