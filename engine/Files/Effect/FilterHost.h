// Calls into a layer's filter or effect object.
#pragma once

struct RValue;

// Calls the struct's member of that name when it is a method; nothing until effects exist.
void FilterHost_CallMethod(const RValue* host, const char* name, int count, RValue* args);
