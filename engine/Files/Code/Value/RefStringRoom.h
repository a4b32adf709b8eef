// Growing a string record in place, where its block has room past its text.
#pragma once

#include <cstddef>

struct RefString;

// Appends length bytes of text (and its terminator) to the record's own text,
// where nothing else holds the record, neither text holds a zero byte and its
// block has the room; false, with the record as it was, otherwise.
bool RefString_AppendInPlace(RefString* record, const char* text, size_t length);
