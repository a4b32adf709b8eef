// Names to indices for the skeleton data's finds. The names are the
// caller's and must outlive the index.
#pragma once

#include <cstdint>

struct NameIndex;

NameIndex* NameIndex_Create();
// False when memory is short.
bool NameIndex_Add(NameIndex* index, const char* name, int32_t value);
// -1 when the name is absent (or there is no index).
int32_t NameIndex_Find(const NameIndex* index, const char* name);
void NameIndex_Dispose(NameIndex* index);
