// The clipboard as text, and the native handles extensions ask for.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Window/Window.h"
#include "Window/WindowPlatform.h"

namespace {

// Connects script code to the clipboard's text and to two native handles, the window and the
// graphics device. Each body makes one call or read and converts the answer, and no state is kept
// here. The rows form two tables, exported as separate spans, so they can be placed apart in the
// builtin order.
void F_ClipboardHasText(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Clipboard_HasText() ? 1.0 : 0.0);
}

void F_ClipboardSetText(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // A call without arguments puts empty text on the clipboard; argc is tested first so that
    // args[0] is not read then.
    Clipboard_SetText(argc > 0 ? Arg_GetString(args, 0) : "");
}

void F_ClipboardGetText(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetText(result, Clipboard_GetText());
}

void F_WindowHandle(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetPointer(result, reinterpret_cast<intptr_t>(Window_Handle()));
}

// The handle is returned as a pointer value, so is_ptr accepts it and is_real does not.
void F_WindowDevice(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetPointer(result, reinterpret_cast<intptr_t>(g_D3D.device));
}

const BuiltinRow kMiscClipboardRows[] = {
    {"clipboard_has_text", F_ClipboardHasText, 0, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1, 0},
    {"clipboard_get_text", F_ClipboardGetText, 0, 0},
};

const BuiltinRow kMiscWindowRows[] = {
    {"window_handle", F_WindowHandle, 0, 0},
    {"window_device", F_WindowDevice, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscClipboardRows = kMiscClipboardRows;
const std::span<const BuiltinRow> g_MiscWindowRows = kMiscWindowRows;
