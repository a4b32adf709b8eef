// The binary form of a value in a buffer, as game save and load keep the
// variables of the game and of its instances: the kind word, then the
// payload by kind (arrays element by element).
#pragma once

#include "Files/Code/Value/RValue.h"

class IBuffer;

// Arrays nest at most this deep in a saved value (the outermost value is
// depth 0): the writer refuses and the reader rejects a deeper one.
constexpr int RVALUE_SERIALISE_MAX_DEPTH = 1000;

// Writes the value; false, the value then cut short, when its arrays nest
// deeper than RVALUE_SERIALISE_MAX_DEPTH (a cycle of arrays among them).
bool RValue_Serialise(const RValue* v, IBuffer* buffer);
// Reads one value at the cursor into v (released first). A value that does
// not lie whole in the buffer, or whose counts the bytes left cannot hold,
// gives false and leaves v and the cursor as they were.
bool RValue_Deserialise(RValue* v, IBuffer* buffer);
// Moves the cursor past one value without making it; false when the value is
// not whole (the cursor is then anywhere).
bool RValue_SkipSerialised(IBuffer* buffer);
