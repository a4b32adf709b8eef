// The whole-file functions over the resolvers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Files/IO/FileAtomic.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kLoadSaveFilesPathBytes = 2048;

// Opens for reading without waiting on a pipe that has no writer.
int OpenForReading(const char* path)
{
    // O_CLOEXEC keeps the descriptor from leaking into a program started while the file is open.
    return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Loops because read may return fewer bytes than asked, and retries when a signal interrupts it.
// Reaching the end before size bytes is a failure, so a file that shrank after fstat is not
// returned half filled. A size of 0 succeeds without reading.
bool ReadAll(int fd, uint8_t* block, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, block + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

}  // namespace

// The test opens the file, so one that exists but cannot be read counts as absent.
bool LoadSave_FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    const int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    struct stat info;
    // A folder can be opened read-only, so it has to be ruled out by its type.
    const bool file = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    return file;
}

// On success the block belongs to the caller. On failure the result is null and *size keeps its
// old value.
uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size)
{
    if (!path || !*path)
        return nullptr;
    const int fd = OpenForReading(path);
    if (fd < 0)
        return nullptr;
    struct stat info;
    uint8_t* block = nullptr;
    // The limit keeps the length within the int32_t result.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < INT32_MAX) {
        // The extra byte holds a terminating zero: a 5-byte file takes 6 bytes with block[5] = 0,
        // and an empty file gives a one-byte block, not null.
        block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(info.st_size) + 1, false));
        if (ReadAll(fd, block, size_t(info.st_size))) {
            block[info.st_size] = 0;
            if (size)
                *size = int32_t(info.st_size);
        } else {
            MemoryManager_Free(block);
            block = nullptr;
        }
    }
    close(fd);
    return block;
}

FILE* LoadSave_OpenFile(const char* path, const char* mode)
{
    return path && *path && mode ? fopen(path, mode) : nullptr;
}

bool LoadSave_FileExistsInBundle(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return LoadSave_FileExists(path);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    return LoadSave_FileExists(path);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return LoadSave_ReadWholeFile(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    return LoadSave_ReadWholeFile(path, size);
}

// The parent folders must exist before the writer opens its file. The outcome of the write is
// taken from the commit alone.
bool LoadSave_WriteFile(const char* name, const void* bytes, int32_t length)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // A negative length would turn into a huge size_t in the write below.
    if (!*path || length < 0)
        return false;
    File_CreateParentDirectory(path);
    FileAtomicWriter writer;
    if (!FileAtomic_Open(&writer, path))
        return false;
    FileAtomic_Write(&writer, bytes, size_t(length));
    return FileAtomic_Commit(&writer);
}

bool LoadSave_DeleteFile(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    return *path && unlink(path) == 0;
}

// Drops the last part of the path and creates the rest: "a/b/c.txt" creates "a/b". A path without
// a slash, or of 2048 characters or more, is left alone.
void File_CreateParentDirectory(const char* path)
{
    char copy[kLoadSaveFilesPathBytes];
    if (!path || strlen(path) >= sizeof(copy))
        return;
    strcpy(copy, path);
    char* separator = strrchr(copy, '/');
    if (!separator)
        return;
    *separator = '\0';
    Directory_CreateRecursive(copy);
}
