// Memory for the values of one parse: handed out by moving a pointer through
// large blocks, and given back all at once when the reader and the last of
// those values have let go of it. Values made this way, with their strings,
// keys and tables, are never freed one by one. Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>

struct JsonArena;
struct json_value;

// The arena with one hold, its maker's; null when memory is short.
JsonArena* JsonArena_New();
// 8-byte aligned; null when memory is short.
void* JsonArena_Alloc(JsonArena* arena, size_t size);
char* JsonArena_StrDup(JsonArena* arena, const char* text, size_t length);
void JsonArena_Hold(JsonArena* arena);
// Frees every block with the last hold.
void JsonArena_Drop(JsonArena* arena);

// The reader's makers: values in the arena (or on the heap without one).
json_value* JsonValue_NewObjectIn(JsonArena* arena);
json_value* JsonValue_NewArrayIn(JsonArena* arena);
json_value* JsonValue_NewStringIn(JsonArena* arena, const char* text, int32_t length);
json_value* JsonValue_NewIntIn(JsonArena* arena, int32_t i);
json_value* JsonValue_NewDoubleIn(JsonArena* arena, double d);
json_value* JsonValue_NewBooleanIn(JsonArena* arena, uint8_t b);
// Appends the key with the value, an equal key's entry going first. The key
// belongs to the object's arena (or to MemAlloc without one) and the object
// keeps it; the caller's reference to the value is taken. -1 when memory is
// short (value put).
int JsonValue_ObjectPut(json_value* object, char* key, json_value* value);
