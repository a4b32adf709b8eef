// Memory for the values of one parse: handed out by moving a pointer through
// large blocks, and given back all at once. Values made this way, with their
// strings, keys and tables, are never freed one by one: a reference held
// from outside (the reader's result, json_value_get) holds the whole arena,
// while a container of the arena links its children of the same arena
// without holding anything. Not shared between threads.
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
// With the last hold: puts the children from elsewhere of the noted
// containers, frees the noted text buffers and every block.
void JsonArena_Drop(JsonArena* arena);
// A value of the arena whose cached text buffer goes with the arena; false
// when memory is short.
bool JsonArena_NoteText(JsonArena* arena, json_value* value);
// A container of the arena that holds a child from elsewhere (the heap or
// another arena), noted once; false when memory is short.
bool JsonArena_NoteHost(JsonArena* arena, json_value* container);

// The reader's makers: values in the arena (or on the heap without one).
json_value* JsonValue_NewObjectIn(JsonArena* arena);
json_value* JsonValue_NewArrayIn(JsonArena* arena);
json_value* JsonValue_NewStringIn(JsonArena* arena, const char* text, int32_t length);
json_value* JsonValue_NewIntIn(JsonArena* arena, int32_t i);
json_value* JsonValue_NewDoubleIn(JsonArena* arena, double d);
json_value* JsonValue_NewBooleanIn(JsonArena* arena, uint8_t b);
// The reader's links of finished values (of the container's own arena,
// held by nothing) into their container. An object takes its members once it
// is closed, in order, each key (the arena's) replacing an equal one before
// it. -1 when memory is short.
struct JsonMember {
    char* key;
    json_value* value;
};
int JsonValue_ObjectTake(json_value* object, const JsonMember* members, int32_t count);
int JsonValue_ArrayPush(json_value* array, json_value* element);
// Puts the children of a container of the arena that come from elsewhere.
void JsonValue_PutForeign(json_value* container);
