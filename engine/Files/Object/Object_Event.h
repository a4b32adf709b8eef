// The events the game data defines: every one is kept in one store and
// freed with the object table, since inherited entries share them.
#pragma once

#include <cstdint>

struct CEvent;

// A new event without code, owned by the object with that index.
CEvent* Event_New(int32_t owner);
// Gives the event the code of the first action of an event entry (subtype,
// action count, action offsets) when the game has code. True.
bool Event_LoadCode(CEvent* event, uint32_t entryOffset);
// True when the game carries code: compiled functions or a CODE chunk.
bool Game_HasCode();
// Frees every event and its code.
void Event_FreeAll();
