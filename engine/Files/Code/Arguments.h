// Reading a builtin's arguments. A wrong kind is reported with the running
// builtin's name, and the getter returns its neutral value.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

double Arg_GetReal(const RValue* args, int index);
float Arg_GetFloat(const RValue* args, int index);
int32_t Arg_GetInt32(const RValue* args, int index);
uint32_t Arg_GetUInt32(const RValue* args, int index);
int64_t Arg_GetInt64(const RValue* args, int index);
bool Arg_GetBool(const RValue* args, int index);
intptr_t Arg_GetPointer(const RValue* args, int index);
void* Arg_GetPointerStrict(const RValue* args, int index);
// Texts of non-string arguments live in a scratch area until its next reset.
const char* Arg_GetString(const RValue* args, int index);

// Forgets every text handed out; the interpreter after each builtin call and
// the runner once per frame.
void Arg_ResetScratch();
