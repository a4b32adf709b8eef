// Copying a file by script names into the save area.
#include <cstdio>

#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kLoadSaveCopyPathBytes = 2048;
constexpr size_t kCopyBlock = 4096;

// Copies an open source into the writer in blocks; false on a read error.
bool CopyStream(FILE* source, FileAtomicWriter* writer)
{
    char block[kCopyBlock];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof(block), source)) > 0)
        FileAtomic_Write(writer, block, got);
    // fread gives 0 both at the end of the file and on an error, so only ferror tells a complete
    // copy from a broken one.
    return !ferror(source);
}

}  // namespace

bool LoadSave_CopyFile(const char* sourceName, const char* targetName)
{
    char sourcePath[kLoadSaveCopyPathBytes];
    char targetPath[kLoadSaveCopyPathBytes];
    LoadSave_ResolveExisting(sourcePath, sizeof(sourcePath), sourceName);
    LoadSave_ResolveWritePath(targetPath, sizeof(targetPath), targetName);
    File_CreateParentDirectory(targetPath);
    FILE* source = LoadSave_OpenFile(sourcePath, "rb");
    int32_t size = 0;
    // When the path cannot be opened, the name is tried once more through the read resolver and
    // read whole. Past the next check exactly one of source and whole is set.
    uint8_t* whole = source ? nullptr : LoadSave_ReadBundleFile(sourceName, &size);
    if (!source && !whole) {
        Console_Printf("Unable to open source file %s\n", sourceName);
        return false;
    }
    FileAtomicWriter writer;
    bool ok = FileAtomic_Open(&writer, targetPath);
    if (!ok)
        Console_Printf("Unable to open destination file %s\n", targetName);
    else if (source)
        ok = CopyStream(source, &writer);
    else
        FileAtomic_Write(&writer, whole, size_t(size));
    if (source)
        fclose(source);
    MemoryManager_Free(whole);
    // Both a failed open and a read error in CopyStream end here, after the source is released,
    // and nothing is committed over the target.
    if (!ok) {
        FileAtomic_Abort(&writer);
        return false;
    }
    return FileAtomic_Commit(&writer);
}
