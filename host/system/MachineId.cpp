/*
 * Looks for the identifier in a replaceable list of files, read anew at each call, so new paths
 * take effect at the next MachineId.
 */
#include "host/system/MachineId.h"

#include <fstream>

namespace host {

namespace {

std::vector<std::string> SystemPaths()
{
    return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

std::vector<std::string>& Paths()
{
    static std::vector<std::string> paths = SystemPaths();
    return paths;
}

}  // namespace

std::string MachineId()
{
    for (const std::string& path : Paths()) {
        std::ifstream in(path);
        std::string id;
        // A missing file or an empty first line passes the search on to the next path.
        if (std::getline(in, id) && !id.empty())
            return id;
    }
    return {};
}

void MachineId_SetPaths(const std::vector<std::string>& paths)
{
    Paths() = paths.empty() ? SystemPaths() : paths;
}

}  // namespace host
