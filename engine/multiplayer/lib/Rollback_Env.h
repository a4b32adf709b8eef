// The rollback library's debugging settings, read from environment variables.
#pragma once

#include <cstdint>

// True when the variable holds a non-zero number ("1", " 7") or "true" in any
// case; false when it is absent, empty or anything else.
bool Rollback_EnvFlag(const char* name);
// The variable's leading number ("150ms" is 150); 0 when there is none.
int32_t Rollback_EnvInt(const char* name);
