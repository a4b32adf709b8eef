#include "Files/Platform/OS_System.h"

#include <cstdio>

#include "host/system/SystemInfo.h"

double OS_GetType()
{
    // Game code and the built-in pad mappings know the system by this code.
    return 0.0;
}

double OS_VersionOfRelease(const char* release)
{
    unsigned major = 0;
    unsigned minor = 0;
    if (sscanf(release, "%u.%u", &major, &minor) != 2 || minor > 0xFFFF)
        return -1.0;
    return double(major) * 65536.0 + double(minor);
}

double OS_GetVersion()
{
    return OS_VersionOfRelease(host::KernelRelease().c_str());
}

double OS_GetDevice()
{
    return -1.0;
}

double OS_GetCPUDetails()
{
    return 0.0;
}
