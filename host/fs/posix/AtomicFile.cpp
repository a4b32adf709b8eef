#include "host/fs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "host/fs/File.h"
#include "host/fs/Rename.h"
#include "host/fs/posix/BeneathWalk.h"

namespace host {

namespace {

std::atomic<uint32_t> g_AtomicFileCounter{0};

// A new file beside the target, which is named in the open folder, with the
// permissions a plain create would give it (the process's umask applies).
int AtomicFileCreateBeside(int folder, const std::string& target, std::string* temporary)
{
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = prefix + "." + name.substr(0, 128) + "." + std::to_string(getpid()) + "." +
            std::to_string(g_AtomicFileCounter++) + ".tmp";
        const int fd = openat(folder, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The stream on the new file. A regular file at the target passes its
// permissions on; statFlags say whether a link there is followed to one.
// Anything else there (a pipe, a device) is not replaced: null.
FILE* AtomicFileStream(int fd, int folder, const char* target, int statFlags)
{
    struct stat info;
    const bool there = fstatat(folder, target, &info, statFlags) == 0;
    if (there && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    if (there && S_ISREG(info.st_mode))
        fchmod(fd, info.st_mode & 07777);
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

bool AtomicFileFlush(FILE* file)
{
    return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

// Flushes and closes the new file; true when every byte reached it.
bool AtomicFileFinish(FILE* file, bool written)
{
    const bool flushed = written && AtomicFileFlush(file);
    const bool closed = fclose(file) == 0;
    return flushed && closed;
}

}  // namespace

FILE* AtomicFile_Begin(const char* target, std::string* temporary)
{
    const int fd = AtomicFileCreateBeside(AT_FDCWD, target, temporary);
    if (fd < 0)
        return nullptr;
    FILE* file = AtomicFileStream(fd, AT_FDCWD, target, 0);
    if (!file)
        File_Remove(temporary->c_str());
    return file;
}

bool AtomicFile_Commit(FILE* file, const char* temporary, const char* target, bool written)
{
    const bool ok = AtomicFileFinish(file, written) && Path_Rename(temporary, target);
    if (!ok)
        File_Remove(temporary);
    return ok;
}

void AtomicFile_Discard(FILE* file, const char* temporary)
{
    fclose(file);
    File_Remove(temporary);
}

bool AtomicFile_BeginBeneath(const char* folder, const char* target, AtomicFileBeneath* out)
{
    BeneathName at;
    if (!Beneath_Walk(folder, target, BeneathWalk::ToName, &at) || at.name.empty())
        return false;
    std::string name;
    const int fd = AtomicFileCreateBeside(at.folder, at.name, &name);
    if (fd < 0)
        return false;
    // A link at the target is replaced, never followed.
    FILE* file = AtomicFileStream(fd, at.folder, at.name.c_str(), AT_SYMLINK_NOFOLLOW);
    if (!file) {
        unlinkat(at.folder, name.c_str(), 0);
        return false;
    }
    out->file = file;
    out->folder = std::exchange(at.folder, -1);
    out->temporary = std::move(name);
    out->target = std::move(at.name);
    return true;
}

bool AtomicFile_CommitBeneath(AtomicFileBeneath* file, bool written)
{
    const bool ok = AtomicFileFinish(file->file, written) &&
        renameat(file->folder, file->temporary.c_str(), file->folder, file->target.c_str()) == 0;
    if (!ok)
        unlinkat(file->folder, file->temporary.c_str(), 0);
    close(file->folder);
    *file = AtomicFileBeneath{};
    return ok;
}

void AtomicFile_DiscardBeneath(AtomicFileBeneath* file)
{
    fclose(file->file);
    unlinkat(file->folder, file->temporary.c_str(), 0);
    close(file->folder);
    *file = AtomicFileBeneath{};
}

}  // namespace host
