/*
 * Builds a save folder's path as text, from a checked name and the user's data or config folder;
 * nothing is created on disk.
 */
#include "host/system/SavePath.h"

#include <cstring>

#include "host/system/UserFolder.h"

namespace host {

bool SavePath_IsFolderName(const char* name)
{
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    return !strpbrk(name, "/\\");
}

std::string SavePath_ForGame(const char* gameName, bool roaming)
{
    if (!SavePath_IsFolderName(gameName))
        return {};
    std::string folder = roaming ? UserFolder_Config() : UserFolder_Data();
    if (folder.empty())
        return {};
    // "/home/u/.local/share" gets its slash here, while a redirected "/x/" keeps its one.
    if (folder.back() != '/')
        folder += '/';
    return folder + gameName + "/";
}

}  // namespace host
