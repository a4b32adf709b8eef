// The physics library's assertion hook. The library build ends the process
// on a failed assertion, so the layer tests each condition itself before it
// calls the library and reports a failed one here; the run goes on either way.
#pragma once

// Takes the condition and the text of the tested expression.
using PhysicsAssertHook = void (*)(bool condition, const wchar_t* expression);

// Does nothing until Physics_SetAssertHandler installs the handler.
extern PhysicsAssertHook g_PhysicsAssertHook;

// Installs Physics_AssertHandler as the hook.
void Physics_SetAssertHandler();
// A false condition prints "%ls %s" (the expression, the empty context)
// through the error print.
void Physics_AssertHandler(bool condition, const wchar_t* expression);
// Hands a failed condition to the hook (the handler prints only those);
// returns the condition. The checks pass on every ordinary call.
inline bool Physics_Check(bool condition, const wchar_t* expression)
{
    if (!condition)
        g_PhysicsAssertHook(condition, expression);
    return condition;
}
