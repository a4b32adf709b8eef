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
const char* Variable_GetName(int32_t scope, int32_t id);
int32_t Variable_FindIdForDebugger(const char* name, int32_t scopeKind);
// Records a name of the compiled game's globals, in link-table order.
void Variable_AddGlobalName(const char* name);
void Variable_FreeNameTables();
