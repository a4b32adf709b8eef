// The one report of failed Direct3D and DXGI calls, and small helpers of the
// back end.
#pragma once

#include "host/d3d11/D3D11.h"

// Reports a failed call ("Win32 function failed: ..."): a message box, or
// the console for a device that is gone; nothing after the device was lost.
void GR_D3D_CheckHResult(host::d3d11::HRESULT result, const char* call, const char* file, int line);

#define GR_D3D_CHECK(result, call) GR_D3D_CheckHResult((result), (call), __FILE__, __LINE__)

template <typename T>
void GR_D3D_Release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}
