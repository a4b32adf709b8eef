/*
 * Registers the script names for dialogs, keyboard, mouse and input clearing, and gives dialogs
 * their default caption. Each Function_Add call ties a name to a handler and to the number of
 * arguments a script passes. Some names share one handler, so changing such a handler changes
 * every name bound to it. The handlers are declared through Function_InteractionBuiltins.h, and
 * those for input work on the frame's input state or on the window.
 */
#include "Files/Function/Function_Interaction.h"

#include "Files/Code/Code_Function.h"
#include "Files/Dialog/Dialog.h"
#include "Files/Function/Function_InteractionBuiltins.h"
#include "Lumbrix/GameHeader.h"

void InitInteractionFunctions()
{
    // Taken from the game header, so the header has to be filled in before this function runs.
    Dialog_SetDefaultCaption(g_GameHeader.displayName);
    Function_Add("show_message", F_ShowMessage, 1, false);
    Function_Add("show_question", F_ShowQuestion, 1, false);
    Function_Add("show_message_async", F_ShowMessageAsync, 1, false);
    Function_Add("show_question_async", F_ShowQuestionAsync, 1, false);
    Function_Add("show_error", F_ShowError, 2, false);
    Function_Add("show_info", F_ShowInfo, 0, false);
    Function_Add("load_info", F_LoadInfo, 1, false);
    Function_Add("get_integer", F_GetInteger, 2, false);
    // Bound to the same handler as get_string_async below, so the integer and the string request
    // follow one path.
    Function_Add("get_integer_async", F_GetStringAsync, 2, false);
    Function_Add("get_string", F_GetString, 2, false);
    Function_Add("get_string_async", F_GetStringAsync, 2, false);
    Function_Add("get_login_async", F_GetLoginAsync, 2, false);
    Function_Add("get_open_filename", F_GetOpenFilename, 2, false);
    Function_Add("get_save_filename", F_GetSaveFilename, 2, false);
    Function_Add("get_open_filename_ext", F_GetOpenFilenameExt, 4, false);
    Function_Add("get_save_filename_ext", F_GetSaveFilenameExt, 4, false);
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, false);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, false);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, false);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, false);
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, false);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, false);
    // Takes no arguments because it resets the whole key map, not one key.
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, false);
    Function_Add("keyboard_check", F_KeyboardCheck, 1, false);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, false);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, false);
    Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1, false);
    Function_Add("mouse_check_button", F_MouseCheckButton, 1, false);
    Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false);
    Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, false);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, false);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, false);
    // The four virtual keyboard names exist so that scripts using them still resolve. They share a
    // handler with an empty body, although the first takes four arguments and the others none.
    Function_Add("keyboard_virtual_show", F_KeyboardVirtualNothing, 4, false);
    Function_Add("keyboard_virtual_hide", F_KeyboardVirtualNothing, 0, false);
    Function_Add("keyboard_virtual_status", F_KeyboardVirtualNothing, 0, false);
    Function_Add("keyboard_virtual_height", F_KeyboardVirtualNothing, 0, false);
    Function_Add("keyboard_clear", F_KeyboardClear, 1, false);
    Function_Add("mouse_clear", F_MouseClear, 1, false);
    Function_Add("io_clear", F_IoClear, 0, false);
    Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1, false);
    // Also bound to an empty handler; its argument is accepted and ignored.
    Function_Add("browser_input_capture", F_BrowserInputCapture, 1, false);
}
