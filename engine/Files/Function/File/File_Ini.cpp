// The ini builtins: one INI file open at a time, changed in memory and
// written back when it is closed, replaced or flushed.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/Support/Ini/IniFile.h"
#include "Files/Support/Ini/IniFile_Open.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Returns the one open INI, or null after printing a message. This and the two functions below
// differ only in the wording, so pick the one that matches what the builtin does.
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
    // An empty name is ignored before IniFile_Open is reached, so an INI that is already open
    // stays as it is.
    if (name && *name)
        IniFile_Open(name);
}

// Answers with the text that closing returns, or with an empty string when there is none, so the
// result is set either way.
void F_IniClose(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    char* text = IniFile_CloseOpen();
    if (text)
        Result_SetText(result, text);
    else
        Result_SetString(result, "");
}

// With an INI open, answers the key's value or the fallback. With none open the result is not set
// at all, not even to the fallback; F_IniReadReal does answer its fallback then.
void F_IniReadString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* section = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    // This is a new string that must be given up exactly once on each path: freed when the key is
    // found or no INI is open, handed to Result_SetText otherwise.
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
    // The fallback covers a missing key or INI, not a value that is no number. strtod reads as far
    // as it can, so "12abc" gives 12 and "abc" gives 0.
    Result_SetReal(result, key ? strtod(key->value, nullptr) : fallback);
}

// Stores the entry in the open INI; one that will not read back as it is
// from the file is kept all the same, and reported once on the console.
void WriteEntry(const char* builtin, const char* section, const char* name, const char* value)
{
    IniFile* ini = IniOpenForWrite();
    if (!ini || !ini->WriteString(section, name, value))
        return;
    // A null answer means the entry will read back unchanged. The key is then not looked up, and
    // the function ends at the next test.
    const char* why = IniFile_Unwritable(section, name, value);
    IniKey* key = why ? ini->FindKey(section, name) : nullptr;
    if (!key || key->reported)
        return;
    // The mark sits on the key itself, so a script that writes the same entry over and over gets
    // one line on the console and not one for each write.
    key->reported = true;
    Console_Printf("%s : key \"%s\" of section \"%s\" will not read back as written: %s\n", builtin, name, section,
                   why);
}

// "%f" where that reads back as the same number; otherwise the shortest
// text that does (very small numbers and those with more decimals).
std::string RealText(double value)
{
    // Large enough for any double: the greatest has 309 digits before the point, and a sign, the
    // point, six decimals and the end mark bring that to 318.
    char fixed[400];
    snprintf(fixed, sizeof(fixed), "%f", value);
    // 0.5 gives "0.500000", which reads back equal and is kept. 0.0000001 gives "0.000000", which
    // reads back as 0, so it goes on and becomes "1e-07". The finite test is needed for NaN, which
    // never compares equal to itself.
    if (!std::isfinite(value) || strtod(fixed, nullptr) == value)
        return fixed;
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof(shortest), value).ptr;
    // to_chars writes no end mark, so the string must be built from the two pointers and not from
    // shortest alone.
    return std::string(shortest, end);
}

void F_IniWriteString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    WriteEntry("ini_write_string", Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
}

void F_IniWriteReal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Kept in a named variable so that the text behind c_str() lives until WriteEntry has
    // returned.
    const std::string number = RealText(Arg_GetReal(args, 2));
    WriteEntry("ini_write_real", Arg_GetString(args, 0), Arg_GetString(args, 1), number.c_str());
}

// Answers 1 or 0 only while an INI is open. Without one the message is printed and the result is
// left unset, so that case is not reported as a missing key.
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

// Works on the open INI in memory only; the file itself changes when the INI is written back.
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

// The handlers read args by fixed positions and ignore the argument count, so each row must state
// enough: the reads and writes use args[2] and need 3.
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
