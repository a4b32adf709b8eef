// The buffer_* builtins: bodies read their arguments, call the buffer object
// or the table, and set their result.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

class IBuffer;

// Registers the family in its order; Buffer_Init calls it.
void Buffer_RegisterBuiltins();

// The buffer an argument names, or null after "Illegal Buffer Index %d".
IBuffer* Buffer_Arg(const RValue* args, int index);

// Takes the buffer and a file name, and sets 0 after the save. An illegal buffer leaves the result
// as the caller passed it, as in the other bodies that start from Buffer_Arg.
void F_BufferSave(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferSaveExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes only a file name and makes a new buffer for it; the result is the new handle, or -1 when
// nothing was loaded.
void F_BufferLoad(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Loads a whole file into an existing buffer: buffer, file name, destination offset. Sets no
// result.
void F_BufferLoadExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes buffer, file name, offset in the file, length and destination offset, in that order. Sets
// no result.
void F_BufferLoadPartial(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The three digests take buffer, offset and length, and a negative length stands for the buffer's
// size. MD5 and SHA-1 give lower-case hex text, CRC32 a number.
void F_BufferMD5(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferSHA1(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferCRC32(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferBase64Encode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes only the text and gives the handle of a new buffer, or -1 when no bytes come out of it.
// The Ext form writes into an existing buffer from an offset instead.
void F_BufferBase64Decode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferBase64DecodeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferGetSurface(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferSetSurface(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Compress takes buffer, offset and length, Decompress only the buffer. Both leave the source in
// place and give the handle of a new buffer, or -1.
void F_BufferCompress(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferDecompress(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

void F_BufferSaveAsync(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferLoadAsync(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferAsyncGroupBegin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferAsyncGroupEnd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_BufferAsyncGroupOption(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

void F_BufferCreateFromVertexBuffer(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc,
                                    RValue* args);
void F_BufferCreateFromVertexBufferExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc,
                                       RValue* args);
void F_BufferCopyFromVertexBuffer(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc,
                                  RValue* args);
