// The identifier of this installation of the system.
#pragma once

#include <string>

namespace host {

// The first line of /etc/machine-id (or D-Bus's copy of it); empty when
// neither can be read.
std::string MachineId();

}  // namespace host
