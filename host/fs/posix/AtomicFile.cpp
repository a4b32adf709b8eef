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
#include <vector>

#include "host/fs/posix/BeneathWalk.h"

namespace host {

namespace {

std::atomic<uint32_t> g_AtomicFileCounter{0};

// Guards the making of save folders and the sweeps of their folders: a sweep
// never meets a save folder of this process before its writer has locked it.
std::mutex g_AtomicFileLock;

// No folder a game makes has the sticky bit: the mark of a save folder.
constexpr mode_t kSaveFolderMode = S_ISVTX | S_IRWXU;
constexpr std::string_view kSaveFolderEnd = ".save";
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

// The process that made a save folder, from its name as AtomicFileMakeSaveFolder
// gives it: ".<target>.<pid>.<count>.save". False for any other name.
bool AtomicFileOwner(std::string_view name, pid_t* pid)
{
    if (name.size() <= kSaveFolderEnd.size() || name[0] != '.' || !name.ends_with(kSaveFolderEnd))
        return false;
    name.remove_suffix(kSaveFolderEnd.size());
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

// True while the name in the folder still leads to what is open.
bool AtomicFileNames(int folder, const char* name, int fd)
{
    struct stat named;
    struct stat opened;
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// A process killed and not yet reaped by its parent writes nothing more.
bool AtomicFileZombie(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t length = read(fd, stat, sizeof(stat) - 1);
    close(fd);
    if (length <= 0)
        return false;
    const std::string_view text(stat, size_t(length));
    // The state follows the name, which ends at the last ')'.
    const size_t end = text.rfind(')');
    return end != std::string_view::npos && end + 2 < text.size() && (text[end + 2] == 'Z' || text[end + 2] == 'X');
}

// The maker is gone (or dead and not yet reaped), or is this process (an
// earlier run may have had its number): the lock then tells whether a
// writer still holds the folder.
bool AtomicFileOwnerGone(pid_t pid)
{
    return pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH) || AtomicFileZombie(pid);
}

// A folder of the save folders' mode, of this user. A folder made in one
// whose group passes on (set-group-ID) has that bit until its mode is set:
// a save killed in between leaves it so.
bool AtomicFileIsSaveFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && (info.st_mode & 07777 & ~S_ISGID) == kSaveFolderMode && info.st_uid == geteuid();
}

// Whether an open failed for want of descriptors, which come back.
bool AtomicFileShortOfDescriptors()
{
    return errno == EMFILE || errno == ENFILE;
}

// The names in the open folder but "." and ".."; false when it cannot be
// listed.
bool AtomicFileEntries(int folder, std::vector<std::string>* names)
{
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!stream) {
        if (listed >= 0)
            close(listed);
        return false;
    }
    while (const dirent* entry = readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names->emplace_back(name);
    }
    closedir(stream);
    return true;
}

// Removes the save folder, open and locked at fd, with the files in it,
// whatever their permissions; a folder found inside keeps it. False when
// it could not be listed.
bool AtomicFileRemoveSaveFolder(int folder, const char* name, int fd)
{
    std::vector<std::string> entries;
    if (!AtomicFileEntries(fd, &entries))
        return false;
    for (const std::string& entry : entries)
        unlinkat(fd, entry.c_str(), 0);
    unlinkat(folder, name, AT_REMOVEDIR);
    return true;
}

// Removes the save folders that saves into the folder never finished: named
// as this code names them, of the save folders' mode, of this user, whose
// maker is gone and whose lock no writer holds. Anything else, another's,
// stays. False when the folder, or a save folder to remove, could not be
// read for want of descriptors: the sweep is to be tried again.
bool AtomicFileSweep(int folder)
{
    std::vector<std::string> names;
    if (!AtomicFileEntries(folder, &names))
        return false;
    bool whole = true;
    for (const std::string& name : names) {
        pid_t pid = 0;
        struct stat info;
        if (!AtomicFileOwner(name, &pid) || !AtomicFileOwnerGone(pid) ||
            fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !AtomicFileIsSaveFolder(info))
            continue;
        const int fd = openat(folder, name.c_str(), kOpenFolder);
        if (fd < 0) {
            whole = whole && !AtomicFileShortOfDescriptors();
            continue;
        }
        struct stat opened;
        if (fstat(fd, &opened) == 0 && AtomicFileIsSaveFolder(opened) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            AtomicFileNames(folder, name.c_str(), fd))
            whole = AtomicFileRemoveSaveFolder(folder, name.c_str(), fd) && whole;
        close(fd);
    }
    return whole;
}

// The first save into a folder in this run sweeps it; one that could not
// sweep it whole, the next again.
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
    if (!AtomicFileSwept().contains(key) && AtomicFileSweep(folder))
        AtomicFileSwept().insert(key);
}

