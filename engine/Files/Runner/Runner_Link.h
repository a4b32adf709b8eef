// The runner's side of the compiled game's link record: the names of its
// variables, builtins and code get the ids the loaded data gave them.
#pragma once

#include <cstdint>

// Before the chunks: sizes the name tables from the record's counts and gives
// the game's own variables their ids. The global object's slot count.
int32_t GameLink_NameVariables();
// After the chunks: every variable, builtin and code name gets its id. False,
// with the name reported, when a builtin name is not registered.
bool GameLink_Resolve();
// Frees the link record.
void GameLink_Free();
