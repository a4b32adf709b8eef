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
// Hands a failed condition to the hook and keeps its text for
// Physics_Refuse.
void Physics_Fail(const wchar_t* expression);
// Hands a failed condition to Physics_Fail; returns the condition. The
// checks pass on every ordinary call.
inline bool Physics_Check(bool condition, const wchar_t* expression)
{
    if (!condition)
        Physics_Fail(expression);
    return condition;
}
// A call the layer does not make, right after the condition that failed:
// the game is told on the error console, in every build, once for the call
// ("Physics: a joint was refused: <condition>"); false, for the caller to
// return.
bool Physics_Refuse(const char* what);
