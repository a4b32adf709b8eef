// The process environment as the runner's services read it.
#pragma once

// A new UTF-8 copy of the variable's value (the memory manager's, cleared;
// the caller frees it), or null when the variable is not set.
char* Platform_GetEnv(const char* name);
