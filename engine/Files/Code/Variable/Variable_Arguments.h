// The arguments of the running script: a script call sets them for its
// length and gives its caller's back afterwards; the argument variables read
// and write them.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

struct VMState;

// The arguments the running script got where no interpreter run keeps them:
// compiled code and the copies script_execute makes.
extern RValue* g_pScriptArguments;
extern int32_t g_ScriptArgumentCount;

// The run whose running frame holds the running script's arguments, or null
// where the two above hold them. A script call of that run then switches
// its frame only, not these.
extern const VMState* g_pArgumentsRun;

struct ScriptArguments {
    RValue* values;
    int32_t count;
};

// The running script's arguments, wherever they are kept.
ScriptArguments Script_Arguments();

// Sets the running script's arguments for its length and gives the ones
// before it back at its end.
class ScriptArgumentsScope {
public:
    ScriptArgumentsScope(RValue* values, int32_t count);
    ~ScriptArgumentsScope();
    ScriptArgumentsScope(const ScriptArgumentsScope&) = delete;
    ScriptArgumentsScope& operator=(const ScriptArgumentsScope&) = delete;

private:
    RValue* m_savedValues;
    int32_t m_savedCount;
    const VMState* m_savedRun;
};
