/*
 * Finds and opens the shared library behind a script's file name. DLL_ResolvePath gives the path
 * under which function records are keyed; DLL_LoadLibrary makes it absolute, derives candidate
 * file names from it and opens the first that loads. A candidate must be a regular file under the
 * program's or the game's folder once links are followed. Failures are gathered in one
 * LoadAttempt, and the most telling is printed only when no candidate loads.
 */
#include "Files/Support/Win32/DLL_Library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/GamePaths.h"
#include "Platform/Console.h"
#include "host/fs/FileStat.h"
#include "host/fs/Paths.h"
#include "host/system/Library.h"

namespace {

constexpr int kPathBytes = 1024;

// How far a candidate got: a later kind of failure says more about why the
// library did not load than an earlier one.
enum class Failure { None, Missing, Refused, LoadFailed };

struct LoadAttempt {
    Failure failure = Failure::None;
    host::LibraryError error;

    void Note(Failure kind, int code, const std::string& text)
    {
        // Only a strictly later kind replaces the stored one, so among equals the first stays.
        // With Missing, LoadFailed, Missing, the LoadFailed error is reported.
        if (kind <= failure)
            return;
        failure = kind;
        error.code = code;
        error.text = text;
    }
};

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Names to try, in order, the given one first. "/game/foo.1.dll" gives itself, "/game/foo.1.so",
// then from the stem "foo" in the same folder: libfoo.so, foo.so, libfoo_x64.so and foo_x64.so.
std::vector<std::string> Candidates(const std::string& path)
{
    std::vector<std::string> candidates = {path};
    if (EndsWith(path, ".dll"))
        candidates.push_back(path.substr(0, path.size() - 4) + ".so");
    const size_t slash = path.rfind('/');
    // Without a slash, rfind gives npos and npos + 1 wraps to 0: the folder is then empty and the
    // bare name is the whole path.
    const std::string folder = path.substr(0, slash + 1);
    const std::string bare = path.substr(slash + 1);
    // The stem ends at the first dot, not the last; a name without a dot gets no further
    // candidates.
    const size_t dot = bare.find('.');
    if (dot == std::string::npos)
        return candidates;
    const std::string stem = bare.substr(0, dot);
    for (const char* pattern : {"lib%s.so", "%s.so", "lib%s_x64.so", "%s_x64.so"}) {
        char name[kPathBytes];
        snprintf(name, sizeof(name), pattern, stem.c_str());
        candidates.push_back(folder + name);
    }
    return candidates;
}

// The folders libraries may load from, links followed: the program's and the game's.
std::vector<std::string> Roots()
{
    std::vector<std::string> roots;
    int error = 0;
    for (const std::string& folder : {host::ExecutableDirectoryFile(""), std::string(GetProgramDirectory())}) {
        const std::string absolute = host::NormalAbsolutePath(folder.c_str());
        std::string real = absolute.empty() ? std::string() : host::RealPath(absolute.c_str(), &error);
        // A folder that does not resolve is left out; with no roots at all, every existing
        // candidate is refused.
        if (!real.empty())
            roots.push_back(real);
    }
    return roots;
}

bool UnderARoot(const std::string& path, const std::vector<std::string>& roots)
{
    for (const std::string& root : roots) {
        if (Path_IsUnder(path.c_str(), root.c_str(), nullptr))
            return true;
    }
    return false;
}

void* TryCandidate(const std::string& candidate, const std::vector<std::string>& roots, LoadAttempt* attempt)
{
    int error = 0;
    // Links are resolved before the folder check, so a link inside the game's folder is judged by
    // its target, and that same resolved path is the one opened.
    const std::string real = host::RealPath(candidate.c_str(), &error);
    if (real.empty()) {
        attempt->Note(Failure::Missing, error, strerror(error));
        return nullptr;
    }
    if (!host::FileStat_IsFile(real.c_str()) || !UnderARoot(real, roots)) {
        attempt->Note(Failure::Refused, EACCES, real + " is not a file of the program's or the game's folder");
        return nullptr;
    }
    host::LibraryError loadError;
    void* library = host::Library_Open(real.c_str(), &loadError);
    if (!library)
        attempt->Note(Failure::LoadFailed, loadError.code, loadError.text);
    return library;
}

}  // namespace

std::string DLL_ResolvePath(const char* file)
{
    char resolved[kPathBytes];
    // A file that is not in the bundle, or does not resolve, keeps its name as given, which may be
    // relative.
    if (LoadSave_FileExistsInBundle(file) && LoadSave_ResolveReadPath(resolved, sizeof(resolved), file) == 0 &&
        resolved[0])
        return resolved;
    return file;
}

void* DLL_LoadLibrary(const char* resolvedPath)
{
    // A name the game's folder does not hold is still looked for there, not
    // in whatever folder the runner was started from.
    const std::string inGameFolder = resolvedPath[0] == '/' ? resolvedPath
                                                            : std::string(GetProgramDirectory()) + resolvedPath;
    const std::string absolute = host::NormalAbsolutePath(inGameFolder.c_str());
    const std::vector<std::string> roots = Roots();
    LoadAttempt attempt;
    if (!absolute.empty()) {
        for (const std::string& candidate : Candidates(absolute)) {
            if (void* library = TryCandidate(candidate, roots, &attempt))
                return library;
        }
    }
    g_pOutputConsole->Output("LoadLibraryW %s failed with error code %d\n", resolvedPath, attempt.error.code);
    g_pOutputConsole->Output("%s\n", attempt.error.text.c_str());
    return nullptr;
}
