#include "Files/IO/FileAtomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace {

std::atomic<uint32_t> g_Counter{0};

// A new file beside the target, created with the permissions a plain
// create would give it (the process's umask applies).
int CreateBeside(const std::string& target, std::string* temporary)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = folder + "." + name.substr(0, 128) + "." + std::to_string(getpid()) + "." + std::to_string(g_Counter++) + ".tmp";
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void Release(FileAtomicWriter* writer)
{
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
    std::string temporary;
    const int fd = CreateBeside(target, &temporary);
    if (fd < 0)
        return false;
    // A file that is replaced keeps its permissions.
    struct stat info;
    if (stat(target, &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd, info.st_mode & 07777);
    writer->file = fdopen(fd, "wb");
    if (!writer->file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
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
    const bool closed = fclose(writer->file) == 0;
    writer->file = nullptr;
    const bool ok = closed && !writer->failed && rename(writer->temporary, writer->target) == 0;
    if (!ok)
        unlink(writer->temporary);
    Release(writer);
    return ok;
}

void FileAtomic_Abort(FileAtomicWriter* writer)
{
    if (writer->file) {
        fclose(writer->file);
        unlink(writer->temporary);
    }
    Release(writer);
}
