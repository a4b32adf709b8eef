/*
 * Answers where the running script's arguments are: in a run's current frame while g_pArgumentsRun
 * is set, otherwise in the two globals. A scope object swaps all three and restores them, so
 * scopes must end in reverse order.
 */
#include "Files/Code/Variable/Variable_Arguments.h"

#include "Files/Code/VM/VM.h"

RValue* g_pScriptArguments = nullptr;
int32_t g_ScriptArgumentCount = 0;
const VMState* g_pArgumentsRun = nullptr;

ScriptArguments Script_Arguments()
{
    if (const VMState* run = g_pArgumentsRun)
        return {VM_Arguments(run), run->frame->argumentCount};
    return {g_pScriptArguments, g_ScriptArgumentCount};
}

ScriptArgumentsScope::ScriptArgumentsScope(RValue* values, int32_t count)
    : m_savedValues(g_pScriptArguments), m_savedCount(g_ScriptArgumentCount), m_savedRun(g_pArgumentsRun)
{
    g_pScriptArguments = values;
    g_ScriptArgumentCount = count;
    // Script_Arguments prefers a run, so one left here would hide the new values.
    g_pArgumentsRun = nullptr;
}

ScriptArgumentsScope::~ScriptArgumentsScope()
{
    g_pScriptArguments = m_savedValues;
    g_ScriptArgumentCount = m_savedCount;
    g_pArgumentsRun = m_savedRun;
}
