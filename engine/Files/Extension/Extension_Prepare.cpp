#include <cstring>

#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Extension/VXRunnerInterface.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Platform/MemoryManager.h"

ExtensionFunctionIndex g_ExtensionIndex;

namespace {

// The initialiser's export names: the C name, then the C++ name g++ gives
// void VXExtensionInitialise(const VXRunnerInterface*, unsigned long).
constexpr const char* kInitialiserNames[] = {"VXExtensionInitialise",
                                             "_Z21VXExtensionInitialisePK17VXRunnerInterfacem"};

using Initialiser = void (*)(const VXRunnerInterface* table, uint64_t size);

bool HasOwnFunctions(const CExtensionPackage* package)
{
    return package && !(package->label && strcmp(package->label, EXTENSION_LABEL_BUILTIN) == 0);
}

// A file whose name after its last "." begins with "lxl" holds scripts; a
// name without "." is a library.
bool IsScriptFile(const CExtensionFile* file)
{
    const char* dot = file->fileName ? strrchr(file->fileName, '.') : nullptr;
    return dot && strncmp(dot + 1, "lxl", 3) == 0;
}

int32_t LargestId()
{
    int32_t largest = 0;
    for (int32_t p = 0; p < g_ExtensionPackages.count; ++p) {
        const CExtensionPackage* package = g_ExtensionPackages.packages[p];
        if (!HasOwnFunctions(package))
            continue;
        for (int32_t f = 0; f < package->files.count; ++f) {
            const CExtensionFile* file = package->files.items[f];
            for (int32_t i = 0; i < file->functions.count; ++i) {
                if (file->functions.items[i]->id > largest)
                    largest = file->functions.items[i]->id;
            }
        }
    }
    return largest;
}

void AllocateIndex(int32_t count)
{
    Extension_FreeIndex();
    g_ExtensionIndex.dllIds = MemoryManager_AllocArray<int32_t>(uint64_t(count), __FILE__, __LINE__);
    g_ExtensionIndex.routes = MemoryManager_AllocArray<int32_t>(uint64_t(count), __FILE__, __LINE__);
    g_ExtensionIndex.count = count;
    for (int32_t i = 0; i < count; ++i) {
        g_ExtensionIndex.dllIds[i] = -1;
        g_ExtensionIndex.routes[i] = -1;
    }
}

void DefineFunction(CExtensionPackage* package, const char* fileName, CExtensionFunction* function)
{
    function->package = package;
    int32_t kinds[DLL_MAX_ARGUMENTS];
    for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i)
        kinds[i] = function->GetArgumentType(i) == EXTENSION_TYPE_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    const int32_t resultKind = function->returnType == EXTENSION_TYPE_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    const int32_t dllId = DLL_Define(fileName, function->externalName ? function->externalName : "", function->kind,
                                     function->argumentCount, kinds, resultKind);
    if (function->id < 0)
        return;
    g_ExtensionIndex.dllIds[function->id] = dllId;
    g_ExtensionIndex.routes[function->id] = 0;
}

void CallInitialiser(const char* fileName)
{
    for (const char* name : kInitialiserNames) {
        const int32_t id = DLL_Define(fileName, name, 0, 0, nullptr, DLL_KIND_NUMBER);
        if (id < 0)
            continue;
        VXRunnerInterface table;
        RunnerInterface_Fill(&table);
        reinterpret_cast<Initialiser>(DLL_GetFunction(id)->entry)(&table, sizeof(table));
        return;
    }
}

}  // namespace

bool Extension_Prepare()
{
    AllocateIndex(LargestId() + 1);
    for (int32_t p = 0; p < g_ExtensionPackages.count; ++p) {
        CExtensionPackage* package = g_ExtensionPackages.packages[p];
        if (!HasOwnFunctions(package))
            continue;
        for (int32_t f = 0; f < package->files.count; ++f) {
            const CExtensionFile* file = package->files.items[f];
            if (IsScriptFile(file))
                continue;
            const char* fileName = file->fileName ? file->fileName : "";
            for (int32_t i = 0; i < file->functions.count; ++i)
                DefineFunction(package, fileName, file->functions.items[i]);
            CallInitialiser(fileName);
        }
    }
    return true;
}

bool Extension_CallFunction(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args,
                            RValue* result)
{
    if (id < 0 || id >= g_ExtensionIndex.count || g_ExtensionIndex.routes[id] != 0)
        return false;
    DLL_Call(self, other, g_ExtensionIndex.dllIds[id], argc, args, result);
    return true;
}

void Extension_FreeIndex()
{
    MemoryManager_Free(g_ExtensionIndex.dllIds);
    MemoryManager_Free(g_ExtensionIndex.routes);
    g_ExtensionIndex = ExtensionFunctionIndex{};
}
