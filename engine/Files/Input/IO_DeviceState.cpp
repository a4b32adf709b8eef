/*
 * Passes saving, loading and skipping of the devices' section straight to the virtual-key
 * functions and returns their result.
 */
#include "Files/Input/IO_DeviceState.h"

#include "Files/Input/VirtualKeys.h"

void IO_SaveDeviceState(IBuffer* buffer)
{
    IO_SaveVirtualKeys(buffer);
}

bool IO_LoadDeviceState(IBuffer* buffer)
{
    return IO_LoadVirtualKeys(buffer);
}

bool IO_SkipDeviceState(IBuffer* buffer)
{
    return IO_SkipVirtualKeys(buffer);
}
