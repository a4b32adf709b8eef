// The table of runner services handed to an extension library's initialiser:
// 94 pointer-sized entries in a fixed order, the binary contract that
// libraries are compiled against. Entry 31 is empty; entries 54 and 55 are
// addresses of data. Texts are UTF-8; a value is a script value (RValue) and
// args, index name a builtin's argument array and a place in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/AsyncRequest.h"

// The table only passes pointers to these two types, so their definitions are not needed here.
struct Mutex;
struct SpriteDownload;

// A library finds a service by its byte offset, 8 times the entry's number, so moving, removing or
// retyping a member breaks libraries already compiled. RunnerInterface_Fill lists its values in
// the same order and has to change together with this struct.
struct VXRunnerInterface {
    int (*DebugPrint)(const char* format, ...);
    void (*OutputPrint)(const char* format, ...);
    int (*ShowMessage)(const char* text);
    void (*ScriptError)(const char* format, ...);
    void* (*Alloc)(uint64_t size);
    void* (*Realloc)(void* block, uint64_t size);
    // Also releases the copy that BufferGetContent hands out.
    void (*Free)(void* block);
    char* (*StrDup)(const char* text);
    // The Arg entries take the whole argument array and a place counted from 0, while the Value
    // entries take a single value.
    bool (*ArgBool)(const RValue* args, int index);
    float (*ArgFloat)(const RValue* args, int index);
    double (*ArgReal)(const RValue* args, int index);
    int32_t (*ArgInt32)(const RValue* args, int index);
    uint32_t (*ArgUInt32)(const RValue* args, int index);
    int64_t (*ArgInt64)(const RValue* args, int index);
    void* (*ArgPtr)(const RValue* args, int index);
    intptr_t (*ArgIntPtr)(const RValue* args, int index);
    const char* (*ArgString)(const RValue* args, int index);
    bool (*ValueBool)(const RValue* value);
    double (*ValueReal)(const RValue* value);
    intptr_t (*ValuePtr)(const RValue* value);
    int64_t (*ValueInt64)(const RValue* value);
    int32_t (*ValueInt32)(const RValue* value);
    uint32_t (*ValueHash)(const RValue* value);
    // Reads and writes of array entries use the current self object as their context.
    void (*ArraySetEntry)(RValue* array, int index, const RValue* value);
    bool (*ArrayGetEntry)(RValue* array, int index, RValue* result);
    void (*ValueCopy)(RValue* destination, const RValue* source);
    int (*ValueKind)(const RValue* value);
    // Releases what the value holds and leaves it undefined.
    void (*ValueFree)(RValue* value);
    void (*ValueSetString)(RValue* value, const char* text);
    void (*ArrayFromReals)(RValue* result, int count, const double* values);
    int32_t (*ScriptFind)(const char* name);
    // Holds its place: without it the entries after it would move down by 8 bytes.
    void* unused31;
    bool (*FunctionFind)(const char* name, int32_t* id);
    void (*HttpGet)(const char* url, int32_t unused, AsyncResultCallback process, AsyncRecordCallback cleanup,
                    void* userData);
    void (*HttpPost)(const char* url, const char* body, AsyncResultCallback process, AsyncRecordCallback cleanup,
                     void* userData);
    // The body's length comes last, after the user data, and not beside the body.
    void (*HttpRequest)(const char* url, const char* method, const char* headers, const void* body,
                        AsyncResultCallback process, AsyncRecordCallback cleanup, void* userData, int32_t bodyLength);
    int32_t (*SpriteAddHttpProcess)(HTTP_REQ_CONTEXT* request, void* record, int32_t* asyncLoad);
    void (*SpriteAddHttpCleanup)(HTTP_REQ_CONTEXT* request);
    SpriteDownload* (*SpriteAddSlot)(int32_t* index, int32_t xorigin, int32_t yorigin, int32_t imageCount,
                                     int32_t flags);
    int64_t (*Microseconds)();
    void (*SleepMicroseconds)(int64_t microseconds, bool precise);
    // The engine allocates the mutex, so it goes back through MutexDestroy and not through Free.
    Mutex* (*MutexCreate)(const char* name);
    void (*MutexDestroy)(Mutex* mutex);
    bool (*MutexLock)(Mutex* mutex);
    void (*MutexUnlock)(Mutex* mutex);
    HTTP_REQ_CONTEXT* (*PostMapEvent)(int32_t map, int32_t eventType);
    void (*PostMapBufferEvent)(int32_t map, int32_t buffer, int32_t eventType);
    int32_t (*DsMapCreate)(int count, ...);
    bool (*DsMapAddReal)(int32_t map, const char* key, double value);
    bool (*DsMapAddString)(int32_t map, const char* key, const char* value);
    bool (*DsMapAddInt64)(int32_t map, const char* key, int64_t value);
    // On success the data is a copy that the caller must release, or null with size 0 for an empty
    // buffer. When the id is unknown the result is false and neither output is written.
    bool (*BufferGetContent)(int32_t buffer, void** data, int32_t* size);
    // Returns -1 when there is no buffer with this id.
    int32_t (*BufferWriteContent)(int32_t buffer, int32_t destinationOffset, const void* source, int32_t size,
                                  bool grow, bool wrap);
    int32_t (*BufferCreate)(int32_t size, int32_t type, int32_t alignment);
    // The address of a constant 0 that libraries can read but not write through this pointer.
    const int32_t* RunnerFlag;
    // The address of the engine's own counter, not a copy, so a library that changes it changes
    // the engine's next id too.
    int32_t* AsyncIdCounter;
    int32_t (*DsListCreate)();
    void (*DsMapAddList)(int32_t map, const char* key, int32_t list);
    void (*DsListAddMap)(int32_t list, int32_t map);
    void (*DsMapClear)(int32_t map);
    void (*DsListClear)(int32_t list);
    bool (*FileExistsBundle)(const char* path);
    // The caller provides out and gives its capacity in size; false means that the path could not
    // be resolved.
    bool (*ResolveReadPath)(char* out, int size, const char* path);
    bool (*FileExistsSave)(const char* path);
    bool (*ResolveWritePath)(char* out, int size, const char* path);
    // Needs room for 4 * ((length + 2) / 3) + 4 characters, so 3 bytes need 8. With less room it
    // returns false and writes nothing.
    bool (*Base64Encode)(const void* data, int length, char* out, int outSize);
    void (*DsListAddInt64)(int32_t list, int64_t value);
    // The four Allow entries return true in every case, so the result does not tell whether the
    // path was new.
    bool (*AllowReadDirectory)(const char* path);
    bool (*AllowReadFile)(const char* path);
    bool (*AllowWriteDirectory)(const char* path);
    bool (*AllowWriteFile)(const char* path);
    const char* (*ValueKindName)(const RValue* value);
    bool (*DsMapAddBool)(int32_t map, const char* key, bool value);
    bool (*DsMapAddValue)(int32_t map, const char* key, const RValue* value);
    void (*DsMapDestroy)(int32_t map);
    // Overwrites the value without releasing its old content, so free a used value first.
    void (*StructCreate)(RValue* value);
    // The StructAdd entries need a value that already holds a struct and ignore others silently.
    void (*StructAddBool)(RValue* value, const char* name, bool member);
    void (*StructAddReal)(RValue* value, const char* name, double member);
    void (*StructAddInt)(RValue* value, const char* name, int member);
    void (*StructAddValue)(RValue* value, const char* name, const RValue* member);
    void (*StructAddString)(RValue* value, const char* name, const char* member);
    // Looks at the read list only, while the next entry looks at the write list only.
    bool (*IsUnderReadDirectory)(const char* path);
    bool (*IsWritePathListed)(const char* path);
    bool (*AddReadPath)(const char* path, bool directory);
    bool (*DirectoryExists)(const char* path);
    // Hands out the engine's buffer object itself. The next two entries take that pointer and
    // answer a null one with 0 or null.
    IBuffer* (*BufferGet)(int32_t buffer);
    int32_t (*BufferGetCursor)(IBuffer* buffer);
    void* (*BufferGetData)(IBuffer* buffer);
    const char* (*SaveDirectory)();
    // Filled with the same function as StructAddInt; both entries must stay because each has its
    // own offset.
    void (*StructAddInt32)(RValue* value, const char* name, int32_t member);
    void (*StructAddInt64)(RValue* value, const char* name, int64_t member);
    RValue* (*StructGetMember)(RValue* value, const char* name);
    // On entry *count is the room in names, on return the number stored. The result is the full
    // member count, so a result above *count means that names were left out.
    int (*StructGetKeys)(RValue* value, const char** names, int* count);
    RValue* (*ArgStruct)(RValue* args, int index);
};
// 94 entries of 8 bytes make 752, and the last one starts at 93 * 8 = 744. The build therefore
// needs 64-bit pointers and stops when an entry is added or dropped without changing these
// numbers.
static_assert(sizeof(VXRunnerInterface) == 752 && offsetof(VXRunnerInterface, ArgStruct) == 744);
// Pins entry 31 at byte 248 and entry 54 at byte 432, which catches a shift in between. Two
// ordinary entries that swap places still pass both checks.
static_assert(offsetof(VXRunnerInterface, unused31) == 8 * 31 && offsetof(VXRunnerInterface, RunnerFlag) == 8 * 54);

// Fills every entry with its service; entry 31 is null.
void RunnerInterface_Fill(VXRunnerInterface* table);
