// The services of the runner interface table that exist only for it: each
// adapts an engine service to the entry's arguments and result.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/AsyncRequest.h"

struct Mutex;

// Console, mutexes and requests.
void RunnerInterface_OutputPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Null when the handle cannot be allocated.
Mutex* RunnerInterface_MutexCreate(const char* name);
// Null is ignored.
void RunnerInterface_MutexDestroy(Mutex* mutex);
// A request that sends and stores cookies.
void RunnerInterface_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                                 AsyncResultCallback process, AsyncRecordCallback cleanup, void* userData,
                                 int32_t bodyLength);

// Values, arrays and structs.
double RunnerInterface_ValueReal(const RValue* value);
void RunnerInterface_ValueFree(RValue* value);
void RunnerInterface_ArraySetEntry(RValue* array, int index, const RValue* value);
bool RunnerInterface_ArrayGetEntry(RValue* array, int index, RValue* result);
void RunnerInterface_ArrayFromReals(RValue* result, int count, const double* values);
// The value becomes a new empty struct; what it held is not released.
void RunnerInterface_StructCreate(RValue* value);
void RunnerInterface_StructAddBool(RValue* value, const char* name, bool member);
void RunnerInterface_StructAddReal(RValue* value, const char* name, double member);
void RunnerInterface_StructAddInt(RValue* value, const char* name, int member);
void RunnerInterface_StructAddValue(RValue* value, const char* name, const RValue* member);
void RunnerInterface_StructAddString(RValue* value, const char* name, const char* member);
void RunnerInterface_StructAddInt64(RValue* value, const char* name, int64_t member);
// The member's value, or null.
RValue* RunnerInterface_StructGetMember(RValue* value, const char* name);
// Stores up to *count member names (count in: the capacity) and the number
// stored in *count; returns the struct's member count.
int RunnerInterface_StructGetKeys(RValue* value, const char** names, int* count);
// The argument when it is a struct; otherwise null after the type message.
RValue* RunnerInterface_ArgStruct(RValue* args, int index);

// Buffers and base64.
bool RunnerInterface_BufferGetContent(int32_t buffer, void** data, int32_t* size);
int32_t RunnerInterface_BufferWriteContent(int32_t buffer, int32_t destinationOffset, const void* source, int32_t size,
                                           bool grow, bool wrap);
int32_t RunnerInterface_BufferGetCursor(IBuffer* buffer);
void* RunnerInterface_BufferGetData(IBuffer* buffer);
bool RunnerInterface_Base64Encode(const void* data, int length, char* out, int outSize);

// Paths and the file sandbox's allow-lists. The allow entries return true
// when the path was allowed before, and true once they have added it.
bool RunnerInterface_ResolveReadPath(char* out, int size, const char* path);
bool RunnerInterface_ResolveWritePath(char* out, int size, const char* path);
bool RunnerInterface_AllowReadDirectory(const char* path);
bool RunnerInterface_AllowReadFile(const char* path);
bool RunnerInterface_AllowWriteDirectory(const char* path);
bool RunnerInterface_AllowWriteFile(const char* path);
bool RunnerInterface_IsUnderReadDirectory(const char* path);
bool RunnerInterface_IsWritePathListed(const char* path);
bool RunnerInterface_AddReadPath(const char* path, bool directory);
