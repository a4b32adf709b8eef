/*
 * Wraps the host's atomic save in a writer that remembers a failed write. Open begins the save,
 * Write adds bytes, and Commit or Abort ends it and clears the writer, so a second Commit returns
 * false.
 */
#include "Files/IO/Files/FileAtomic.h"

#include "Files/IO/Files/LoadSave.h"
#include "host/fs/AtomicFile.h"

bool FileAtomic_Open(FileAtomicWriter* writer, const char* target)
{
    *writer = FileAtomicWriter{};
    if (!target || !*target)
        return false;
    const LoadSavePlace place = LoadSave_PlaceOf(target);
    const bool begun = place.folder ? host::AtomicFile_BeginBeneath(place.folder, place.path, &writer->save)
                                    : host::AtomicFile_Begin(target, &writer->save);
    writer->file = writer->save.file;
    return begun;
}

void FileAtomic_Write(FileAtomicWriter* writer, const void* bytes, size_t length)
{
    // Needs a successful Open. After one short write the rest are skipped, so a caller need only
    // check Commit.
    if (writer->failed || length == 0)
        return;
    writer->failed = fwrite(bytes, 1, length, writer->file) != length;
}

bool FileAtomic_Commit(FileAtomicWriter* writer)
{
    if (!writer->file)
        return false;
    const bool ok = host::AtomicFile_Commit(&writer->save, !writer->failed);
    *writer = FileAtomicWriter{};
    return ok;
}

void FileAtomic_Abort(FileAtomicWriter* writer)
{
    if (writer->file)
        host::AtomicFile_Discard(&writer->save);
    *writer = FileAtomicWriter{};
}
