/*
 * Lets scripts read and change INI data held in a single IniFile object. Both ways of opening
 * first put the current one through CloseOpen, so its changes are dealt with before it is
 * replaced. The other functions get the object through OpenForRead, OpenForWrite or OpenForChange,
 * which print an error and return null when none is open, and each caller then leaves the data
 * alone. Sections and keys are looked up by name on each call.
 */
#include "Files/Function/Function_Ini.h"

#include <cstdio>
#include <cstdlib>

#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/IniFile.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Null means no INI is open. The object is owned here: made by the two open functions and deleted
// only in CloseOpen.
IniFile* g_pIniFile = nullptr;

// Serialises the open INI (writing it when changed), frees it and returns its text.
char* CloseOpen()
{
    if (!g_pIniFile)
        return nullptr;
    // The text has to be taken before the object is deleted. It then belongs to the caller, which
    // must free it or hand it on.
    char* text = g_pIniFile->Serialise();
    delete g_pIniFile;
    g_pIniFile = nullptr;
    return text;
}

IniFile* OpenForRead()
{
    if (!g_pIniFile)
        Error_Print("Trying to read from undefined INI file");
    return g_pIniFile;
}

IniFile* OpenForWrite()
{
    if (!g_pIniFile)
        Error_Print("Trying to write to undefined INI file");
    return g_pIniFile;
}

IniFile* OpenForChange()
{
    if (!g_pIniFile)
        Error_Print("Trying to change undefined INI file");
    return g_pIniFile;
}

void Ini_SetReal(RValue& result, double value)
{
    // Releases what result held before, so that overwriting it with a number does not lose an
    // earlier value's memory.
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

}  // namespace

void IniFile_OpenFromString(const char* text)
{
    // Only the effect of closing is wanted here, so the returned text is released at once.
    MemoryManager_Free(CloseOpen());
    g_pIniFile = new IniFile();
    g_pIniFile->SetText(text);
}

void F_IniOpenFromString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IniFile_OpenFromString(Arg_GetString(args, 0));
}

void F_IniOpen(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    // Leaves before anything is closed, so a missing or empty name keeps the current INI open.
    if (!name || !*name)
        return;
    // Closing comes before Parse, so reopening the same file reads back the changes just written.
    MemoryManager_Free(CloseOpen());
    g_pIniFile = new IniFile();
    // The name must be in place before Parse, which takes no arguments and relies on the object's
    // own fields.
    g_pIniFile->fileName = String_Duplicate(name);
    g_pIniFile->sandboxed = true;
    // A missing file gives an empty INI, made when something is written.
    g_pIniFile->Parse();
}

void F_IniClose(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    char* text = CloseOpen();
    // The value takes over the buffer, so it must not be freed here. With no INI open the script
    // gets an empty string.
    if (text)
        RValue_SetStringAdopt(&result, text);
    else
        RValue_SetString(&result, "");
}

void F_IniReadString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IniFile* ini = OpenForRead();
    if (!ini)
        return;
    const IniKey* key = ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
    if (key) {
        RValue_SetString(&result, key->value);
        return;
    }
    // With no such key the default is turned into a new string, whatever its type, and result
    // takes ownership of it.
    RValue_SetStringAdopt(&result, RValue_ToNewString(&args[2]));
}

void F_IniReadReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IniFile* ini = OpenForRead();
    const IniKey* key = ini ? ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) : nullptr;
    // A key that exists is used even when it holds no number: "12abc" gives 12 and "abc" gives 0,
    // not the default. With no INI open the default is returned after the error, whereas
    // F_IniReadString leaves result as it was.
    Ini_SetReal(result, key ? strtod(key->value, nullptr) : Arg_GetReal(args, 2));
}

void F_IniWriteString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IniFile* ini = OpenForWrite())
        ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
}

void F_IniWriteReal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IniFile* ini = OpenForWrite();
    if (!ini)
        return;
    char number[256];
    // Keeps six decimals: 0.1234567 is stored as 0.123457, and 0.0000001 as 0.000000, which reads
    // back as 0.
    snprintf(number, sizeof(number), "%f", Arg_GetReal(args, 2));
    ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), number);
}

void F_IniKeyExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With no INI open, result is not written at all, so the caller sees whatever it held before.
    if (IniFile* ini = OpenForRead())
        Ini_SetReal(result, ini->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IniFile* ini = OpenForRead())
        Ini_SetReal(result, ini->FindSection(Arg_GetString(args, 0)) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IniFile* ini = OpenForChange())
        ini->DeleteKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_IniSectionDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IniFile* ini = OpenForChange())
        ini->DeleteSection(Arg_GetString(args, 0));
}
