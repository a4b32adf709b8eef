// The miscellaneous family: alarms, events, external calls, debug output,
// variable access, the collector, dates, the game speed and extension options.
#pragma once

void InitMiscFunctions();
