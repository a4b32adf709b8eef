/*
 * Builds the ds_map of graphics facts that os_get_info extends and returns to scripts. The
 * adapter's description is converted from UTF-16 to UTF-8, its numbers are stored as reals, and
 * the Direct3D objects go in as raw pointer values. All of it is read from g_D3D at the time of
 * the call.
 */
#include "Files/Function/Vexa/Vexa_InfoMap.h"

#include <string>

#include "Files/Base/UTF8.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

// The adapter's description: UTF-16 up to its terminator, surrogate pairs joined.
std::string DescriptionText(const char16_t* text, size_t capacity)
{
    std::string out;
    char encoded[4];
    // The capacity bounds the scan even when the array holds no terminator.
    for (size_t i = 0; i < capacity && text[i]; ++i) {
        uint32_t code = text[i];
        // For example 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // increment skips the second half; an unpaired half is passed on as it stands.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        char* cursor = encoded;
        UTF8_PutChar(&cursor, code);
        out.append(encoded, size_t(cursor - encoded));
    }
    return out;
}

// Fills the value by hand as VALUE_PTR, since AddPair is used here for texts and reals only. No
// COM reference is taken for the map. The key is freed once added.
void AddPointer(CDS_Map* map, const char* key, const void* pointer)
{
    RValue keyValue;
    RValue_SetUndefined(&keyValue);
    RValue_SetString(&keyValue, key);
    RValue value;
    value.v64 = int64_t(reinterpret_cast<intptr_t>(pointer));
    value.flags = 0;
    value.kind = VALUE_PTR;
    map->Add(&keyValue, &value);
    RValue_Free(&keyValue);
}

}  // namespace

int32_t OS_GetInfoMap()
{
    // Held from creation to the last entry, because map is a bare pointer into the shared ds
    // structures.
    DsMutexGuard lock;
    const int32_t index = DsMap_CreateFromPairs(0);
    CDS_Map* map = DsMap_Get(index);
    const host::d3d11::DXGI_ADAPTER_DESC& adapter = g_D3D.adapterDesc;
    const std::string description = DescriptionText(adapter.Description, std::size(adapter.Description));
    map->AddPair("video_adapter_description", 0.0, description.c_str());
    map->AddPair("video_adapter_vendorid", double(adapter.VendorId), nullptr);
    map->AddPair("video_adapter_deviceid", double(adapter.DeviceId), nullptr);
    map->AddPair("video_adapter_subsysid", double(adapter.SubSysId), nullptr);
    map->AddPair("video_adapter_revision", double(adapter.Revision), nullptr);
    // Byte counts stay exact as doubles up to 2^53.
    map->AddPair("video_adapter_dedicatedvideomemory", double(adapter.DedicatedVideoMemory), nullptr);
    map->AddPair("video_adapter_dedicatedsystemmemory", double(adapter.DedicatedSystemMemory), nullptr);
    map->AddPair("video_adapter_sharedsystemmemory", double(adapter.SharedSystemMemory), nullptr);
    AddPointer(map, "video_d3d11_device", g_D3D.device);
    AddPointer(map, "video_d3d11_context", g_D3D.context);
    AddPointer(map, "video_d3d11_swapchain", g_D3D.swapChain);
    return index;
}
