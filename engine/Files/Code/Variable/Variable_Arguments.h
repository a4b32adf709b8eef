// The arguments of the running script: a script call sets them for its
// length and gives its caller's back afterwards; the argument variables read
// and write them.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

extern RValue* g_pScriptArguments;
extern int32_t g_ScriptArgumentCount;
