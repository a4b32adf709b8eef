// The read and write resolvers, and the place a resolved path is reached in.
#include <cstring>
#include <string>

#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GamePaths.h"
#include "Lumbrix/Options.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

std::string CurrentDirectory()
{
    // The text comes from the memory manager, so it is copied into a string and given back there.
    char* text = CurrentDirectory_Get();
    std::string directory = text;
    MemoryManager_Free(text);
    return directory;
}

// The absolute form of a name: joined to the current directory when
// relative, "." and ".." folded and repeated separators merged, by the text
// alone (links are not followed). A trailing separator stays.
std::string FullPath(const char* name, const std::string& current)
{
    // For example, "../x//y/./z/" in "/home/u/game" joins to "/home/u/game/../x//y/./z/" and folds
    // to "/home/u/x/y/z/".
    const std::string joined = name[0] == '/' ? std::string(name) : current + "/" + name;
    std::string full;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // Drops the last folder kept so far. At the root there is none, so full stays empty
            // and "/../a" becomes "/a".
            const size_t last = full.rfind('/');
            full.resize(last == std::string::npos ? 0 : last);
        } else if (!part.empty() && part != ".") {
            full += '/';
            full += part;
        }
        start = end + 1;
    }
    // Nothing left means the root, which is written as "/". The test is one condition so that "/"
    // itself does not get two separators.
    if (full.empty() || joined.back() == '/')
        full += '/';
    return full;
}

std::string WithSeparator(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

std::string ProgramDirectory(const std::string& current)
{
    return WithSeparator(FullPath(GetProgramDirectory(), current));
}

// The folder of the game file; empty (not set) when the file was named
// without one.
std::string GameDirectory(const std::string& current)
{
    const char* path = g_GameFilePath;
    const char* separator = path ? strrchr(path, '/') : nullptr;
    // Without a separator there is no folder part to take, and the empty string tells the callers
    // so.
    if (!separator)
        return {};
    return WithSeparator(FullPath(std::string(path, size_t(separator - path) + 1).c_str(), current));
}

bool SandboxOff()
{
    return Option_Is(OPTION_SANDBOX_OFF);
}

// Copies the path when it fits; otherwise dst is left empty.
bool LoadSaveResolve_Store(char* dst, int capacity, const std::string& path)
{
    // The NUL needs a byte too: a path of 2047 bytes just fits in 2048.
    if (path.size() + 1 > size_t(capacity))
        return false;
    memcpy(dst, path.c_str(), path.size() + 1);
    return true;
}

std::string ResolveRead(const char* name)
{
    const std::string current = CurrentDirectory();
    const std::string full = FullPath(name, current);
    const std::string program = ProgramDirectory(current);
    const char* rest = nullptr;
    // A name below the current directory is moved to the program directory unless it already lies
    // there. With current "/w" and program "/opt/g/", "sub/a.txt" is first "/w/sub/a.txt" and is
    // then read as sub/a.txt below "/opt/g/". This comes before the sandbox test, so it holds with
    // the sandbox off as well.
    if (Path_IsUnder(full.c_str(), current.c_str(), &rest))
        return Path_IsUnder(full.c_str(), program.c_str(), nullptr) ? full : program + rest;
    const std::string game = GameDirectory(current);
    if (Path_IsUnder(full.c_str(), game.c_str(), &rest))
        return program + rest;
    // Only paths outside both the current and the game directory get this far; they are taken
    // unchanged or refused with an empty string.
    if (SandboxOff() || FileSandbox_IsPathListed(&g_FileSandboxRead, full.c_str()))
        return full;
    return {};
}

enum class Logging { Quiet, Report };

int ResolveWrite(char* dst, int capacity, const char* name, Logging logging)
{
    if (capacity > 0)
        dst[0] = '\0';
    if (!name || !*name)
        return -1;
    const std::string current = CurrentDirectory();
    const std::string full = FullPath(name, current);
    // Needed twice: it permits a path outside the save area, and inside it decides whether the
    // redirection is worth a warning.
    const bool listed = FileSandbox_IsPathListed(&g_FileSandboxWrite, full.c_str());
    const std::string save = GetSavePrePend();
    const std::string game = GameDirectory(current);
    // A path in the save area stays there even when the save area lies under
    // the current or the game directory (as ~/.local/share lies under ~).
    std::string resolved;
    bool inSaveArea = true;
    const char* rest = nullptr;
    if (Path_IsUnder(full.c_str(), save.c_str(), nullptr))
        resolved = full;
    else if (Path_IsUnder(full.c_str(), current.c_str(), &rest) || Path_IsUnder(full.c_str(), game.c_str(), &rest))
        resolved = save.empty() ? std::string() : save + rest;
    else {
        inSaveArea = false;
        if (SandboxOff() || listed)
            resolved = full;
    }
    // A path too long for dst is treated like a refused one: dst keeps the empty string set at the
    // start.
    const bool stored = !resolved.empty() && LoadSaveResolve_Store(dst, capacity, resolved);
    // The quiet form gives 0 for a refusal too, so its callers must look at dst.
    if (logging == Logging::Quiet)
        return 0;
    if (!stored) {
        // The full path is shown because dst is empty at this point.
        Console_Printf("Error! not allowing file operation with filename '%s'.\n", full.c_str());
        return 0;
    }
    // The list would have allowed the path where it is, but the save area takes precedence, so the
    // place actually used is shown.
    if (inSaveArea && listed)
        Console_Printf("Warning! Save location - redirected to: '%s'\n", dst);
    return 0;
}

}  // namespace

int LoadSave_ResolveReadPath(char* dst, int capacity, const char* name)
{
    if (capacity > 0)
        dst[0] = '\0';
    // Unlike for writes, an empty name passes: it is joined to the current directory and resolves
    // as that folder.
    if (!name)
        return -1;
    const std::string resolved = ResolveRead(name);
    // The result of the store need not be checked, since dst was emptied first and stays so when
    // the path does not fit.
    if (!resolved.empty())
        LoadSaveResolve_Store(dst, capacity, resolved);
    return 0;
}

int LoadSave_ResolveWritePath(char* dst, int capacity, const char* name)
{
    return ResolveWrite(dst, capacity, name, Logging::Report);
}

int LoadSave_ResolveSavePath(char* dst, int capacity, const char* name)
{
    return ResolveWrite(dst, capacity, name, Logging::Quiet);
}

// Nothing is copied for the path: the place refers to the caller's text and must not be used after
// that text is gone.
LoadSavePlace LoadSave_PlaceOf(const char* path)
{
    if (SandboxOff())
        return {nullptr, path};
    const char* save = GetSavePrePend();
    const char* rest = nullptr;
    if (!Path_IsUnder(path, save, &rest))
        return {nullptr, path};
    return {save, rest};
}
