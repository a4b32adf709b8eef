// String builtins: measuring and searching, building and filtering. Texts
// are UTF-8; positions and lengths count code points from 1, except the
// byte builtins.
#pragma once

#include "Files/Code/Builtin.h"

// Length in code points and length in bytes differ as soon as a text leaves ASCII: a single é has
// length 1 but takes two bytes in UTF-8.
void F_StringLength(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringByteLength(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// This and F_StringSetByteAt count bytes, so a position from the code point builtins fits them
// only while the text before it is plain ASCII.
void F_StringByteAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringSetByteAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringCharAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringOrdAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringPos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringPosExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringLastPos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringLastPosExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringCount(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// From here on each builtin makes a new text as its answer. Copy and delete take text, position
// and count in the same order.
void F_StringCopy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The text to insert comes first and the text that receives it second.
void F_StringInsert(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Same arguments as F_StringReplaceAll; the two differ in a single flag.
void F_StringReplace(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringReplaceAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringRepeat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringLower(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringUpper(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The three filters share one routine and choose by flags which characters stay.
void F_StringLetters(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringDigits(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringLettersDigits(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Also accepts values that are not strings and converts them first.
void F_StringHashToNewline(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
