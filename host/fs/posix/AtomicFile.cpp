#include "host/fs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "host/fs/File.h"
#include "host/fs/Rename.h"

namespace host {

namespace {

std::atomic<uint32_t> g_AtomicFileCounter{0};

// A new file beside the target, with the permissions a plain create would
// give it (the process's umask applies).
int AtomicFileCreateBeside(const std::string& target, std::string* temporary)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = folder + "." + name.substr(0, 128) + "." + std::to_string(getpid()) + "." +
                     std::to_string(g_AtomicFileCounter++) + ".tmp";
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool AtomicFileFlush(FILE* file)
{
    return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

}  // namespace

FILE* AtomicFile_Begin(const char* target, std::string* temporary)
{
    const int fd = AtomicFileCreateBeside(target, temporary);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (stat(target, &info) == 0 && S_ISREG(info.st_mode))
        fchmod(fd, info.st_mode & 07777);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        File_Remove(temporary->c_str());
    }
    return file;
}

bool AtomicFile_Commit(FILE* file, const char* temporary, const char* target, bool written)
{
    const bool flushed = written && AtomicFileFlush(file);
    const bool closed = fclose(file) == 0;
    const bool ok = flushed && closed && Path_Rename(temporary, target);
    if (!ok)
        File_Remove(temporary);
    return ok;
}

void AtomicFile_Discard(FILE* file, const char* temporary)
{
    fclose(file);
    File_Remove(temporary);
}

}  // namespace host
