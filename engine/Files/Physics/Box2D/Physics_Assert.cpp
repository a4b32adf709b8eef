#include "Files/Physics/Box2D/Physics_Assert.h"

#include <cstdio>

#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int kAssertTextSize = 1024;
// Nothing sets a context for the physics calls, so it is always empty.
constexpr const char* kAssertContext = "";

void PhysicsAssert_Ignore(bool, const wchar_t*) { }

// The last condition that failed, which a refusal names.
const wchar_t* g_PhysicsFailure = L"";

}  // namespace

PhysicsAssertHook g_PhysicsAssertHook = PhysicsAssert_Ignore;

void Physics_SetAssertHandler()
{
    g_PhysicsAssertHook = Physics_AssertHandler;
}

void Physics_AssertHandler(bool condition, const wchar_t* expression)
{
    if (condition)
        return;
    char text[kAssertTextSize];
    snprintf(text, sizeof(text), "%ls %s", expression, kAssertContext);
    Error_Print("%s", text);
}

void Physics_Fail(const wchar_t* expression)
{
    g_PhysicsFailure = expression;
    g_PhysicsAssertHook(false, expression);
}

bool Physics_Refuse(const char* what)
{
    g_pErrorConsole->Output("Physics: %s was refused: %ls\n", what, g_PhysicsFailure);
    g_PhysicsFailure = L"";
    return false;
}
