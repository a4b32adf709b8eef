// Constants, the game's names and directories, the last error, the
// application surface and the font page size.
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/ErrorRecord.h"
#include "Files/Font/Font.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/IO/Files/TempDir.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GamePaths.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Window/ErrorShow.h"
#include "host/fs/Paths.h"

namespace {

bool Variable_Get_debug_mode(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    // Only the lowest bit counts, and its sense is reversed: a debug value of 3 reads as 0, a
    // value of 2 as 1.
    RValue_SetReal(out, (g_GameHeader.debug & 1) ? 0.0 : 1.0);
    return true;
}

// Gives a pointer value made from a constant: 0 for pointer_null and -1, which is all bits set,
// for pointer_invalid. The fields are filled in by hand, so the old content of out has to be freed
// before they are overwritten.
template <intptr_t Address>
bool Variable_GetPointer(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    out->v64 = Address;
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}

bool Variable_Get_undefined(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    RValue_SetUndefined(out);
    return true;
}

bool Variable_Get_NaN(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    RValue_SetReal(out, std::numeric_limits<double>::quiet_NaN());
    return true;
}

bool Variable_Get_infinity(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    RValue_SetReal(out, std::numeric_limits<double>::infinity());
    return true;
}

bool Variable_Get_game_id(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameHeader.gameId);
    return true;
}

bool Variable_Get_game_display_name(VXObjectBase*, int32_t, RValue* out)
{
    const char* name = g_GameHeader.displayName;
    // A null and an empty name are treated alike, and both give the default text.
    RValue_SetString(out, name && *name ? name : "Made with Lumbrix");
    return true;
}

// Has no default text, unlike the display name: a missing name reads as an empty string.
bool Variable_Get_game_project_name(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetString(out, g_GameHeader.gameName ? g_GameHeader.gameName : "");
    return true;
}

// A directory as a string that ends in a separator: "/", this system's own,
// where a backslash-separated system would add a backslash.
bool SetDirectory(RValue* out, const char* directory)
{
    // The length is tested before the last character is looked at, since length - 1 would wrap
    // around for an empty string. An empty directory therefore takes the path below and comes out
    // as "/".
    const size_t length = strlen(directory);
    // Either kind of slash counts as an ending separator, so a path that ends in a backslash is
    // passed on as it is and gets no "/" added.
    if (length > 0 && (directory[length - 1] == '/' || directory[length - 1] == '\\')) {
        RValue_SetString(out, directory);
        return true;
    }
    // Two bytes more than the text: one for the separator and one for the terminator. "save" has
    // length 4 and takes 6 bytes, with '/' at index 4 and the zero at index 5.
    auto* text = static_cast<char*>(LX_ALLOC(length + 2, false));
    memcpy(text, directory, length);
    text[length] = '/';
    text[length + 1] = '\0';
    // The block is handed over to the value, so it is not freed here.
    RValue_SetStringAdopt(out, text);
    return true;
}

// The save prefix is given out as a directory, so it ends in a separator like the other paths
// here.
bool Variable_Get_game_save_id(VXObjectBase*, int32_t, RValue* out)
{
    return SetDirectory(out, GetSavePrePend());
}

bool Variable_Get_working_directory(VXObjectBase*, int32_t, RValue* out)
{
    return SetDirectory(out, g_GameState.workingDirectory ? g_GameState.workingDirectory : "");
}

bool Variable_Get_temp_directory(VXObjectBase*, int32_t, RValue* out)
{
    return SetDirectory(out, g_TempDirectory ? g_TempDirectory : "");
}

bool Variable_Get_program_directory(VXObjectBase*, int32_t, RValue* out)
{
    // The temporary string lives until the end of this statement, so the pointer from c_str()
    // holds for the whole call of SetDirectory but not beyond it.
    return SetDirectory(out, host::ExecutableDirectoryFile("").c_str());
}

bool Variable_Get_error_occurred(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_ErrorOccurred ? 1.0 : 0.0);
    return true;
}

bool Variable_Set_error_occurred(VXObjectBase*, int32_t, const RValue* value)
{
    // Anything from 0.5 up sets the flag; 0.4 and negative numbers clear it.
    g_ErrorOccurred = Variable_Real(value) >= 0.5;
    return true;
}

bool Variable_Get_error_last(VXObjectBase*, int32_t, RValue* out)
{
    // No stored error, or one without text, reads as an empty string.
    RValue_SetString(out, g_pLastError && g_pLastError->text ? g_pLastError->text : "");
    return true;
}

bool Variable_Set_error_last(VXObjectBase*, int32_t, const RValue* value)
{
    // A value that is not a string leaves text null, which clears the last error.
    RefString* text = RValue_Kind(value) == VALUE_STRING ? value->str : nullptr;
    // The new string gains its reference before the old one loses its own. If a script assigns the
    // very string that is already stored, releasing first could free it while it is still needed.
    if (text)
        RefString_AddRef(text);
    if (g_pLastError)
        RefString_Release(g_pLastError);
    g_pLastError = text;
    return true;
}

bool Variable_Get_application_surface(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_Surfaces.applicationSurface);
    return true;
}

bool Variable_Get_font_texture_page_size(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameState.fontTexturePageSize);
    return true;
}

// From a small page up to the largest texture the device makes; others are refused.
bool Variable_Set_font_texture_page_size(VXObjectBase*, int32_t, const RValue* value)
{
    // The size is kept in 64 bits until it has been checked. Cut to 32 bits first, 4294968320
    // would become 1024 and could pass the test.
    const int64_t size = Arg_GetInt64(value, 0);
    if (size < FONT_PAGE_MIN_SIDE || size > g_MaxTextureSize) {
        g_pDebugConsole->Output("font_texture_page_size - value must be between %d and %d\n", FONT_PAGE_MIN_SIDE,
                                g_MaxTextureSize);
        // A refused size is only reported on the console: the old size stays, and the write still
        // returns true, so it does not count as an error.
        return true;
    }
    // The cast loses nothing, because the test above has bounded the size by g_MaxTextureSize.
    g_GameState.fontTexturePageSize = int32_t(size);
    return true;
}

// The error variables and the font page size can be written; the other rows have no setter.
constexpr BuiltinVariableRow kVariableGameInfoRows[] = {
    {"debug_mode", Variable_Get_debug_mode, nullptr},
    {"pointer_invalid", Variable_GetPointer<-1>, nullptr},
    {"pointer_null", Variable_GetPointer<0>, nullptr},
    {"undefined", Variable_Get_undefined, nullptr},
    {"NaN", Variable_Get_NaN, nullptr},
    {"infinity", Variable_Get_infinity, nullptr},
    {"game_id", Variable_Get_game_id, nullptr},
    {"game_display_name", Variable_Get_game_display_name, nullptr},
    {"game_project_name", Variable_Get_game_project_name, nullptr},
    {"game_save_id", Variable_Get_game_save_id, nullptr},
    {"working_directory", Variable_Get_working_directory, nullptr},
    {"temp_directory", Variable_Get_temp_directory, nullptr},
    {"program_directory", Variable_Get_program_directory, nullptr},
    {"error_occurred", Variable_Get_error_occurred, Variable_Set_error_occurred},
    {"error_last", Variable_Get_error_last, Variable_Set_error_last},
    {"application_surface", Variable_Get_application_surface, nullptr},
    {"font_texture_page_size", Variable_Get_font_texture_page_size, Variable_Set_font_texture_page_size},
};

}  // namespace

BuiltinVariableRows VariableRows_GameInfo()
{
    return RowsOf(kVariableGameInfoRows);
}
