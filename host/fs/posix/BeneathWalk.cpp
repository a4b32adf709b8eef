#include "host/fs/posix/BeneathWalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace host {

namespace {

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;
// Each folder on the way is opened by its name alone: a link there fails.
constexpr int kOpenStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folders walked into, the walk's folder first.
struct BeneathTrail {
    BeneathTrail() = default;
    BeneathTrail(const BeneathTrail&) = delete;
    BeneathTrail& operator=(const BeneathTrail&) = delete;
    ~BeneathTrail()
    {
        for (const int folder : folders)
            close(folder);
    }

    std::vector<int> folders;
};

void BeneathPop(BeneathTrail* trail)
{
    close(trail->folders.back());
    trail->folders.pop_back();
}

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
bool BeneathFollow(const char* folder, const std::string& link, BeneathTrail* trail, std::deque<std::string>* parts)
{
    char text[PATH_MAX];
    const ssize_t length = readlinkat(trail->folders.back(), link.c_str(), text, sizeof(text));
    if (length <= 0 || size_t(length) >= sizeof(text))
        return false;
    const std::string target(text, size_t(length));
    std::string rest = target;
    if (target[0] == '/') {
        if (!BeneathBelow(target, folder, &rest))
            return false;
        while (trail->folders.size() > 1)
            BeneathPop(trail);
    }
    BeneathPrepend(rest, parts);
    return true;
}

bool BeneathRun(const char* folder, const char* path, BeneathWalk walk, BeneathName* out)
{
    const bool followEnd = walk != BeneathWalk::ToName;
    const bool makeFolders = walk == BeneathWalk::MakingFolders;
    BeneathTrail trail;
    const int top = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return false;
    trail.folders.push_back(top);
    std::deque<std::string> parts;
    BeneathPrepend(path, &parts);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            if (trail.folders.size() == 1)
                return false;
            BeneathPop(&trail);
            continue;
        }
        const bool last = parts.empty();
        const int current = trail.folders.back();
        struct stat info;
        const bool there = fstatat(current, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there && errno != ENOENT)
            return false;
        if (there && S_ISLNK(info.st_mode) && (followEnd || !last)) {
            if (++links > kMostLinks || !BeneathFollow(folder, part, &trail, &parts))
                return false;
            continue;
        }
        if (last) {
            out->name = part;
            break;
        }
        if (!there && (!makeFolders || (mkdirat(current, part.c_str(), 0777) != 0 && errno != EEXIST)))
            return false;
        const int next = openat(current, part.c_str(), kOpenStep);
        if (next < 0)
            return false;
        trail.folders.push_back(next);
    }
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
        return BeneathRun(folder, path, walk, out);
    // The caller works on a link at the end itself, but only when it leads inside.
    BeneathName target;
    return BeneathRun(folder, path, BeneathWalk::ToTarget, &target) && BeneathRun(folder, path, walk, out);
}

}  // namespace host
