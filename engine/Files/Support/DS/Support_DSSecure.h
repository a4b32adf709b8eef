// ds_map secure save and load: the map's JSON text in base64 behind a header
// that binds it to this machine. The header is a salted hash of the
// machine's identifier, never the identifier itself; the content is encoded,
// not hidden.
#pragma once

#include <cstdint>

constexpr int DS_SECURE_HEADER_LENGTH = 80;

// 80 lower-case hexadecimal characters and a terminator.
void DsMap_SecureHeader(char header[DS_SECURE_HEADER_LENGTH + 1]);
// True when the 80 characters are this machine's header.
bool DsMap_SecureHeaderMatches(const char* header);

// Writes the map's saved form to the named file of the save area; false,
// after the script error, when the map nests too deeply to be written. A
// write that fails is reported on the console as a failed save.
bool DsMap_SecureSaveFile(int32_t map, const char* name);
// A new map from the saved form in the named file of the save area; -1 when
// there is none or it was saved on another machine.
int32_t DsMap_SecureLoadFile(const char* name);
// The same from the buffer, read on from its cursor.
int32_t DsMap_SecureLoadBuffer(int32_t handle);
// Writes the saved form into the buffer as text: *written is buffer_write's
// answer. False, after the script error, when the map nests too deeply.
bool DsMap_SecureSaveBuffer(int32_t map, int32_t handle, int32_t* written);
