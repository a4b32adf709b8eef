// The builtins of the interaction family, for its registrar.
#pragma once

#include "Files/Code/Builtin.h"

// Gives every declaration below the one signature a builtin must have to be registered. The macro
// is undefined after the last use, so it does not leak into files that include this header.
#define LX_INTERACTION_BUILTIN(name) void name(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)

// Dialogs.
LX_INTERACTION_BUILTIN(F_ShowMessage);
LX_INTERACTION_BUILTIN(F_ShowQuestion);
LX_INTERACTION_BUILTIN(F_ShowError);
LX_INTERACTION_BUILTIN(F_ShowInfo);
LX_INTERACTION_BUILTIN(F_LoadInfo);
LX_INTERACTION_BUILTIN(F_GetInteger);
LX_INTERACTION_BUILTIN(F_GetString);
LX_INTERACTION_BUILTIN(F_ShowMessageAsync);
LX_INTERACTION_BUILTIN(F_ShowQuestionAsync);
// Registered under two names, get_integer_async and get_string_async.
LX_INTERACTION_BUILTIN(F_GetStringAsync);
LX_INTERACTION_BUILTIN(F_GetLoginAsync);
LX_INTERACTION_BUILTIN(F_GetOpenFilename);
LX_INTERACTION_BUILTIN(F_GetSaveFilename);
LX_INTERACTION_BUILTIN(F_GetOpenFilenameExt);
LX_INTERACTION_BUILTIN(F_GetSaveFilenameExt);

// Keyboard and mouse.
LX_INTERACTION_BUILTIN(F_KeyboardGetNumlock);
LX_INTERACTION_BUILTIN(F_KeyboardSetNumlock);
LX_INTERACTION_BUILTIN(F_KeyboardKeyPress);
LX_INTERACTION_BUILTIN(F_KeyboardKeyRelease);
LX_INTERACTION_BUILTIN(F_KeyboardSetMap);
LX_INTERACTION_BUILTIN(F_KeyboardGetMap);
LX_INTERACTION_BUILTIN(F_KeyboardUnsetMap);
LX_INTERACTION_BUILTIN(F_KeyboardCheck);
LX_INTERACTION_BUILTIN(F_KeyboardCheckPressed);
LX_INTERACTION_BUILTIN(F_KeyboardCheckReleased);
// Asks the host for the key's present state, where the three checks above use the input state
// gathered for the frame.
LX_INTERACTION_BUILTIN(F_KeyboardCheckDirect);
LX_INTERACTION_BUILTIN(F_MouseCheckButton);
LX_INTERACTION_BUILTIN(F_MouseCheckButtonPressed);
LX_INTERACTION_BUILTIN(F_MouseCheckButtonReleased);
LX_INTERACTION_BUILTIN(F_MouseWheelUp);
LX_INTERACTION_BUILTIN(F_MouseWheelDown);
// Stands behind all four keyboard_virtual names; it has an empty body and leaves the result as the
// caller set it up.
LX_INTERACTION_BUILTIN(F_KeyboardVirtualNothing);
LX_INTERACTION_BUILTIN(F_KeyboardClear);
LX_INTERACTION_BUILTIN(F_MouseClear);
LX_INTERACTION_BUILTIN(F_IoClear);
LX_INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable);
// Has an empty body too, and leaves the result alone.
LX_INTERACTION_BUILTIN(F_BrowserInputCapture);

#undef LX_INTERACTION_BUILTIN

// The double-click switch of device_mouse_dbclick_enable (nothing else reads it).
extern bool g_MouseDoubleClickEnabled;
