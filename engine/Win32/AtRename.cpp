#include "Win32/AtRename.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> SafeComponents(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = name.find('@', start);
        std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(std::move(part));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool MakeDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void RenameOne(const std::string& name)
{
    const std::vector<std::string> parts = SafeComponents(name);
    if (parts.empty())
        return;
    std::string target;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        target += parts[i];
        if (!MakeDirectory(target))
            return;
        target += '/';
    }
    target += parts.back();
    if (target == name)
        return;
    renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
}

}  // namespace

void Runner_RenameAtFiles()
{
    DIR* directory = opendir(".");
    if (!directory)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name.find('@') == std::string::npos)
            continue;
        struct stat info;
        // Only plain writable files: folders, links and read-only files stay.
        if (lstat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(name.c_str(), W_OK) != 0)
            continue;
        names.push_back(name);
    }
    closedir(directory);
    for (const std::string& name : names)
        RenameOne(name);
}
