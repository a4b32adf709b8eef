// Mouse 0 and the keyboard, through the input subsystem's frame side.
#include "Files/Base/UTF8.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Room/WindowView.h"
#include "Files/Variable/Variable_Rows.h"

namespace {

// Device 0's window position mapped into the room through the views.
bool Variable_Get_mouse_x(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Window_GetMouseRoomX(0));
    return true;
}

bool Variable_Get_mouse_y(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Window_GetMouseRoomY(0));
    return true;
}

// Get has to be a function without parameters. IO_GetKeyboardKey and IO_GetLastKey fit as they
// are, while the mouse functions take a device and need the wrappers below.
template <int32_t (*Get)()>
bool Variable_GetInput(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Get());
    return true;
}

// The input subsystem keeps only the values it accepts.
template <void (*Set)(int32_t)>
bool Variable_SetInput(VXObjectBase*, int32_t, const RValue* value)
{
    // The script's number is rounded to an integer before the input subsystem sees it.
    Set(Variable_Round(Variable_Real(value)));
    return true;
}

// This and the next three functions fix the device to 0, which gives the mouse functions the
// signatures that Variable_GetInput and Variable_SetInput accept.
int32_t MouseButton()
{
    return IO_GetMouseButton(0);
}
int32_t MouseLastButton()
{
    return IO_GetMouseLastButton(0);
}
void SetMouseButton(int32_t button)
{
    IO_SetMouseButton(button, 0);
}
void SetMouseLastButton(int32_t button)
{
    IO_SetMouseLastButton(button, 0);
}

bool Variable_Get_keyboard_lastchar(VXObjectBase*, int32_t, RValue* out)
{
    // Has room for the four bytes of the longest UTF-8 character and a terminator. The array
    // starts as zeros, so the text is terminated whatever its length, and code 0 gives an empty
    // string. A negative code keeps only its low byte: -23 becomes 233.
    char text[5] = {};
    char* cursor = text;
    // A sign-extended byte (a raw recording's) reads as that byte's own character.
    if (const int32_t code = IO_GetLastChar())
        UTF8_PutChar(&cursor, UTF8_Encodable(code < 0 ? uint32_t(code) & 0xFF : uint32_t(code)));
    RValue_SetString(out, text);
    return true;
}

bool Variable_Set_keyboard_lastchar(VXObjectBase*, int32_t, const RValue* value)
{
    // A value that is not a string changes nothing, yet the write succeeds. This differs from
    // keyboard_string, where such a value empties the text.
    if (RValue_Kind(value) == VALUE_STRING)
        IO_SetLastChar(RValue_Text(value));
    return true;
}

bool Variable_Get_keyboard_string(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetString(out, IO_GetKeyboardString());
    return true;
}

// Any value that is no string empties the text.
bool Variable_Set_keyboard_string(VXObjectBase*, int32_t, const RValue* value)
{
    IO_SetKeyboardString(RValue_Text(value));
    return true;
}

// Makes a row from a matching getter and setter, both fixed at compile time. The character and
// string variables do not fit, since they deal in text and not in an int32_t.
template <int32_t (*Get)(), void (*Set)(int32_t)>
constexpr BuiltinVariableRow InputRow(const char* name)
{
    return {name, Variable_GetInput<Get>, Variable_SetInput<Set>};
}

// The mouse position has no setter, so a script can read it but not move the mouse through these
// rows.
constexpr BuiltinVariableRow kVariableGameInputRows[] = {
    {"mouse_x", Variable_Get_mouse_x, nullptr},
    {"mouse_y", Variable_Get_mouse_y, nullptr},
    InputRow<MouseButton, SetMouseButton>("mouse_button"),
    InputRow<MouseLastButton, SetMouseLastButton>("mouse_lastbutton"),
    InputRow<IO_GetKeyboardKey, IO_SetKeyboardKey>("keyboard_key"),
    InputRow<IO_GetLastKey, IO_SetLastKey>("keyboard_lastkey"),
    {"keyboard_lastchar", Variable_Get_keyboard_lastchar, Variable_Set_keyboard_lastchar},
    {"keyboard_string", Variable_Get_keyboard_string, Variable_Set_keyboard_string},
};

}  // namespace

BuiltinVariableRows VariableRows_GameInput()
{
    return RowsOf(kVariableGameInputRows);
}
