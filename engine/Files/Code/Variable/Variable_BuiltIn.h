// The registry of builtin variables, and variable access on one object.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

constexpr int32_t BUILTIN_VARIABLE_MAX = 500;

using BuiltinVariableGetter = bool (*)(VXObjectBase* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(VXObjectBase* self, int32_t arrayIndex, const RValue* value);

struct BuiltinVariableRecord {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    bool writable;
};

extern BuiltinVariableRecord g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t g_BuiltinVariableCount;
// Indexes below this are instance variables; from it up, game variables.
extern int32_t g_BuiltinInstanceVariableCount;

// An empty registry.
void Variable_BuiltIn_Clear();
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          bool readOnlyHint);
int32_t Variable_BuiltIn_Find(const char* name);
const char* Variable_BuiltIn_GetName(int32_t index);
bool Variable_BuiltIn_Get(VXObjectBase* self, int32_t index, int32_t arrayIndex, RValue* out);
void Variable_BuiltIn_Free();

bool Variable_GetOnObject(VXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
bool Variable_SetOnObject(VXObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);

// Set when a target resolves to no instance.
extern bool g_VariableNotFound;
