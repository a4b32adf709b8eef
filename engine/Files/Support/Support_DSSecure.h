// ds_map secure save and load: the map's JSON text in base64 behind a header
// that binds it to this machine. The header is a salted hash of the
// machine's identifier, never the identifier itself; the content is encoded,
// not hidden.
#pragma once

#include "Files/Code/Builtin.h"

constexpr int DS_SECURE_HEADER_LENGTH = 80;

// 80 lower-case hexadecimal characters and a terminator.
void DsMap_SecureHeader(char header[DS_SECURE_HEADER_LENGTH + 1]);
// True when the 80 characters are this machine's header.
bool DsMap_SecureHeaderMatches(const char* header);

void F_DsMapSecureSave(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
