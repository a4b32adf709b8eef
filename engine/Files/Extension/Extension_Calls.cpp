// Each extension file's initialisation and finalisation function: a script
// "lxl_Script_" + name when the game has one, else the package's function of
// that name.
#include <cstdio>
#include <string>

#include "Files/Code/ErrorRecord.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Script/Script.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Platform/ErrorPrint.h"

namespace {

struct FileFunctionStep {
    char* CExtensionFile::*name;
    const char* missingMessage;
    // The object of the temporary instance the function runs in.
    int32_t (*objectIndex)();
};

int32_t ExtensionCalls_InitObject()
{
    return g_InternalObjectIndex;
}

int32_t ExtensionCalls_FinalObject()
{
    return 0;
}

// Runs one file's function in a temporary instance; false after the report
// when it cannot be found or its script fails.
bool ExtensionCalls_RunFunction(const CExtensionPackage* package, const char* name, const FileFunctionStep& step)
{
    auto* instance = new CInstance(0.0f, 0.0f, 0, step.objectIndex(), false);
    GCRootScope root(instance);
    ScopedRValue result;
    bool ran = true;
    const std::string scriptName = std::string("lxl_Script_") + name;
    const int32_t script = Script_Find(scriptName.c_str());
    if (script >= 0) {
        if (!Script_Execute(script, instance, instance, 0, &result.value, nullptr)) {
            Error_Print("%s", g_pLastError && g_pLastError->text ? g_pLastError->text : "");
            ran = false;
        }
    } else if (const CExtensionFunction* function = Extension_FindPackageFunction(package, name)) {
        if (const ExtensionIndexEntry* entry = Extension_FindIndexEntry(function->id))
            DLL_Call(instance, instance, entry->dllId, 0, nullptr, &result.value);
    } else {
        char message[1024];
        snprintf(message, sizeof(message), step.missingMessage, name);
        Error_Print("%s", message);
        ran = false;
    }
    CInstance_Unlink(instance);
    return ran;
}

bool ExtensionCalls_RunFiles(const FileFunctionStep& step)
{
    for (int32_t p = 0; p < g_ExtensionPackages.count; ++p) {
        const CExtensionPackage* package = g_ExtensionPackages.packages[p];
        if (!package)
            continue;
        for (int32_t f = 0; f < package->files.count; ++f) {
            const char* name = package->files.items[f]->*step.name;
            if (name && *name && !ExtensionCalls_RunFunction(package, name, step))
                return false;
        }
    }
    return true;
}

}  // namespace

bool Extension_CallInitFunctions()
{
    return ExtensionCalls_RunFiles(
        {&CExtensionFile::initFunction, "Could not locate initialization function %s", ExtensionCalls_InitObject});
}

bool Extension_CallFinalFunctions()
{
    return ExtensionCalls_RunFiles(
        {&CExtensionFile::finalFunction, "Could not locate finalization function %s", ExtensionCalls_FinalObject});
}
