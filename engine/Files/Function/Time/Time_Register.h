// The time-source family: time sources, call_later and the bpm conversions.
#pragma once

void InitTimeFunctions();
