/*
 * Registers read-only variables about the system and browser size. Each getter calls its source
 * function on every read, so nothing is cached here.
 */
#include "Files/Variable/Variable_System.h"

#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Platform/OS_System.h"
#include "Window/WindowPlatform.h"

namespace {

// Not a browser.
constexpr double kNoBrowser = -1.0;

// Value is a template argument, so each source function gets its own getter without a hand-written
// wrapper.
template <double (*Value)()>
bool Variable_GetSystem(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Value());
    return true;
}

// Wraps the constant as a function, because Variable_GetSystem accepts only functions.
double NoBrowser()
{
    return kNoBrowser;
}

}  // namespace

void VexaFunctions_InitVariables()
{
    Variable_BuiltIn_Add("os_type", Variable_GetSystem<OS_GetType>, nullptr, true);
    Variable_BuiltIn_Add("os_device", Variable_GetSystem<OS_GetDevice>, nullptr, true);
    Variable_BuiltIn_Add("os_version", Variable_GetSystem<OS_GetVersion>, nullptr, true);
    Variable_BuiltIn_Add("os_browser", Variable_GetSystem<NoBrowser>, nullptr, true);
    Variable_BuiltIn_Add("browser_width", Variable_GetSystem<Display_GetBrowserWidth>, nullptr, true);
    Variable_BuiltIn_Add("browser_height", Variable_GetSystem<Display_GetBrowserHeight>, nullptr, true);
}
