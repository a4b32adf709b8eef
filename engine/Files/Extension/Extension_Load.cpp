/*
 * Turns the chunk's records, linked by offsets, into package objects in the global table. Control
 * runs from the package list down through files and their functions, then to the options, and each
 * reader checks a record's extent before reading its fields. Arrays are sized from the stored
 * count first, so a zero offset inside a package leaves a default record in its place and later
 * entries keep their index.
 */
#include "Files/Extension/Extension_Load.h"

#include "Files/Extension/Extension.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// A list of offsets: its count and the address of the first; a zero list
// offset is an empty list.
struct OffsetList {
    uint32_t count = 0;
    const uint8_t* offsets = nullptr;

    // The index is not tested here, so it must stay below count, the range that ReadList has
    // checked.
    uint32_t At(uint32_t i) const { return GameData_ReadU32(offsets + 4 * uint64_t(i)); }
};

OffsetList ReadList(uint32_t offset, const char* what)
{
    OffsetList list;
    if (offset == 0)
        return list;
    const uint8_t* at = GameData_At(offset, 4, what);
    list.count = GameData_ReadU32(at);
    list.offsets = at + 4;
    // The count comes from the data, so the entries it promises are checked before one is read: a
    // count of 3 needs 12 bytes after the count itself.
    GameData_Check(list.offsets, 4 * uint64_t(list.count), what);
    return list;
}

const char* Text(const uint8_t* record, uint32_t at, const char* what)
{
    return GameData_String(GameData_ReadU32(record + at), what);
}

void ReadFunction(CExtensionFunction* function, uint32_t offset)
{
    const uint8_t* record = GameData_At(offset, 24, "extension function");
    Extension_SetText(&function->name, Text(record, 0, "extension function name"));
    function->id = GameData_ReadS32(record + 4);
    function->kind = GameData_ReadS32(record + 8);
    function->returnType = GameData_ReadS32(record + 12);
    Extension_SetText(&function->externalName, Text(record, 16, "extension function external name"));
    function->argumentCount = GameData_ReadS32(record + 20);
    // Only the types are capped, while argumentCount keeps the value read: a count of 20 reads 16
    // types, 64 bytes from record + 24. A count of 0 or less reads none, and the types stay real.
    const int32_t stored = function->argumentCount < EXTENSION_MAX_ARGUMENTS ? function->argumentCount
                                                                             : EXTENSION_MAX_ARGUMENTS;
    if (stored <= 0)
        return;
    GameData_Check(record + 24, 4 * uint64_t(stored), "extension function argument types");
    for (int32_t i = 0; i < stored; ++i)
        function->SetArgumentType(i, GameData_ReadS32(record + 24 + 4 * i));
}

void ReadFile(CExtensionFile* file, uint32_t offset)
{
    const uint8_t* record = GameData_At(offset, 20, "extension file");
    Extension_SetText(&file->fileName, Text(record, 0, "extension file name"));
    // The finalisation name comes before the initialisation name in the record.
    Extension_SetText(&file->finalFunction, Text(record, 4, "extension finalisation function"));
    Extension_SetText(&file->initFunction, Text(record, 8, "extension initialisation function"));
    file->kind = GameData_ReadS32(record + 12);
    const uint32_t count = GameData_ReadU32(record + 16);
    // The function offsets follow the 20 fixed bytes directly, unlike the lists of a package,
    // which are reached through an offset. Checking them before the resize makes a count too large
    // for the data fail before that many records are created.
    GameData_Check(record + 20, 4 * uint64_t(count), "extension function list");
    file->functions.Resize(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        if (const uint32_t function = GameData_ReadU32(record + 20 + 4 * uint64_t(i)))
            ReadFunction(file->functions.items[i], function);
    }
}

void ReadOption(CExtensionOption* option, uint32_t offset)
{
    const uint8_t* record = GameData_At(offset, 12, "extension option");
    Extension_SetText(&option->name, Text(record, 0, "extension option name"));
    Extension_SetText(&option->value, Text(record, 4, "extension option value"));
    option->kind = GameData_ReadS32(record + 8);
}

void ReadPackage(CExtensionPackage* package, uint32_t offset)
{
    const uint8_t* record = GameData_At(offset, 20, "extension package");
    Extension_SetText(&package->label, Text(record, 0, "extension package label"));
    Extension_SetText(&package->name, Text(record, 4, "extension package name"));
    Extension_SetText(&package->thirdString, Text(record, 8, "extension package string"));
    const OffsetList files = ReadList(GameData_ReadU32(record + 12), "extension file list");
    package->files.Resize(int32_t(files.count));
    for (uint32_t i = 0; i < files.count; ++i) {
        if (const uint32_t file = files.At(i))
            ReadFile(package->files.items[i], file);
    }
    const OffsetList options = ReadList(GameData_ReadU32(record + 16), "extension option list");
    package->options.Resize(int32_t(options.count));
    for (uint32_t i = 0; i < options.count; ++i) {
        if (const uint32_t option = options.At(i))
            ReadOption(package->options.items[i], option);
    }
}

}  // namespace

bool Extension_Load(uint8_t* chunk, uint32_t, uint8_t*)
{
    // Releases the packages and the function index of an earlier load first, since the table holds
    // the owning pointers and is overwritten below.
    Extension_Free();
    GameData_Check(chunk, 4, "extension package count");
    const uint32_t count = GameData_ReadU32(chunk);
    GameData_Check(chunk + 4, 4 * uint64_t(count), "extension package list");
    g_ExtensionPackages.packages = MemoryManager_AllocArray<CExtensionPackage*>(count, __FILE__, __LINE__);
    g_ExtensionPackages.count = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Slot i takes entry i of the list, so slot 2 reads its offset from chunk + 12. A zero
        // offset creates no package but still uses up its index.
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            continue;
        // In the table before it is read, so that a corrupt record leaves nothing behind.
        auto* package = new CExtensionPackage();
        g_ExtensionPackages.packages[i] = package;
        ReadPackage(package, offset);
    }
    return true;
}
