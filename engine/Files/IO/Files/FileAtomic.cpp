#include "Files/IO/Files/FileAtomic.h"

#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "host/fs/AtomicFile.h"

namespace {

void Release(FileAtomicWriter* writer)
{
    MemoryManager_Free(writer->folder);
    MemoryManager_Free(writer->target);
    MemoryManager_Free(writer->temporary);
    *writer = FileAtomicWriter{};
}

}  // namespace

bool FileAtomic_Open(FileAtomicWriter* writer, const char* target)
{
    *writer = FileAtomicWriter{};
    if (!target || !*target)
        return false;
    const LoadSavePlace place = LoadSave_PlaceOf(target);
    std::string temporary;
    writer->file = place.folder ? host::AtomicFile_BeginBeneath(place.folder, place.path, &temporary)
                                : host::AtomicFile_Begin(target, &temporary);
    if (!writer->file)
        return false;
    writer->folder = place.folder ? String_Duplicate(place.folder) : nullptr;
    writer->target = String_Duplicate(place.path);
    writer->temporary = String_Duplicate(temporary.c_str());
    return true;
}

void FileAtomic_Write(FileAtomicWriter* writer, const void* bytes, size_t length)
{
    if (writer->failed || length == 0)
        return;
    writer->failed = fwrite(bytes, 1, length, writer->file) != length;
}

bool FileAtomic_Commit(FileAtomicWriter* writer)
{
    if (!writer->file)
        return false;
    const bool written = !writer->failed;
    const bool ok = writer->folder
        ? host::AtomicFile_CommitBeneath(writer->file, writer->folder, writer->temporary, writer->target, written)
        : host::AtomicFile_Commit(writer->file, writer->temporary, writer->target, written);
    writer->file = nullptr;
    Release(writer);
    return ok;
}

void FileAtomic_Abort(FileAtomicWriter* writer)
{
    if (writer->file && writer->folder)
        host::AtomicFile_DiscardBeneath(writer->file, writer->folder, writer->temporary);
    else if (writer->file)
        host::AtomicFile_Discard(writer->file, writer->temporary);
    Release(writer);
}
