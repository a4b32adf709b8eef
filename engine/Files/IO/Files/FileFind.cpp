/*
 * Runs one file search at a time over shared state. First resolves the script's mask to a save
 * path and a read path, lists the folder of each and gathers the wanted names without duplicates.
 * Next then walks that finished list, so files made or removed after First do not change the
 * results.
 */
#include "Files/IO/Files/FileFind.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "host/fs/Beneath.h"
#include "host/fs/Folder.h"
#include "host/fs/Pattern.h"

namespace {

constexpr int kFileFindPathBytes = 1024;

// The names found, in order, with a set of them for the duplicate check.
struct FoundNames {
    // The name given last. First gives entry 0 and Next steps before it reads, so its first call
    // gives entry 1.
    int32_t index = 0;
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
};

FoundNames g_Found;
bool g_SearchActive = false;

void FreeNames()
{
    g_Found = FoundNames{};
}

void FileFind_AddName(const std::string& name)
{
    if (name == "." || name == "..")
        return;
    // The insert reports whether the name is new, so a file in both places is listed once, where
    // it was first found.
    if (g_Found.seen.insert(name).second)
        g_Found.names.push_back(name);
}

// With 0x10 asked for, folders and all other entries pass; with 0x02, only hidden entries that are
// not folders; with 0x12, every folder and the hidden others.
bool Wanted(int32_t attributes, int32_t requested)
{
    if (attributes & FILE_ATTR_DIRECTORY)
        return (requested & FILE_ATTR_DIRECTORY) != 0;
    if (requested & ~FILE_ATTR_DIRECTORY)
        return (attributes & requested) != 0;
    return true;
}

bool ListFolder(const char* folder, std::vector<std::string>* names)
{
    const LoadSavePlace place = LoadSave_PlaceOf(folder);
    return place.folder ? host::Beneath_ListFolder(place.folder, place.path, names) : host::Folder_List(folder, names);
}

// The entries of the mask's folder whose names match its last part.
void CollectMatches(const char* mask, int32_t requested)
{
    const char* slash = strrchr(mask, '/');
    if (!slash)
        return;
    const std::string folder(mask, size_t(slash - mask) + 1);
    const char* pattern = slash + 1;
    std::vector<std::string> names;
    if (!ListFolder(folder.c_str(), &names) && LoadSave_FolderAt(folder.c_str())) {
        // The folder is there but cannot be read: that is not the same as no matches.
        Console_Printf("Unable to list folder %s\n", folder.c_str());
        return;
    }
    for (const std::string& name : names) {
        if (!host::Pattern_Matches(pattern, name.c_str()))
            continue;
        const int32_t attributes = File_Attributes((folder + name).c_str());
        // A negative result means nothing could be found at the path, so it must be ruled out
        // before the bits are tested.
        if (attributes >= 0 && Wanted(attributes & FILE_ATTR_MASK, requested))
            FileFind_AddName(name);
    }
}

}  // namespace

const char* FileFind_First(const char* mask, int32_t attributes)
{
    g_SearchActive = false;
    FreeNames();
    char saveMask[kFileFindPathBytes];
    char readMask[kFileFindPathBytes];
    LoadSave_ResolveWritePath(saveMask, sizeof(saveMask), mask);
    LoadSave_ResolveReadPath(readMask, sizeof(readMask), mask);
    CollectMatches(saveMask, attributes);
    CollectMatches(readMask, attributes);
    // The set is needed only while collecting.
    g_Found.seen = {};
    g_SearchActive = !g_Found.names.empty();
    // The pointer is into the stored list and holds only until the next First or Close.
    return g_SearchActive ? g_Found.names[0].c_str() : "";
}

const char* FileFind_Next()
{
    if (g_SearchActive && size_t(++g_Found.index) < g_Found.names.size())
        return g_Found.names[size_t(g_Found.index)].c_str();
    return "";
}

void FileFind_Close()
{
    if (!g_SearchActive)
        return;
    FreeNames();
    g_SearchActive = false;
}