// A new save folder for the target in the folder, locked, its mode set
// whatever the umask took; the saveFolder and saveName of out. A run that
// cannot see this process may remove it in the moment before its lock: it
// is then made again.
bool AtomicFileMakeSaveFolder(int folder, const std::string& target, AtomicSave* out)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.substr(0, 128) + "." + std::to_string(getpid()) + "." +
            std::to_string(g_AtomicFileCounter++) + std::string(kSaveFolderEnd);
        if (mkdirat(folder, name.c_str(), kSaveFolderMode) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const int fd = openat(folder, name.c_str(), kOpenFolder);
        if (fd < 0 && errno == ENOENT)
            continue;
        if (fd < 0) {
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
            return false;
        }
        // A file system without locks saves unlocked. One swept before the
        // lock is no longer the name's: it is made again.
        flock(fd, LOCK_EX);
        if (!AtomicFileNames(folder, name.c_str(), fd)) {
            close(fd);
            continue;
        }
        // A file system without the mode (FAT) leaves the folder unmarked: the
        // save goes on, and what a kill leaves of it is never swept.
        fchmod(fd, kSaveFolderMode);
        out->saveFolder = fd;
        out->saveName = std::move(name);
        return true;
    }
    return false;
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

// Removes the new file, when there is one, and its save folder, then closes
// them and the folder.
void AtomicFileTakeBack(AtomicSave* save, bool file)
{
    if (file)
        unlinkat(save->saveFolder, save->target.c_str(), 0);
    unlinkat(save->folder, save->saveName.c_str(), AT_REMOVEDIR);
    close(save->saveFolder);
    close(save->folder);
    *save = AtomicSave{};
}

// Takes over the open folder: the new file for the target named in it, in a
// save folder of its own.
bool AtomicFileBeginIn(int folder, const std::string& target, int statFlags, AtomicSave* out)
{
    AtomicSave save;
    save.folder = folder;
    save.target = target;
    bool made = false;
    {
        const std::lock_guard<std::mutex> guard(g_AtomicFileLock);
        AtomicFileSweepOnce(folder);
        made = AtomicFileMakeSaveFolder(folder, target, &save);
    }
    if (!made) {
        close(folder);
        return false;
    }
    const int fd = openat(save.saveFolder, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        AtomicFileTakeBack(&save, false);
        return false;
    }
    save.file = AtomicFileStream(fd, folder, target.c_str(), statFlags);
    if (!save.file) {
        AtomicFileTakeBack(&save, true);
        return false;
    }
    *out = std::move(save);
    return true;
}

// True when every byte reached the new file on disk.
bool AtomicFileFlush(FILE* file, bool written)
{
    return written && fflush(file) == 0 && fsync(fileno(file)) == 0;
}

}  // namespace

bool AtomicFile_Begin(const char* target, AtomicSave* out)
{
    const std::string path = target ? target : "";
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
    if (parent.empty())
        parent = "/";
    if (name.empty())
        return false;
    // Opened for its place alone: a folder its user may write but not list
    // takes saves as well.
    const int folder = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folder >= 0 && AtomicFileBeginIn(folder, name, 0, out);
}

bool AtomicFile_BeginBeneath(const char* folder, const char* target, AtomicSave* out)
{
    BeneathName at;
    if (!Beneath_Walk(folder, target, BeneathWalk::ToName, &at) || at.folder < 0 || at.name.empty())
        return false;
    // A link at the target is replaced, never followed.
    return AtomicFileBeginIn(std::exchange(at.folder, -1), at.name, AT_SYMLINK_NOFOLLOW, out);
}

bool AtomicFile_Commit(AtomicSave* save, bool written)
{
    const bool placed = AtomicFileFlush(save->file, written) &&
        renameat(save->saveFolder, save->target.c_str(), save->folder, save->target.c_str()) == 0;
    const bool closed = fclose(save->file) == 0;
    AtomicFileTakeBack(save, !placed);
    return placed && closed;
}

void AtomicFile_Discard(AtomicSave* save)
{
    fclose(save->file);
    AtomicFileTakeBack(save, true);
}

}  // namespace host
