#include "Files/Support/DS/Support_DSSecure.h"

#include <cstring>
#include <string>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Result.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Platform/OS_MachineId.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kDSSecurePathCapacity = 1024;
// Two digests of the identifier, each under its own salt, make the 40 bytes of the header.
const char* const kSalts[] = {"lx-ds-map-secure-0:", "lx-ds-map-secure-1:"};

// The header followed by the base64 of the map's JSON text with its
// terminator; false when the map nests too deeply to be written.
bool SavedForm(int32_t map, std::string* saved)
{
    char header[DS_SECURE_HEADER_LENGTH + 1];
    DsMap_SecureHeader(header);
    char* json = nullptr;
    const bool converted = DsMap_ToJsonText(map, &json);
    ScopedText owned(json);
    if (!converted)
        return false;
    const char* text = json ? json : "{ }";
    const int length = int(strlen(text)) + 1;
    std::string encoded(size_t(4 * ((length + 2) / 3)) + 1, '\0');
    base64_encode(text, length, encoded.data(), encoded.size());
    encoded.resize(strlen(encoded.c_str()));
    *saved = header + encoded;
    return true;
}

// The index of a new map from a saved form of size bytes (terminated), or -1.
int32_t MapFromSaved(const char* saved, int64_t size)
{
    if (size < DS_SECURE_HEADER_LENGTH || !DsMap_SecureHeaderMatches(saved))
        return -1;
    const uint64_t capacity = uint64_t(size - DS_SECURE_HEADER_LENGTH + 1) * 3 / 4 + 4;
    ScopedText decoded(static_cast<char*>(LX_ALLOC(capacity, true)));
    // The last byte stays 0 whatever the text holds.
    base64_decode(saved + DS_SECURE_HEADER_LENGTH, capacity - 1, decoded.text, false);
    return DsMap_FromJsonText(decoded.text, -1);
}

}  // namespace

void DsMap_SecureHeader(char header[DS_SECURE_HEADER_LENGTH + 1])
{
    for (int i = 0; i < 2; ++i)
        memcpy(header + 40 * i, OS_MachineIdDigest(kSalts[i]).data(), 40);
    header[DS_SECURE_HEADER_LENGTH] = '\0';
}

bool DsMap_SecureHeaderMatches(const char* header)
{
    char expected[DS_SECURE_HEADER_LENGTH + 1];
    DsMap_SecureHeader(expected);
    return memcmp(expected, header, DS_SECURE_HEADER_LENGTH) == 0;
}

bool DsMap_SecureSaveFile(int32_t map, const char* name)
{
    std::string saved;
    if (!SavedForm(map, &saved)) {
        Json_ReportTooDeep("ds_map_secure_save");
        return false;
    }
    // The result stays that of a save, as games test it; the failure has its line.
    if (!LoadSave_WriteFile(name, saved.data(), int32_t(saved.size())))
        LoadSave_ReportFailedSaveOf(name);
    return true;
}

int32_t DsMap_SecureLoadFile(const char* name)
{
    char path[kDSSecurePathCapacity];
    LoadSave_ResolveWritePath(path, kDSSecurePathCapacity, name);
    int32_t size = 0;
    ScopedText saved(reinterpret_cast<char*>(path[0] ? LoadSave_ReadWholeFile(path, &size) : nullptr));
    return saved.text ? MapFromSaved(saved.text, size) : -1;
}

int32_t DsMap_SecureLoadBuffer(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer || buffer->size < DS_SECURE_HEADER_LENGTH)
        return -1;
    // The header and the rest are read on from the cursor; the buffer's size says how much there is.
    ScopedText saved(static_cast<char*>(LX_ALLOC(uint64_t(buffer->size) + 1, true)));
    const int32_t read = buffer->ReadBytes(saved.text, 1, buffer->size);
    return MapFromSaved(saved.text, read);
}

bool DsMap_SecureSaveBuffer(int32_t map, int32_t handle, int32_t* written)
{
    std::string saved;
    if (!SavedForm(map, &saved)) {
        Json_ReportTooDeep("ds_map_secure_save_buffer");
        return false;
    }
    ScopedRValue text;
    RValue_SetString(&text.value, saved.c_str());
    *written = Buffer_WriteByHandle(handle, BUFFER_TEXT, &text.value);
    return true;
}
