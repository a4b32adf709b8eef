// The ini builtins: one INI file open at a time, changed in memory and
// written back when it is closed, replaced or flushed.
#include <cstdio>
#include <cstdlib>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/Support/Ini/IniFile.h"
#include "Files/Support/Ini/IniFile_Open.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

IniFile* IniOpenForRead()
{
    IniFile* ini = IniFile_Opened();
    if (!ini)
        Error_Print("Trying to read from undefined INI file");
    return ini;
}

IniFile* IniOpenForWrite()
{
    IniFile* ini = IniFile_Opened();
    if (!ini)
        Error_Print("Trying to write to undefined INI file");
    return ini;
}

IniFile* IniOpenForChange()
{
    IniFile* ini = IniFile_Opened();
    if (!ini)
        Error_Print("Trying to change undefined INI file");
    return ini;
}

void F_IniOpenFromString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IniFile_OpenFromString(Arg_GetString(args, 0));
}

void F_IniOpen(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    if (name && *name)
        IniFile_Open(name);
}

void F_IniClose(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    char* text = IniFile_CloseOpen();
    if (text)
        Result_SetText(result, text);
    else
        Result_SetString(result, "");
}

void F_IniReadString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    char* fallback = RValue_ToNewString(&args[2]);
    const IniFile* ini = IniOpenForRead();
    const IniKey* key = ini ? ini->FindKey(section, name) : nullptr;
    if (key) {
        MemoryManager_Free(fallback);
        Result_SetString(result, key->value);
        return;
    }
    if (ini)
        Result_SetText(result, fallback);
    else
        MemoryManager_Free(fallback);
}

void F_IniReadReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const double fallback = Arg_GetReal(args, 2);
    const IniFile* ini = IniOpenForRead();
    const IniKey* key = ini ? ini->FindKey(section, name) : nullptr;
    Result_SetReal(result, key ? strtod(key->value, nullptr) : fallback);
}

void F_IniWriteString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const char* value = Arg_GetString(args, 2);
    if (IniFile* ini = IniOpenForWrite())
        ini->WriteString(section, name, value);
}

void F_IniWriteReal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    char number[256];
    snprintf(number, sizeof(number), "%f", Arg_GetReal(args, 2));
    if (IniFile* ini = IniOpenForWrite())
        ini->WriteString(section, name, number);
}

void F_IniKeyExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (const IniFile* ini = IniOpenForRead())
        Result_SetReal(result, ini->FindKey(section, name) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    if (const IniFile* ini = IniOpenForRead())
        Result_SetReal(result, ini->FindSection(section) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (IniFile* ini = IniOpenForChange())
        ini->DeleteKey(section, name);
}

void F_IniSectionDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    if (IniFile* ini = IniOpenForChange())
        ini->DeleteSection(section);
}

const BuiltinRow kFileIniRows[] = {
    {"ini_open_from_string", F_IniOpenFromString, 1, 0},
    {"ini_open", F_IniOpen, 1, 0},
    {"ini_close", F_IniClose, 0, 0},
    {"ini_read_string", F_IniReadString, 3, 0},
    {"ini_read_real", F_IniReadReal, 3, 0},
    {"ini_write_string", F_IniWriteString, 3, 0},
    {"ini_write_real", F_IniWriteReal, 3, 0},
    {"ini_key_exists", F_IniKeyExists, 2, 0},
    {"ini_section_exists", F_IniSectionExists, 1, 0},
    {"ini_key_delete", F_IniKeyDelete, 2, 0},
    {"ini_section_delete", F_IniSectionDelete, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileIniRows = kFileIniRows;
