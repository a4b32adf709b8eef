// The miscellaneous family: alarms, events, debug output, variable access,
// the collector, dates and the game speed.
#pragma once

void InitMiscFunctions();
