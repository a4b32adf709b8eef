// The identifier of this installation of the system.
#pragma once

#include <string>
#include <vector>

namespace host {

// The first line of the first readable identifier file (/etc/machine-id,
// then D-Bus's copy of it); empty when none can be read.
std::string MachineId();
// The files MachineId reads, in their order; an empty list restores the
// system's. Tests point it at files of their own.
void MachineId_SetPaths(const std::vector<std::string>& paths);

}  // namespace host
