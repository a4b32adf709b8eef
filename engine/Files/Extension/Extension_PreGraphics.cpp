/*
 * Walks a "|"-separated list of library names and runs the export of the first one present in the
 * bundle, leaving the rest untried.
 */
#include "Files/Extension/Extension_PreGraphics.h"

#include <string>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Platform/Console.h"

void Extension_PreGraphicsInit(const char* fileList, const char* exportName, const char* argument)
{
    const std::string list = fileList;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('|', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        // Steps past the separator; after the last name this is size + 1, which ends the loop. For
        // "a||b" the middle name is empty and skipped.
        start = end + 1;
        if (name.empty() || !LoadSave_FileExistsInBundle(name.c_str()))
            continue;
        DLL_LoadAndCall(name.c_str(), exportName, argument);
        return;
    }
    g_pDebugConsole->Output("Failed to initialized extension, tried files: %s.\n", fileList);
}
