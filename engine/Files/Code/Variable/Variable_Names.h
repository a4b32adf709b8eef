// Variable names and ids: every named variable (instance, global, local,
// struct member) has one id of 100000 or more in one id space; builtin
// variables keep their registry index.
#pragma once

#include <cstdint>

constexpr int32_t VARIABLE_ID_BASE = 100000;

// From the game data: the slot count of new instances, structs and methods,
// the number of globals and the largest number of locals of a code entry.
extern int32_t g_VarInstanceCount;
extern int32_t g_VarGlobalCount;
extern int32_t g_VarMaxLocals;

void Variable_InitNameTables(int32_t globalCapacity, int32_t instanceCapacity, int32_t unused);
int32_t Variable_InstanceNameToId(const char* name, int32_t scope);
int32_t Variable_GlobalNameToId(const char* name);
int32_t Variable_FindOrAllocSlot(const void* object, const char* name);
int32_t Variable_FindSlot(const void* object, const char* name);
int32_t Variable_FindSlotId(const char* name);
void Variable_MapName(const char* name, int32_t id);
// Stores a copy of the name as the name of a given id (100000 and up) and maps it.
void Variable_StoreName(const char* name, int32_t id);
const char* Variable_GetName(int32_t scope, int32_t id);
int32_t Variable_FindIdForDebugger(const char* name, int32_t scopeKind);
// Records a name of the compiled game's globals, in link-table order.
void Variable_AddGlobalName(const char* name);
void Variable_FreeNameTables();

// Reads the VARI chunk in the pre-scan: gives every name an id and patches
// the references of the bytecode. False for a chunk too small to hold names.
bool VARI_Load(const uint8_t* chunk, uint32_t size, uint8_t* fileBase);
// The local-variable names of each code entry: the section after the FUNC
// records, up to the end of the chunk.
void Variable_LoadCodeLocals(const uint8_t* section, const uint8_t* chunkEnd);

struct CodeLocals {
    char* codeName;
    int32_t count;
    char** names;
};
extern CodeLocals* g_CodeLocals;
extern int32_t g_CodeLocalsCount;
void Variable_FreeCodeLocals();
