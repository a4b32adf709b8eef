/*
 * Turns the library functions of the extension packages into DLL functions and builds the sorted
 * index that leads from an extension function id to a DLL id. Preparation makes two passes over
 * the same library files: the first counts the index entries and allocates them, the second
 * defines the functions, fills the index and runs the initialiser a file exports. A sort then
 * makes the index searchable, and lookup and calling by id depend on it. The package table and the
 * index are global state shared by all these steps.
 */
#include <algorithm>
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

// An empty package slot is skipped, while a package without a label counts as having functions of
// its own.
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

// The library files, in table order, of the packages that hold functions of
// their own.
template <typename Visit>
void ForEachLibraryFile(Visit visit)
{
    for (int32_t p = 0; p < g_ExtensionPackages.count; ++p) {
        CExtensionPackage* package = g_ExtensionPackages.packages[p];
        if (!HasOwnFunctions(package))
            continue;
        for (int32_t f = 0; f < package->files.count; ++f) {
            const CExtensionFile* file = package->files.items[f];
            if (!IsScriptFile(file))
                visit(package, file);
        }
    }
}

// Room for an entry per library function with an id of 0 or more.
void AllocateIndex()
{
    // Drops an earlier index, so that preparing twice does not leak it, and sets the count back to
    // 0, the place where DefineFunction starts to append.
    Extension_FreeIndex();
    uint64_t count = 0;
    ForEachLibraryFile([&count](CExtensionPackage*, const CExtensionFile* file) {
        // This must be the same id test as in DefineFunction, which appends without a bounds check
        // and relies on this count.
        for (int32_t i = 0; i < file->functions.count; ++i)
            count += file->functions.items[i]->id >= 0 ? 1 : 0;
    });
    g_ExtensionIndex.entries = MemoryManager_AllocArray<ExtensionIndexEntry>(count, __FILE__, __LINE__);
}

void DefineFunction(CExtensionPackage* package, const char* fileName, CExtensionFunction* function)
{
    function->package = package;
    int32_t kinds[DLL_MAX_ARGUMENTS];
    // The whole array is filled, whatever the function's argument count, so that no unset element
    // reaches DLL_Define.
    for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i)
        kinds[i] = function->GetArgumentType(i) == EXTENSION_TYPE_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    const int32_t resultKind = function->returnType == EXTENSION_TYPE_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    const int32_t dllId = DLL_Define(fileName, function->externalName ? function->externalName : "", function->kind,
                                     function->argumentCount, kinds, resultKind);
    // A function with a negative id is still defined as a DLL function, but it gets no entry and
    // cannot be called by id.
    if (function->id < 0 || !g_ExtensionIndex.entries)
        return;
    g_ExtensionIndex.entries[g_ExtensionIndex.count++] = {function->id, dllId};
}

// The entries in order of id, the last defined of each id kept.
void SortIndex()
{
    ExtensionIndexEntry* entries = g_ExtensionIndex.entries;
    const int32_t count = g_ExtensionIndex.count;
    // A stable sort keeps entries with the same id in the order they were defined, which the loop
    // below needs to find the last one.
    std::stable_sort(entries, entries + count,
                     [](const ExtensionIndexEntry& a, const ExtensionIndexEntry& b) { return a.id < b.id; });
    int32_t kept = 0;
    // An entry is passed over when the next one has its id. Entries {3,10}, {3,11}, {5,12} become
    // {3,11}, {5,12} with a count of 2. Writing in place works because kept never runs ahead of i.
    for (int32_t i = 0; i < count; ++i) {
        if (i + 1 < count && entries[i + 1].id == entries[i].id)
            continue;
        entries[kept++] = entries[i];
    }
    g_ExtensionIndex.count = kept;
}

void CallInitialiser(const char* fileName)
{
    // The first name that can be defined is called and the rest are not tried. A file that exports
    // none of them is passed over without an error.
    for (const char* name : kInitialiserNames) {
        const int32_t id = DLL_Define(fileName, name, 0, 0, nullptr, DLL_KIND_NUMBER);
        if (id < 0)
            continue;
        // The table lives on this stack frame, so a library must copy what it wants to use after
        // its initialiser returns.
        VXRunnerInterface table;
        RunnerInterface_Fill(&table);
        reinterpret_cast<Initialiser>(DLL_GetFunction(id)->entry)(&table, sizeof(table));
        return;
    }
}

}  // namespace

bool Extension_Prepare()
{
    AllocateIndex();
    ForEachLibraryFile([](CExtensionPackage* package, const CExtensionFile* file) {
        const char* fileName = file->fileName ? file->fileName : "";
        for (int32_t i = 0; i < file->functions.count; ++i)
            DefineFunction(package, fileName, file->functions.items[i]);
        // Runs once the file's own functions are defined but before SortIndex, so an initialiser
        // cannot count on lookups by id.
        CallInitialiser(fileName);
    });
    SortIndex();
    return true;
}

const ExtensionIndexEntry* Extension_FindIndexEntry(int32_t id)
{
    const ExtensionIndexEntry* first = g_ExtensionIndex.entries;
    const ExtensionIndexEntry* last = first + g_ExtensionIndex.count;
    // Ids that run from 0 without a gap find their entry at once.
    if (id >= 0 && id < g_ExtensionIndex.count && first[id].id == id)
        return &first[id];
    // The first entry whose id is not below the one sought. It may belong to a larger id or be the
    // end, hence both tests in the return.
    const ExtensionIndexEntry* found = std::lower_bound(
        first, last, id, [](const ExtensionIndexEntry& entry, int32_t value) { return entry.id < value; });
    return found != last && found->id == id ? found : nullptr;
}

bool Extension_CallFunction(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args,
                            RValue* result)
{
    const ExtensionIndexEntry* entry = Extension_FindIndexEntry(id);
    // Without an entry the result is left untouched.
    if (!entry)
        return false;
    DLL_Call(self, other, entry->dllId, argc, args, result);
    return true;
}

void Extension_FreeIndex()
{
    MemoryManager_Free(g_ExtensionIndex.entries);
    g_ExtensionIndex = ExtensionFunctionIndex{};
}
