// The builtin function table: rows registered by name at start-up, called
// by index from compiled code and the interpreter.
#pragma once

#include <cstdint>
#include <span>

#include "Files/Code/Builtin.h"

constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;

struct RFunction {
    char name[64];
    BuiltinFunction function;
    int32_t argc;  // -1: any number
    int32_t unused;
};
static_assert(sizeof(RFunction) == 80);

extern RFunction* g_Functions;
extern int32_t g_FunctionCount;
// Beside each row: whether its row was registered light (BUILTIN_LIGHT).
extern bool* g_FunctionLight;
// The row of the builtin being called; argument errors name it.
extern RFunction* g_pCurrentBuiltin;

void Function_Add(const char* name, BuiltinFunction function, int32_t argc, bool flag);
// Registers the rows in their order, with their flags: a name looked up
// finds its first row, and compiled code calls rows by index.
void Function_AddRows(std::span<const BuiltinRow> rows);
// A replaced row loses its in-place body and its light flag.
void Function_Replace(const char* name, BuiltinFunction function);
// Gives registered rows their in-place bodies, which Builtin_Call tries first.
void Function_AddArgvRows(std::span<const BuiltinArgvRow> rows);
bool Function_Find(const char* name, int32_t* id);
bool Function_GetInfo(int32_t id, RFunction** record, BuiltinFunction* function, int32_t* argc);
void Function_FreeTable();

// Calls row id with the values the pointers name; result is undefined when it starts.
RValue* Builtin_Call(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, int32_t id, RValue** argv);
// Calls a builtin's function directly, naming it for argument errors; the
// slots its row declares beyond argc read as undefined.
void Builtin_CallRow(RFunction* row, RValue& result, VXObjectBase* self, VXObjectBase* other, int32_t argc,
                     RValue* args);
