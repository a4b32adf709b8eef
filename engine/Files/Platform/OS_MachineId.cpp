#include "Files/Platform/OS_MachineId.h"

#include <string>

#include "Platform/MemoryManager.h"
#include "host/system/MachineId.h"

char* OS_GetMachineId()
{
    const std::string id = host::MachineId();
    return MemAlloc_StrDup(id.empty() ? "NOT SUPPORTED" : id.c_str());
}
