#include "Files/Physics/Box2D/Physics_Assert.h"

#include <cstdio>

#include "Platform/ErrorPrint.h"

namespace {

constexpr int kAssertTextSize = 1024;
// Nothing sets a context for the physics calls, so it is always empty.
constexpr const char* kAssertContext = "";

void PhysicsAssert_Ignore(bool, const wchar_t*) { }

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
