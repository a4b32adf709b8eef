#include "host/fs/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "host/fs/File.h"
#include "host/fs/Rename.h"
#include "host/fs/posix/BeneathWalk.h"

namespace host {

namespace {

std::atomic<uint32_t> g_AtomicFileCounter{0};

// Guards the making of new files and the sweeps of their folders: a sweep
// never meets a new file of this process before its writer has locked it.
std::mutex g_AtomicFileLock;

// The folders swept in this run, by their real paths.
std::set<std::string>& AtomicFileSwept()
{
    static std::set<std::string> swept;
    return swept;
}

bool AtomicFileDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 10 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that made a new file, from a name as AtomicFileCreateBeside
// makes it: ".<target>.<pid>.<count>.tmp". False for any other name.
bool AtomicFileOwner(std::string_view name, pid_t* pid)
{
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() <= kEnd.size() || name[0] != '.' || !name.ends_with(kEnd))
        return false;
    name.remove_suffix(kEnd.size());
    const size_t count = name.rfind('.');
    if (count == std::string_view::npos || !AtomicFileDigits(name.substr(count + 1)))
        return false;
    name = name.substr(0, count);
    const size_t owner = name.rfind('.');
    if (owner == std::string_view::npos || owner < 2 || !AtomicFileDigits(name.substr(owner + 1)))
        return false;
    const long long value = std::stoll(std::string(name.substr(owner + 1)));
    if (value <= 0 || value > std::numeric_limits<pid_t>::max())
        return false;
    *pid = pid_t(value);
    return true;
}

// True while the name in the folder still leads to the open file.
bool AtomicFileNames(int folder, const char* name, int fd)
{
    struct stat named;
    struct stat opened;
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The maker is gone, or is this process (an earlier run may have had its
// number): the lock then tells whether a writer still holds the file.
bool AtomicFileOwnerGone(pid_t pid)
{
    return pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
}

// Removes the new files that saves into the folder never finished: named as
// this code names them, regular files of this user, whose maker is gone and
// whose lock no writer holds. Anything else, another's, stays.
void AtomicFileSweep(int folder)
{
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!stream) {
        if (listed >= 0)
            close(listed);
        return;
    }
    while (const dirent* entry = readdir(stream)) {
        pid_t pid = 0;
        if (!AtomicFileOwner(entry->d_name, &pid) || !AtomicFileOwnerGone(pid))
            continue;
        const int fd = openat(dirfd(stream), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && AtomicFileNames(dirfd(stream), entry->d_name, fd))
            unlinkat(dirfd(stream), entry->d_name, 0);
        close(fd);
    }
    closedir(stream);
}

// The first save into a folder in this run sweeps it.
void AtomicFileSweepOnce(int folder)
{
    char self[64];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", folder);
    char real[PATH_MAX];
    const ssize_t length = readlink(self, real, sizeof(real));
    struct stat info;
    std::string key;
    if (length > 0 && size_t(length) < sizeof(real))
        key.assign(real, size_t(length));
    else if (fstat(folder, &info) == 0)
        key = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    else
        return;
    if (AtomicFileSwept().insert(key).second)
        AtomicFileSweep(folder);
}

// A new file beside the target, which is named in the open folder, with the
// permissions a plain create would give it (the process's umask applies). Its
// writer holds its lock until the file is in place: a later run that finds it
// unlocked, its maker gone, removes it. A run that cannot see this process
// may remove it in the moment before the lock: it is then made again.
int AtomicFileCreateBeside(int folder, const std::string& target, std::string* temporary)
{
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::lock_guard<std::mutex> guard(g_AtomicFileLock);
    const int place = openat(folder, prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place >= 0) {
        AtomicFileSweepOnce(place);
        close(place);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = prefix + "." + name.substr(0, 128) + "." + std::to_string(getpid()) + "." +
            std::to_string(g_AtomicFileCounter++) + ".tmp";
        const int fd = openat(folder, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX) == 0 && AtomicFileNames(folder, temporary->c_str(), fd))
            return fd;
        close(fd);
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

// True when every byte reached the new file on disk.
bool AtomicFileFlush(FILE* file, bool written)
{
    return written && fflush(file) == 0 && fsync(fileno(file)) == 0;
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

// The new file is put in place, or removed, before it is closed: its lock
// holds until then, so that no other run takes it for a dead one's.
bool AtomicFile_Commit(FILE* file, const char* temporary, const char* target, bool written)
{
    const bool placed = AtomicFileFlush(file, written) && Path_Rename(temporary, target);
    if (!placed)
        File_Remove(temporary);
    const bool closed = fclose(file) == 0;
    return placed && closed;
}

void AtomicFile_Discard(FILE* file, const char* temporary)
{
    File_Remove(temporary);
    fclose(file);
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
    const bool placed = AtomicFileFlush(file->file, written) &&
        renameat(file->folder, file->temporary.c_str(), file->folder, file->target.c_str()) == 0;
    if (!placed)
        unlinkat(file->folder, file->temporary.c_str(), 0);
    const bool closed = fclose(file->file) == 0;
    close(file->folder);
    *file = AtomicFileBeneath{};
    return placed && closed;
}

void AtomicFile_DiscardBeneath(AtomicFileBeneath* file)
{
    unlinkat(file->folder, file->temporary.c_str(), 0);
    fclose(file->file);
    close(file->folder);
    *file = AtomicFileBeneath{};
}

}  // namespace host
