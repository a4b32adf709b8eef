// The JSON builtins of the file family: json_encode and json_decode between
// ds_maps and text, json_stringify and json_parse between script values and text.
#pragma once

#include "Files/Code/Builtin.h"

void F_JsonEncode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_JsonStringify(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_JsonParse(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
