#include "Files/Platform/OS_MachineId.h"

#include <string>

#include "Files/Code/RValue.h"
#include "host/system/MachineId.h"

char* OS_GetMachineId()
{
    const std::string id = host::MachineId();
    return String_Duplicate(id.empty() ? "NOT SUPPORTED" : id.c_str());
}
