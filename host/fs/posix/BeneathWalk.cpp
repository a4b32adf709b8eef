#include "host/fs/posix/BeneathWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "host/fs/Beneath.h"
#include "host/fs/posix/At.h"

namespace host {

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;
// Each folder on the way is opened by its name alone: a link there fails.
constexpr int kOpenStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folders walked into, the walk's folder first, each held open so that
// no name on the way can be swapped for a link behind the walk's back.
struct DescriptorTrail {
    DescriptorTrail() = default;
    DescriptorTrail(const DescriptorTrail&) = delete;
    DescriptorTrail& operator=(const DescriptorTrail&) = delete;
    ~DescriptorTrail()
    {
        for (const int folder : folders)
            close(folder);
    }

    bool Start(const char* folder)
    {
        const int top = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        return Held(top);
    }
    int Stat(const std::string& name, struct stat* info) const
    {
        return fstatat(folders.back(), name.c_str(), info, AT_SYMLINK_NOFOLLOW);
    }
    // The last name as it is now in the folder held: a link swapped in since
    // the walk looked is seen as a link.
    bool StatEnd(const std::string& name, FileStat* out) const
    {
        return name.empty() ? FileStat_At(folders.back(), "", AT_EMPTY_PATH, out)
                            : FileStat_At(folders.back(), name.c_str(), AT_SYMLINK_NOFOLLOW, out);
    }
    bool CanRead(const std::string& name) const
    {
        return name.empty() ? faccessat(folders.back(), "", R_OK, AT_EMPTY_PATH) == 0
                            : faccessat(folders.back(), name.c_str(), R_OK, AT_SYMLINK_NOFOLLOW) == 0;
    }
    ssize_t ReadLink(const std::string& name, char* text, size_t size) const
    {
        return readlinkat(folders.back(), name.c_str(), text, size);
    }
    bool Make(const std::string& name) const
    {
        return mkdirat(folders.back(), name.c_str(), 0777) == 0 || errno == EEXIST;
    }
    bool Enter(const std::string& name) { return Held(openat(folders.back(), name.c_str(), kOpenStep)); }
    void Leave()
    {
        close(folders.back());
        folders.pop_back();
    }
    size_t Depth() const { return folders.size(); }

    bool Held(int folder)
    {
        if (folder >= 0)
            folders.push_back(folder);
        else
            starved = starved || errno == EMFILE || errno == ENFILE;
        return folder >= 0;
    }

