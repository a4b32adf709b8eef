// Extension packages (EXTN): the package table, then each package with its
// file and option lists, file records with their function records, and
// option records.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Turns an optional into the pointer OptStr takes, null when absent. The pointer refers into the
// description, which must outlive the call.
const std::string* ExtensionText(const std::optional<std::string>& text)
{
    return text ? &*text : nullptr;
}

// A count and its offset slots; returns where the slots start.
template <typename Item>
uint32_t WriteExtensionSlots(ChunkBody& body, const std::vector<std::optional<Item>>& items)
{
    // The count includes missing items, whose slots stay zero, so the position of an item in the
    // list is kept.
    body.U32(uint32_t(items.size()));
    const uint32_t slotsAt = body.Size();
    body.Zeros(4 * items.size());
    return slotsAt;
}

// A function record varies in length, since its argument types follow the count inline.
void WriteExtensionFunction(ChunkBody& body, const ExtensionFunctionDesc& function)
{
    body.OptStr(ExtensionText(function.name)).S32(function.id).S32(function.kind).S32(function.returnType);
    body.OptStr(ExtensionText(function.externalName));
    // A given argumentCount wins over the number of listed types, but the types written after it
    // are still exactly those listed.
    body.S32(function.argumentCount.value_or(int32_t(function.argumentTypes.size())));
    for (int32_t type : function.argumentTypes)
        body.S32(type);
}

// The function slots close the fixed part of the file record, and the function records follow
// directly, before the next file begins.
void WriteExtensionFile(ChunkBody& body, const ExtensionFileDesc& file)
{
    body.OptStr(ExtensionText(file.fileName))
        .OptStr(ExtensionText(file.finalFunction))
        .OptStr(ExtensionText(file.initFunction));
    body.S32(file.kind);
    const uint32_t slotsAt = WriteExtensionSlots(body, file.functions);
    for (size_t i = 0; i < file.functions.size(); ++i) {
        if (!file.functions[i])
            continue;
        body.PatchHere(slotsAt + uint32_t(4 * i), body.Size());
        WriteExtensionFunction(body, *file.functions[i]);
    }
}

void WriteExtensionOption(ChunkBody& body, const ExtensionOptionDesc& option)
{
    body.OptStr(ExtensionText(option.name)).OptStr(ExtensionText(option.value)).S32(option.kind);
}

void WriteExtensionPackage(ChunkBody& body, const ExtensionPackageDesc& package)
{
    // Remembered because the two list offsets are relative to this record: three string words fill
    // 0 to 11, and the eight zero bytes hold the file list offset at 12 and the option list offset
    // at 16.
    const uint32_t recordAt = body.Size();
    body.OptStr(ExtensionText(package.label))
        .OptStr(ExtensionText(package.name))
        .OptStr(ExtensionText(package.thirdString))
        .Zeros(8);
    // The file list starts right after the fixed 20 bytes. Its files and their functions are all
    // written before the option list.
    body.PatchHere(recordAt + 12, body.Size());
    const uint32_t filesAt = WriteExtensionSlots(body, package.files);
    for (size_t i = 0; i < package.files.size(); ++i) {
        if (!package.files[i])
            continue;
        body.PatchHere(filesAt + uint32_t(4 * i), body.Size());
        WriteExtensionFile(body, *package.files[i]);
    }
    // Only now is the start of the option list known, as the file list before it varies in length.
    // An empty list still gets an offset, to a count of 0.
    body.PatchHere(recordAt + 16, body.Size());
    const uint32_t optionsAt = WriteExtensionSlots(body, package.options);
    for (size_t i = 0; i < package.options.size(); ++i) {
        if (!package.options[i])
            continue;
        body.PatchHere(optionsAt + uint32_t(4 * i), body.Size());
        WriteExtensionOption(body, *package.options[i]);
    }
}

}  // namespace

// Nests the writers from package to file to function. Each level reserves its slots first and
// fills a slot just before writing the item.
ChunkBody BuildExtensions(const std::vector<std::optional<ExtensionPackageDesc>>& packages)
{
    ChunkBody body;
    const uint32_t slotsAt = WriteExtensionSlots(body, packages);
    for (size_t i = 0; i < packages.size(); ++i) {
        if (!packages[i])
            continue;
        body.PatchHere(slotsAt + uint32_t(4 * i), body.Size());
        WriteExtensionPackage(body, *packages[i]);
    }
    return body;
}

}  // namespace lxdata
