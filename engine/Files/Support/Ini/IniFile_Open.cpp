#include "Files/Support/Ini/IniFile_Open.h"

#include "Files/Code/Value/RValue.h"
#include "Files/Support/Ini/IniFile.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

IniFile* g_pIniFile = nullptr;

}  // namespace

void IniFile_OpenFromString(const char* text)
{
    MemoryManager_Free(IniFile_CloseOpen());
    g_pIniFile = new IniFile();
    g_pIniFile->SetText(text);
}

void IniFile_Open(const char* name)
{
    MemoryManager_Free(IniFile_CloseOpen());
    g_pIniFile = new IniFile();
    g_pIniFile->fileName = String_Duplicate(name);
    g_pIniFile->sandboxed = true;
    g_pIniFile->Parse();
    if (!g_pIniFile->unreadable)
        return;
    // Written back, the empty INI would replace the file it could not read:
    // it stays open without a name, as one from a string does.
    Console_Printf("ERROR!!! :: Failed to read file: %s for ini_open(), it is left as it is\n", name);
    MemoryManager_Free(g_pIniFile->fileName);
    g_pIniFile->fileName = nullptr;
}

char* IniFile_CloseOpen()
{
    if (!g_pIniFile)
        return nullptr;
    char* text = g_pIniFile->Serialise();
    delete g_pIniFile;
    g_pIniFile = nullptr;
    return text;
}

IniFile* IniFile_Opened()
{
    return g_pIniFile;
}
