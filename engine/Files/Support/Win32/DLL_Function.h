// DLL functions: exports of extension libraries, each defined once by its
// file and export name with the kinds of its arguments and result, and then
// called by a small id with script values marshalled into doubles and texts.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Above this many arguments a function takes numbers only.
constexpr int32_t DLL_MAX_MIXED_ARGUMENTS = 4;

// Argument and result kinds.
constexpr int32_t DLL_KIND_NUMBER = 0;
constexpr int32_t DLL_KIND_STRING = 1;

// The name form under which the export was found.
enum DLLLinkage : int32_t {
    DLL_LINKAGE_PLAIN = 0,  // the export name itself
    DLL_LINKAGE_DECORATED = 1,  // "_%s@%d" with the byte count of the arguments
    DLL_LINKAGE_BUILTIN = 2,  // the builtin signature, called with script values
};

struct DLL_RFunction {
    DLL_RFunction(void* library, const char* resolvedPath, const char* exportName);
    ~DLL_RFunction();
    DLL_RFunction(const DLL_RFunction&) = delete;
    DLL_RFunction& operator=(const DLL_RFunction&) = delete;

    char* path;  // the resolved path: the key for sharing a loaded library
    void* module;  // null after DLL_Free
    char* name;
    void* entry = nullptr;
    int32_t linkage = DLL_LINKAGE_PLAIN;
    int32_t argumentCount = 0;
    int32_t argumentKinds[DLL_MAX_ARGUMENTS] = {};
    int32_t resultKind = DLL_KIND_NUMBER;
};

// The id of the export, defined anew or found among the defined ones (its
// kinds then replaced, and, after DLL_Free, its library loaded again); -1
// after the message when it cannot be defined. The declared call type has no
// effect: the name form decides.
int32_t DLL_Define(const char* file, const char* exportName, int32_t callType, int32_t argumentCount,
                   const int32_t* argumentKinds, int32_t resultKind);
// Calls a defined function; the result is the number 0 when nothing is called.
void DLL_Call(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args, RValue* result);
// Frees the library of every function of that resolved path (once); their
// calls give 0 until they are defined again.
void DLL_Free(const char* path);
// The record of an id, or null (negative, or past the table's capacity).
DLL_RFunction* DLL_GetFunction(int32_t id);
// Program exit: deletes every record; the libraries stay loaded.
void DLL_FreeTable();

// Loads the library of a file and calls its export (found under its name,
// else "_%s@4") with the address of the argument text: 0 when called, -1
// when the library did not load or has no such export. The library stays
// loaded and is not entered in the DLL function table.
int32_t DLL_LoadAndCall(const char* file, const char* exportName, const char* argument);
