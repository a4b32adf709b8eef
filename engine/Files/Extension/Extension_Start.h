// The extensions when the game starts and ends: their library functions
// defined as DLL functions with an index from extension function id to DLL
// function, the libraries' initialisers handed the runner interface table,
// each file's initialisation and finalisation function, and the calls of
// extension functions by id.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// A library function's entry in the function index: its extension function
// id and the id of its DLL function (-1 when the definition failed). The
// entry is its route through DLL_Call; an id without one is not callable.
struct ExtensionIndexEntry {
    int32_t id;
    int32_t dllId;
};

// The function index: one entry per id the library functions hold (the last
// function defined with an id wins), in ascending order of id, so that it
// costs what the file's functions take whatever their ids are.
struct ExtensionFunctionIndex {
    ExtensionIndexEntry* entries = nullptr;
    int32_t count = 0;
};
extern ExtensionFunctionIndex g_ExtensionIndex;

// The entry of an extension function id, or null when it has no route.
const ExtensionIndexEntry* Extension_FindIndexEntry(int32_t id);

// The packages labelled so hold no library functions of their own.
constexpr const char* EXTENSION_LABEL_BUILTIN = "VexaGames";

// Always true.
bool Extension_Prepare();
// False when a file's function could not be found or its script failed;
// the game then starts no room.
bool Extension_CallInitFunctions();
// False under the same conditions at the end of the game.
bool Extension_CallFinalFunctions();
// True when the id has a route in the index: the call was made.
bool Extension_CallFunction(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args,
                            RValue* result);
void Extension_FreeIndex();
