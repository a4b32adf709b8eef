#include "host/system/SavePath.h"

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// $XDG_*_HOME when it is an absolute path, else the default under $HOME.
std::string BaseFolder(bool roaming)
{
    const char* xdg = getenv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + (roaming ? "/.config" : "/.local/share");
}

}  // namespace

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
    std::string folder = BaseFolder(roaming);
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder + gameName + "/";
}

}  // namespace host
