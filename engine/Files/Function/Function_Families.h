// Registers every builtin family, in the fixed start-up order.
#pragma once

void InitLXLFunctions();
