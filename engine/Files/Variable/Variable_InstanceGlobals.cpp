// Game-wide values registered among the instance variables: they ignore the
// instance, but only instances reach them (on a struct they are members).
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/Support_EventData.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/FrameState.h"

namespace {

// The object parameter is unnamed because the value is global: whichever instance is asked, the
// answer is the same.
bool Variable_Get_async_load(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_AsyncLoad);
    return true;
}

bool Variable_Get_event_data(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_EventData);
    return true;
}

bool Variable_Get_display_aa(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_D3D.aaMask);
    return true;
}

bool Variable_Get_delta_time(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(g_Frame.deltaTime));
    return true;
}

bool Variable_Get_webgl_enabled(VXObjectBase*, int32_t, RValue* out)
{
    // A constant, so script code that tests it takes the enabled branch.
    RValue_SetReal(out, 1.0);
    return true;
}

// These rows are filled in directly instead of through InstanceRow, so no instance is looked up
// before the getter runs. All five have a null setter and are read-only.
constexpr BuiltinVariableRow kVariableInstanceGlobalsRows[] = {
    {"async_load", Variable_Get_async_load, nullptr},       {"event_data", Variable_Get_event_data, nullptr},
    {"display_aa", Variable_Get_display_aa, nullptr},       {"delta_time", Variable_Get_delta_time, nullptr},
    {"webgl_enabled", Variable_Get_webgl_enabled, nullptr},
};

}  // namespace

BuiltinVariableRows VariableRows_InstanceGlobals()
{
    return RowsOf(kVariableInstanceGlobalsRows);
}
