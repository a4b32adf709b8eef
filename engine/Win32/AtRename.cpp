/*
 * Turns '@' in the names of files in the current folder into folder levels, moving each file to
 * the path its name spells. Runner_RenameAtFiles gathers the eligible names first, then RenameOne
 * splits each one, creates its folders and renames it.
 */
#include "Win32/AtRename.h"

#include <string>
#include <vector>

#include "host/fs/FileStat.h"
#include "host/fs/Folder.h"
#include "host/fs/Rename.h"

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

void RenameOne(const std::string& name)
{
    const std::vector<std::string> parts = SafeComponents(name);
    if (parts.empty())
        return;
    std::string target;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        target += parts[i];
        if (!host::Folder_Create(target.c_str()))
            return;
        target += '/';
    }
    target += parts.back();
    if (target == name)
        return;
    host::Path_RenameNoReplace(name.c_str(), target.c_str());
}

}  // namespace

void Runner_RenameAtFiles()
{
    std::vector<std::string> entries;
    if (!host::Folder_List(".", &entries))
        return;
    std::vector<std::string> names;
    for (const std::string& name : entries) {
        if (name.empty() || name[0] == '.' || name.find('@') == std::string::npos)
            continue;
        host::FileStat info;
        // Only plain writable files: folders, links and read-only files stay.
        if (!host::FileStat_GetLink(name.c_str(), &info) || info.kind != host::FileKind::File ||
            !host::FileStat_CanWrite(name.c_str()))
            continue;
        names.push_back(name);
    }
    for (const std::string& name : names)
        RenameOne(name);
}
