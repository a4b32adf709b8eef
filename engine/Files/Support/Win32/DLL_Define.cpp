#include <cstdio>
#include <cstring>
#include <string>

#include "Files/IO/AsyncRequest.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Win32/DLL_Library.h"
#include "Files/Support/Win32/DLL_Table.h"
#include "Platform/Console.h"
#include "host/system/Library.h"

namespace {

using RegisterCallbacksEntry = void (*)(void* postMapEvent, void* createMap, void* addDouble, void* addString);

bool HasStringArgument(int32_t count, const int32_t* kinds)
{
    for (int32_t i = 0; i < count; ++i) {
        if (kinds[i] != DLL_KIND_NUMBER)
            return true;
    }
    return false;
}

// The module the path's functions share, or null when the library is not
// loaded. After external_free, the functions defined again hold the library
// loaded again and the others none: the last module found is taken.
void* LoadedModule(const std::string& path)
{
    void* module = nullptr;
    for (int32_t id = 0; id < g_DLLFunctions.defined; ++id) {
        const DLL_RFunction* function = g_DLLFunctions.records.data[id];
        if (path == function->path && function->module)
            module = function->module;
    }
    return module;
}

// The last defined function of the path and export name, or -1.
int32_t DefinedId(const std::string& path, const char* exportName)
{
    int32_t found = -1;
    for (int32_t id = 0; id < g_DLLFunctions.defined; ++id) {
        const DLL_RFunction* function = g_DLLFunctions.records.data[id];
        if (path == function->path && strcmp(function->name, exportName) == 0)
            found = id;
    }
    return found;
}

// "_Z<length><name>R6RValueP9CInstanceS2_iPS_": how g++ names
// void name(RValue&, CInstance*, CInstance*, int, RValue*).
std::string BuiltinSignatureName(const char* exportName)
{
    return "_Z" + std::to_string(strlen(exportName)) + exportName + "R6RValueP9CInstanceS2_iPS_";
}

// The entry point under the first name form the library exports.
bool FindEntry(DLL_RFunction* function, int32_t argumentCount, const int32_t* argumentKinds)
{
    int32_t bytes = 0;
    for (int32_t i = 0; i < argumentCount; ++i)
        bytes += argumentKinds[i] == DLL_KIND_NUMBER ? 8 : 4;
    char decorated[1100];
    snprintf(decorated, sizeof(decorated), "_%s@%d", function->name, bytes);
    const std::string forms[] = {function->name, decorated, BuiltinSignatureName(function->name)};
    for (int32_t linkage = DLL_LINKAGE_PLAIN; linkage <= DLL_LINKAGE_BUILTIN; ++linkage) {
        if (void* entry = host::Library_Symbol(function->module, forms[linkage].c_str())) {
            function->entry = entry;
            function->linkage = linkage;
            return true;
        }
    }
    return false;
}

// A new record at the defined count; -1 when the export is not found.
int32_t AddFunction(void* module, const std::string& path, const char* exportName, int32_t argumentCount,
                    const int32_t* argumentKinds)
{
    if (!DLL_ReserveSlot())
        return -1;
    const int32_t id = g_DLLFunctions.defined;
    auto* function = new DLL_RFunction(module, path.c_str(), exportName);
    g_DLLFunctions.records.data[id] = function;
    if (!FindEntry(function, argumentCount, argumentKinds)) {
        g_DLLFunctions.records.ClearElement(uint64_t(id));
        return -1;
    }
    ++g_DLLFunctions.defined;
    return id;
}

}  // namespace

int32_t DLL_Define(const char* file, const char* exportName, int32_t, int32_t argumentCount,
                   const int32_t* argumentKinds, int32_t resultKind)
{
    if (argumentCount > DLL_MAX_ARGUMENTS) {
        g_pDebugConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                                exportName, argumentCount);
        return -1;
    }
    if (argumentCount > DLL_MAX_MIXED_ARGUMENTS && HasStringArgument(argumentCount, argumentKinds)) {
        g_pDebugConsole->Output(
            "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n", exportName);
        return -1;
    }
    const std::string path = DLL_ResolvePath(file);
    void* module = LoadedModule(path);
    if (!module) {
        module = DLL_LoadLibrary(path.c_str());
        if (!module)
            return -1;
    }
    int32_t id = DefinedId(path, exportName);
    if (id < 0)
        id = AddFunction(module, path, exportName, argumentCount, argumentKinds);
    if (id < 0)
        return -1;
    DLL_RFunction* function = g_DLLFunctions.records.data[id];
    // A function whose library was freed is bound to the one loaded again.
    if (function->module != module) {
        function->module = module;
        if (!FindEntry(function, argumentCount, argumentKinds)) {
            function->module = nullptr;
            return -1;
        }
    }
    function->argumentCount = argumentCount;
    for (int32_t i = 0; i < argumentCount; ++i)
        function->argumentKinds[i] = argumentKinds[i];
    function->resultKind = resultKind;
    if (strstr(function->name, "RegisterCallbacks") && function->module) {
        reinterpret_cast<RegisterCallbacksEntry>(function->entry)(
            reinterpret_cast<void*>(Async_PostMapEvent), reinterpret_cast<void*>(DsMap_CreateFromPairs),
            reinterpret_cast<void*>(DsMap_AddDouble), reinterpret_cast<void*>(DsMap_AddString));
    }
    return id;
}
