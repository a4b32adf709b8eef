// The record through which the compiled game reaches the runner, and the
// signatures of its compiled functions.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// Object events and creation code: (self, other).
using CompiledEventFunction = void (*)(VXObjectBase* self, VXObjectBase* other);

struct LinkVariable {
    const char* name;
    int32_t id;
};

struct LinkBuiltin {
    const char* name;
    int32_t index;
};

struct LinkCodeId {
    const char* name;
    int32_t id;
    int32_t reserved;
};

// One row of the compiled-function table; the function has the script
// signature when the name says it is a script, else the event signature.
struct LinkCode {
    const char* name;
    void (*function)();
    LinkCodeId* idRecord;
};
static_assert(sizeof(LinkCode) == 24);

struct GameLinkRecord {
    const void* embeddedData;
    uint32_t embeddedSize;
    int32_t ownVariableCount;
    int32_t ownVariableIdCount;
    int32_t codeCount;
    LinkVariable** variables;
    LinkBuiltin** builtins;
    LinkCode* code;
    void* callStackHead;
};

// The compiled game's link record once it has been read; null when the game
// carries no compiled code.
extern GameLinkRecord* g_pGameLink;

inline CompiledScriptFunction LinkCode_Script(const LinkCode* row)
{
    return reinterpret_cast<CompiledScriptFunction>(row->function);
}

inline CompiledEventFunction LinkCode_Event(const LinkCode* row)
{
    return reinterpret_cast<CompiledEventFunction>(row->function);
}
