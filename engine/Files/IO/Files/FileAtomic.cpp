#include "Files/IO/Files/FileAtomic.h"

#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "host/fs/AtomicFile.h"

namespace {

void Release(FileAtomicWriter* writer)
{
    MemoryManager_Free(writer->target);
    MemoryManager_Free(writer->temporary);
    *writer = FileAtomicWriter{};
}

bool Below(const FileAtomicWriter* writer)
{
    return writer->beneath.file != nullptr;
}

}  // namespace

bool FileAtomic_Open(FileAtomicWriter* writer, const char* target)
{
    *writer = FileAtomicWriter{};
    if (!target || !*target)
        return false;
    const LoadSavePlace place = LoadSave_PlaceOf(target);
    if (place.folder) {
        if (!host::AtomicFile_BeginBeneath(place.folder, place.path, &writer->beneath))
            return false;
        writer->file = writer->beneath.file;
        return true;
    }
    std::string temporary;
    writer->file = host::AtomicFile_Begin(target, &temporary);
    if (!writer->file)
        return false;
    writer->target = String_Duplicate(target);
    writer->temporary = String_Duplicate(temporary.c_str());
    if (writer->target && writer->temporary)
        return true;
    host::AtomicFile_Discard(writer->file, temporary.c_str());
    Release(writer);
    return false;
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
    const bool ok = Below(writer) ? host::AtomicFile_CommitBeneath(&writer->beneath, written)
                                  : host::AtomicFile_Commit(writer->file, writer->temporary, writer->target, written);
    Release(writer);
    return ok;
}

void FileAtomic_Abort(FileAtomicWriter* writer)
{
    if (Below(writer))
        host::AtomicFile_DiscardBeneath(&writer->beneath);
    else if (writer->file)
        host::AtomicFile_Discard(writer->file, writer->temporary);
    Release(writer);
}
