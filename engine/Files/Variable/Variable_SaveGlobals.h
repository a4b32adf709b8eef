// The global variables and the global marks in the saved game state.
#pragma once

class IBuffer;

// The count of the game's global variables, their values and the marks;
// false, the section then cut short, when a value nests too deep to save.
bool Variable_SaveGlobals(IBuffer* buffer);
// False ("Save game format has changed") when the count is not the game's;
// false too when the section is not whole. Either way nothing changes.
bool Variable_LoadGlobals(IBuffer* buffer);
// Walks the section, whatever its count, to its end; false when it is not whole.
bool Variable_SkipGlobals(IBuffer* buffer);
