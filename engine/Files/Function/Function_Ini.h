// The ini builtins of the file family: one INI file open at a time, changed
// in memory and written back when it is closed, replaced or flushed.
#pragma once

#include "Files/Code/Builtin.h"

// Closes the open INI as ini_close does (writing it when changed) and opens
// a new one from the text; it has no name and is never written to disk.
void IniFile_OpenFromString(const char* text);

void F_IniOpenFromString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniOpen(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniClose(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniReadString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniReadReal(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniWriteString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniWriteReal(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniKeyExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniSectionExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniKeyDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IniSectionDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