    std::vector<int> folders;
    bool starved = false;  // a folder could not be held: no descriptor was free
};

// The same walk by paths alone: it takes no descriptor. A folder on the way
// could be swapped for a link behind its back, so it serves only while no
// descriptor is free.
struct NameTrail {
    bool Start(const char* folder)
    {
        struct stat info;
        if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        folders.emplace_back(folder);
        return true;
    }
    std::string PathOf(const std::string& name) const { return folders.back() + "/" + name; }
    int Stat(const std::string& name, struct stat* info) const { return lstat(PathOf(name).c_str(), info); }
    bool StatEnd(const std::string& name, FileStat* out) const
    {
        return name.empty() ? FileStat_Get(folders.back().c_str(), out) : FileStat_GetLink(PathOf(name).c_str(), out);
    }
    bool CanRead(const std::string& name) const
    {
        return faccessat(AT_FDCWD, name.empty() ? folders.back().c_str() : PathOf(name).c_str(), R_OK,
                         name.empty() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    }
    ssize_t ReadLink(const std::string& name, char* text, size_t size) const
    {
        return readlink(PathOf(name).c_str(), text, size);
    }
    bool Make(const std::string& name) const { return mkdir(PathOf(name).c_str(), 0777) == 0 || errno == EEXIST; }
    bool Enter(const std::string& name)
    {
        struct stat info;
        if (Stat(name, &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        folders.push_back(PathOf(name));
        return true;
    }
    void Leave() { folders.pop_back(); }
    size_t Depth() const { return folders.size(); }

    std::vector<std::string> folders;
};

// Puts the names of a path in front of those still to walk; "" and "." go.
void BeneathPrepend(const std::string& path, std::deque<std::string>* parts)
{
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(std::move(name));
        start = end + 1;
    }
    parts->insert(parts->begin(), names.begin(), names.end());
}

// The part of an absolute path below the folder's path; false when it lies elsewhere.
bool BeneathBelow(const std::string& path, const char* folder, std::string* rest)
{
    std::string base = folder;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (path.compare(0, base.size(), base) != 0)
        return false;
    if (path.size() > base.size() && path[base.size()] != '/')
        return false;
    *rest = path.substr(base.size());
    return true;
}

// Replaces the link by its target in the names still to walk. An absolute
// target must lie below the folder's path and starts again from the folder.
template <typename Trail>
bool BeneathFollow(const char* folder, const std::string& link, Trail* trail, std::deque<std::string>* parts)
{
    char text[PATH_MAX];
    const ssize_t length = trail->ReadLink(link, text, sizeof(text));
    if (length <= 0 || size_t(length) >= sizeof(text))
        return false;
    const std::string target(text, size_t(length));
    std::string rest = target;
    if (target[0] == '/') {
        if (!BeneathBelow(target, folder, &rest))
            return false;
        while (trail->Depth() > 1)
            trail->Leave();
    }
    BeneathPrepend(rest, parts);
    return true;
}

// Walks the trail to the folder of the last name, which goes to last.
template <typename Trail>
bool BeneathRun(const char* folder, const char* path, BeneathWalk walk, Trail* trail, std::string* last)
{
    const bool followEnd = walk != BeneathWalk::ToName;
    const bool makeFolders = walk == BeneathWalk::MakingFolders;
    if (!trail->Start(folder))
        return false;
    std::deque<std::string> parts;
    BeneathPrepend(path, &parts);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            if (trail->Depth() == 1)
                return false;
            trail->Leave();
            continue;
        }
        const bool end = parts.empty();
        struct stat info;
        const bool there = trail->Stat(part, &info) == 0;
        if (!there && errno != ENOENT)
            return false;
        if (there && S_ISLNK(info.st_mode) && (followEnd || !end)) {
            if (++links > kMostLinks || !BeneathFollow(folder, part, trail, &parts))
                return false;
            continue;
        }
        if (end) {
            *last = part;
            return true;
        }
        if (!there && (!makeFolders || !trail->Make(part)))
            return false;
        if (!trail->Enter(part))
            return false;
    }
    last->clear();
    return true;
}

bool BeneathOpenWalk(const char* folder, const char* path, BeneathWalk walk, BeneathName* out)
{
    DescriptorTrail trail;
    if (!BeneathRun(folder, path, walk, &trail, &out->name))
        return false;
    out->folder = trail.folders.back();
    trail.folders.pop_back();
    return true;
}

// The end of the walk as it is now: a link there was swapped in since the
// walk looked, and is not followed.
template <typename Trail>
bool BeneathStatWith(const char* folder, const char* path, Trail* trail, FileStat* out, bool* canRead)
{
    std::string last;
    if (!BeneathRun(folder, path, BeneathWalk::ToTarget, trail, &last) || !trail->StatEnd(last, out) ||
        out->kind == FileKind::Link) {
        *out = FileStat{};
        return false;
    }
    if (canRead)
        *canRead = trail->CanRead(last);
    return true;
}

}  // namespace

BeneathName::~BeneathName()
{
    if (folder >= 0)
        close(folder);
}

bool Beneath_Walk(const char* folder, const char* path, BeneathWalk walk, BeneathName* out)
{
    if (walk != BeneathWalk::ToName)
        return BeneathOpenWalk(folder, path, walk, out);
    // The caller works on a link at the end itself, but only when it leads inside.
    BeneathName target;
    return BeneathOpenWalk(folder, path, BeneathWalk::ToTarget, &target) && BeneathOpenWalk(folder, path, walk, out);
}

bool Beneath_Stat(const char* folder, const char* path, FileStat* out, bool* canRead)
{
    DescriptorTrail held;
    if (BeneathStatWith(folder, path, &held, out, canRead) || !held.starved)
        return out->kind != FileKind::Missing;
    NameTrail names;
    return BeneathStatWith(folder, path, &names, out, canRead);
}

}  // namespace host
