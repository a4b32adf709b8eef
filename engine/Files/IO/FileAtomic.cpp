/*
 * Carries one file write from open to commit or abort; a short write is remembered for the commit,
 * and either ending frees the paths and resets the writer.
 */
#include "Files/IO/FileAtomic.h"

#include <string>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"
#include "host/fs/AtomicFile.h"

namespace {

void Release(FileAtomicWriter* writer)
{
    MemoryManager_Free(writer->target);
    MemoryManager_Free(writer->temporary);
    *writer = FileAtomicWriter{};
}

}  // namespace

// Overwrites the writer without freeing its strings, so one still open must be committed or
// aborted first.
bool FileAtomic_Open(FileAtomicWriter* writer, const char* target)
{
    *writer = FileAtomicWriter{};
    if (!target || !*target)
        return false;
    std::string temporary;
    writer->file = host::AtomicFile_Begin(target, &temporary);
    if (!writer->file)
        return false;
    writer->target = String_Duplicate(target);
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
    // Called after a failed write too, which the last argument tells, and before Release frees the
    // paths.
    const bool ok = host::AtomicFile_Commit(writer->file, writer->temporary, writer->target, !writer->failed);
    writer->file = nullptr;
    Release(writer);
    return ok;
}

void FileAtomic_Abort(FileAtomicWriter* writer)
{
    // Null after a failed open or an earlier ending.
    if (writer->file)
        host::AtomicFile_Discard(writer->file, writer->temporary);
    Release(writer);
}
