#include "Files/Support/Ini/IniFile_Open.h"

#include "Files/Code/Value/RValue.h"
#include "Files/Support/Ini/IniFile.h"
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
