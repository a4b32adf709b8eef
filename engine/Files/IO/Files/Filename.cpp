// Separators and dots are ASCII, which never occurs inside a multi-byte
// UTF-8 sequence, so byte searches find code points.
#include "Files/IO/Files/Filename.h"

#include <cstring>
#include <string>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

constexpr int kFileNamePathBytes = 2048;

// Index of the last separator, or npos.
size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// The path itself when it names a folder; otherwise where the file is (the
// save area first, then the game's own files), or "" when it is in neither.
std::string WithFolder(const char* path)
{
    if (LastSeparator(path) != std::string::npos)
        return path;
    char resolved[kFileNamePathBytes];
    LoadSave_ResolveExisting(resolved, sizeof(resolved), path);
    return resolved;
}

}  // namespace

char* Filename_Drive(const char* path)
{
    const char letter = char(path[0] | 0x20);
    const bool drive = letter >= 'a' && letter <= 'z' && path[1] == ':';
    return String_Duplicate(drive ? std::string(path, 2).c_str() : "");
}

char* Filename_Ext(const char* path)
{
    const char* dot = strrchr(path, '.');
    return String_Duplicate(dot ? dot : "");
}

char* Filename_Name(const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    return String_Duplicate(separator ? separator + 1 : path);
}

char* Filename_Path(const char* path)
{
    std::string folder = *path ? WithFolder(path) : std::string();
    const size_t separator = LastSeparator(folder);
    folder.resize(separator == std::string::npos ? 0 : separator + 1);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    return String_Duplicate(folder.c_str());
}

char* Filename_Dir(const char* path)
{
    std::string folder = WithFolder(path);
    const size_t separator = LastSeparator(folder);
    // The root keeps its separator: the folder of "/x" is "/".
    folder.resize(separator == std::string::npos ? 0 : separator == 0 ? 1 : separator);
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return String_Duplicate(folder.c_str());
}

char* Filename_ChangeExt(const char* path, const char* extension)
{
    std::string changed = path;
    const size_t dot = changed.rfind('.');
    if (dot != std::string::npos)
        changed.resize(dot);
    else if (*extension && *extension != '.')
        changed += '.';
    changed += extension;
    return String_Duplicate(changed.c_str());
}
