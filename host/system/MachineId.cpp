#include "host/system/MachineId.h"

#include <fstream>

namespace host {

std::string MachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (std::getline(in, id) && !id.empty())
            return id;
    }
    return {};
}

}  // namespace host
