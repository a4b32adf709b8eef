// Writing a file whole or not at all: the bytes go to a new file beside the
// target, which replaces the target only when every byte was written. A
// failed write leaves no new file and the old one as it was.
#pragma once

#include <cstddef>
#include <cstdio>

#include "host/fs/AtomicFile.h"

struct FileAtomicWriter {
    FILE* file;
    // A target in the save area is written below it (LoadSave_PlaceOf);
    // any other by its path as it is.
    host::AtomicSave save;
    bool failed;
};

// False when the file beside the target cannot be made, or when the target
// lies in the save area and the way to it leads out (LoadSave_PlaceOf).
bool FileAtomic_Open(FileAtomicWriter* writer, const char* target);
void FileAtomic_Write(FileAtomicWriter* writer, const void* bytes, size_t length);
// Puts the new file in place of the target; false (and nothing changed)
// when any write failed.
bool FileAtomic_Commit(FileAtomicWriter* writer);
// Drops what was written.
void FileAtomic_Abort(FileAtomicWriter* writer);
