// The command-line parameters for the extension interface.
#pragma once

#include <cstdint>

int32_t Parameter_Count();
// A new copy of one parameter; null outside the range.
char* Parameter_Get(int32_t index);
