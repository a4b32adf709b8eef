// Builtin calls made the light way: a row flagged BUILTIN_LIGHT runs without
// the call-stack record and the root-stack entry that a full call gives it.
// The rare moments that read them while it runs (an error report, script
// code that converting a struct argument calls) complete the call first, so
// that they find both as a full call leaves them.
#pragma once

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"

struct LightCall {
    LightCall* outer;
    const RFunction* row;
    RFunction* savedBuiltin;
    CallStackFrame record;
    bool completed;
};

// The innermost light call running, or null.
extern LightCall* g_pLightCall;

// Gives the innermost light call its record and root-stack entry, once.
void LightCall_Complete();
// Takes back what completing a call gave it.
void LightCall_Undo(LightCall* call);

// A light call of a row for the scope's lifetime: the row is the current
// builtin, for the argument getters' messages, and whatever completed the
// call is undone on every way out.
class LightCallScope {
public:
    explicit LightCallScope(RFunction* row) : m_call{g_pLightCall, row, g_pCurrentBuiltin, {}, false}
    {
        g_pLightCall = &m_call;
        g_pCurrentBuiltin = row;
    }
    ~LightCallScope()
    {
        g_pCurrentBuiltin = m_call.savedBuiltin;
        g_pLightCall = m_call.outer;
        if (m_call.completed) [[unlikely]]
            LightCall_Undo(&m_call);
    }
    LightCallScope(const LightCallScope&) = delete;
    LightCallScope& operator=(const LightCallScope&) = delete;

private:
    LightCall m_call;
};
