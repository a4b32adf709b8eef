#include "Files/IO/Files/FileFind.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "host/fs/Beneath.h"
#include "host/fs/Folder.h"
#include "host/fs/Pattern.h"

namespace {

constexpr int kFileFindPathBytes = 1024;

struct FoundNames {
    int32_t index;
    int32_t count;
    char** names;
};

FoundNames g_Found{};
bool g_SearchActive = false;

void FreeNames()
{
    for (int32_t i = 0; i < g_Found.count; ++i)
        MemoryManager_Free(g_Found.names[i]);
    MemoryManager_Free(g_Found.names);
    g_Found = FoundNames{};
}

void FileFind_AddName(const char* name)
{
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return;
    for (int32_t i = 0; i < g_Found.count; ++i) {
        if (strcmp(g_Found.names[i], name) == 0)
            return;
    }
    g_Found.names = static_cast<char**>(LX_REALLOC(g_Found.names, sizeof(char*) * uint64_t(g_Found.count + 1)));
    g_Found.names[g_Found.count++] = String_Duplicate(name);
}

bool Wanted(int32_t attributes, int32_t requested)
{
    if (attributes & FILE_ATTR_DIRECTORY)
        return (requested & FILE_ATTR_DIRECTORY) != 0;
    if (requested & ~FILE_ATTR_DIRECTORY)
        return (attributes & requested) != 0;
    return true;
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
    const LoadSavePlace place = LoadSave_PlaceOf(folder.c_str());
    if (place.folder)
        host::Beneath_ListFolder(place.folder, place.path, &names);
    else
        host::Folder_List(folder.c_str(), &names);
    for (const std::string& name : names) {
        if (!host::Pattern_Matches(pattern, name.c_str()))
            continue;
        const int32_t attributes = File_Attributes((folder + name).c_str());
        if (attributes >= 0 && Wanted(attributes & FILE_ATTR_MASK, requested))
            FileFind_AddName(name.c_str());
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
    g_SearchActive = g_Found.count > 0;
    return g_SearchActive ? g_Found.names[0] : "";
}

const char* FileFind_Next()
{
    if (g_SearchActive && ++g_Found.index < g_Found.count)
        return g_Found.names[g_Found.index];
    return "";
}

void FileFind_Close()
{
    if (!g_SearchActive)
        return;
    FreeNames();
    g_SearchActive = false;
}
