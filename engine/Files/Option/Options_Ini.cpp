// "options.ini" beside the game file: the keys it may set and when they
// give way to the command line.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Extension/Extension_PreGraphics.h"
#include "Files/Option/Options_Ini.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Support/Ini/IniFile.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Window/MessagePump.h"
#include "host/fs/FileStat.h"

// Finds "options.ini" in the game file's directory, parses it and applies its keys to
// g_IniOptions, g_CommandLine and g_SleepMargin. Options_LoadIniBeside keeps the parsed file in
// g_pOptionsIni and passes it to Options_ReadIni, which applies the "Windows" section first, then
// runs the extensions, then reads the "DEFAULT" keys. A missing key leaves its setting untouched.
IniOptions g_IniOptions{};

namespace {

IniFile* g_pOptionsIni = nullptr;

// Null means the key is missing, which callers must tell apart from a value of 0.
const char* Value(IniFile* ini, const char* section, const char* key)
{
    const IniKey* found = ini->FindKey(section, key);
    return found ? found->value : nullptr;
}

// Text without leading digits gives 0, and trailing text is dropped: "12ms" reads as 12.
int32_t OptionsIni_Decimal(const char* text)
{
    return int32_t(strtol(text, nullptr, 10));
}

void ReadOrientation(IniFile* ini, const char* key, bool* setting)
{
    const char* value = Value(ini, "DEFAULT", key);
    if (!value)
        return;
    // The two words match only in this exact case; other text is read as a number, so "1" is true
    // and "0" is false.
    if (strcmp(value, "True") == 0)
        *setting = true;
    else if (strcmp(value, "False") == 0)
        *setting = false;
    else
        *setting = OptionsIni_Decimal(value) != 0;
}

// Searches one given section rather than a section name, so that the file and its argument come
// from the same section.
const char* SectionValue(const IniSection* section, const char* key)
{
    for (const IniKey* entry = section->keys; entry; entry = entry->next) {
        if (strcmp(entry->name, key) == 0)
            return entry->value;
    }
    return nullptr;
}

// Every section that names an extension to run before the graphics start,
// in list order: the last section of the file first.
void ReadPreGraphicsInit(IniFile* ini)
{
    for (const IniSection* section = ini->sections; section; section = section->next) {
        const char* file = SectionValue(section, "PreGraphicsInitFile");
        if (!file)
            continue;
        const char* argument = SectionValue(section, "PreGraphicsInitArg");
        Extension_PreGraphicsInit(file, EXTENSION_PREGRAPHICS_EXPORT, argument ? argument : "");
    }
}

}  // namespace

void Options_ReadIniWindows(IniFile* ini)
{
    CommandLineSettings& c = g_CommandLine;
    // Method 0 asks for multiple buffers, 1 for neither flag and 2 for no buffers; another number
    // changes nothing. A method given on the command line wins.
    if (const char* method = Value(ini, "Windows", "VertexBufferMethod"); method && !c.vertexBufferMethodGiven) {
        switch (OptionsIni_Decimal(method)) {
        case 0:
            c.multipleVertexBuffers = true;
            c.noVertexBuffers = false;
            break;
        case 1:
            c.multipleVertexBuffers = false;
            c.noVertexBuffers = false;
            break;
        case 2:
            c.multipleVertexBuffers = false;
            c.noVertexBuffers = true;
            break;
        default:
            break;
        }
    }
    if (const char* sync = Value(ini, "Windows", "AlternateSyncMethod"); sync && !c.manualVSync)
        g_IniOptions.alternateSync = OptionsIni_Decimal(sync) != 0;
    if (const char* margin = Value(ini, "Windows", "SleepMargin"); margin && !c.sleepMarginGiven) {
        const int32_t milliseconds = OptionsIni_Decimal(margin);
        // Negative margins become 0: "-5" gives 0, "10" gives 10.
        g_SleepMargin = milliseconds < 1 ? 0 : milliseconds;
    }
}

void Options_ReadIni(IniFile* ini)
{
    Options_ReadIniWindows(ini);
    ReadPreGraphicsInit(ini);
    ReadOrientation(ini, "OrientLandscape", &g_IniOptions.orientLandscape);
    ReadOrientation(ini, "OrientLandscapeFlipped", &g_IniOptions.orientLandscapeFlipped);
    ReadOrientation(ini, "OrientPortrait", &g_IniOptions.orientPortrait);
    ReadOrientation(ini, "OrientPortraitFlipped", &g_IniOptions.orientPortraitFlipped);
    // Debug can only switch the overlay on; "0" leaves the flags alone. Trace below works both
    // ways.
    if (const char* debug = Value(ini, "DEFAULT", "Debug"); debug && OptionsIni_Decimal(debug) != 0) {
        g_CommandLine.debugOverlayFlags = 2;
        Physics_SetAssertHandler();
    }
    if (const char* trace = Value(ini, "DEFAULT", "Trace"))
        g_CommandLine.trace = OptionsIni_Decimal(trace) != 0;
}

void Options_LoadIniBeside(const char* gamePath)
{
    g_pDebugConsole->Output("VXG Game launching. Game file: %s\n", gamePath);
    const char* slash = strrchr(gamePath, '/');
    // A backslash counts only when the path has no forward slash. "demo/game.win" leads to
    // "demo/options.ini"; a bare file name has no directory part and ends the search.
    const char* separator = slash ? slash : strrchr(gamePath, '\\');
    if (!separator)
        return;
    const std::string path = std::string(gamePath, size_t(separator - gamePath)) + "/options.ini";
    g_pDebugConsole->Output("Checking if INIFile exists at %s\n", path.c_str());
    if (!host::FileStat_IsFile(path.c_str()))
        return;
    g_pDebugConsole->Output("INIFile %s Exists, loading....\n", path.c_str());
    // The previous parse is released first, so loading again does not leak it.
    delete g_pOptionsIni;
    g_pOptionsIni = new IniFile(path.c_str(), true);
    Options_ReadIni(g_pOptionsIni);
}

void Options_FreeIni()
{
    delete g_pOptionsIni;
    // Cleared so that a later load or a second call does not delete the same object again.
    g_pOptionsIni = nullptr;
}
