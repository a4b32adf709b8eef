// The extensions when the game starts and ends: their library functions
// defined as DLL functions with an index from extension function id to DLL
// function, the libraries' initialisers handed the runner interface table,
// each file's initialisation and finalisation function, and the calls of
// extension functions by id.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// The function index: per extension function id, its DLL function id and
// its route (0 through DLL_Call, -1 not callable).
struct ExtensionFunctionIndex {
    int32_t* dllIds = nullptr;
    int32_t* routes = nullptr;
    int32_t count = 0;
};
extern ExtensionFunctionIndex g_ExtensionIndex;

// The packages labelled so hold no library functions of their own.
constexpr const char* EXTENSION_LABEL_BUILTIN = "VexaGames";

// Always true.
bool Extension_Prepare();
// False when a file's function could not be found or its script failed;
// the game then starts no room.
bool Extension_CallInitFunctions();
// False under the same conditions at the end of the game.
bool Extension_CallFinalFunctions();
// True when the id is in the index and callable: the call was made.
bool Extension_CallFunction(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args,
                            RValue* result);
void Extension_FreeIndex();
