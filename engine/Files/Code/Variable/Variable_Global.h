// The global object, the global scope chain and the global marks.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

constexpr int32_t GLOBAL_MARK_COUNT = 10000;

// The first object of the global scope chain (linked through prev); the
// global object once the game data has been loaded.
extern VXObjectBase* g_pGlobalScopeHead;
// One byte per named variable id (index id - 100000).
extern uint8_t* g_GlobalMarks;
extern int32_t g_GlobalMarkCount;

// Makes the global object with slotCount slots (kept in its member map), with
// a GC container as its member "ObjectContainer", as the scope chain's head.
VXObjectBase* Variable_CreateGlobalObject(int32_t slotCount);

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_GetInScope(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetInScope(int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_DeleteInScope(int32_t id, int32_t arrayIndex);

void Variable_InitGlobalMarks();
bool Variable_IsGlobalMarked(int32_t id);
void Variable_FreeGlobalMarks();
