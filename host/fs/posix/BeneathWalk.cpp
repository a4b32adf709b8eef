#include "host/fs/posix/BeneathWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "host/fs/Beneath.h"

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
        if (top >= 0)
            folders.push_back(top);
        return top >= 0;
    }
    int Stat(const std::string& name, struct stat* info) const
    {
        return fstatat(folders.back(), name.c_str(), info, AT_SYMLINK_NOFOLLOW);
    }
    ssize_t ReadLink(const std::string& name, char* text, size_t size) const
    {
        return readlinkat(folders.back(), name.c_str(), text, size);
    }
    bool Make(const std::string& name) const
    {
        return mkdirat(folders.back(), name.c_str(), 0777) == 0 || errno == EEXIST;
    }
    bool Enter(const std::string& name)
    {
        const int next = openat(folders.back(), name.c_str(), kOpenStep);
        if (next >= 0)
            folders.push_back(next);
        return next >= 0;
    }
    void Leave()
    {
        close(folders.back());
        folders.pop_back();
    }
    size_t Depth() const { return folders.size(); }

    std::vector<int> folders;
};

// The same walk by paths alone: it takes no descriptor, for a question whose
// answer holds only for the moment anyway.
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

bool Beneath_PathOf(const char* folder, const char* path, std::string* target)
{
    NameTrail trail;
    std::string last;
    if (!BeneathRun(folder, path, BeneathWalk::ToTarget, &trail, &last))
        return false;
    *target = last.empty() ? trail.folders.back() : trail.PathOf(last);
    return true;
}

}  // namespace host
