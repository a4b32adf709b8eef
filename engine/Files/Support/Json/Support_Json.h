// The engine's JSON component: a reference-counted tree of values, the
// writer that turns a value into text and the tokenizer that reads text back.
// Plain records and free functions; the routines of each value's type are
// stored in the value. All memory comes from the memory manager. No global
// state and no lock: callers that share trees between threads lock themselves.
//
// A missing value (a null pointer) is a legal member of every container and
// stands for JSON null.
#pragma once

#include <cstdint>

enum json_type : int32_t {
    json_type_null = 0,
    json_type_boolean = 1,
    json_type_double = 2,
    json_type_int = 3,
    json_type_object = 4,
    json_type_array = 5,
    json_type_string = 6,
};

struct json_value;
// Where the reader's values live (Support_JsonArena.h); null for the heap.
struct JsonArena;

// A growable text, always NUL-terminated.
struct json_textbuf {
    char* buf;
    int32_t used;
    int32_t capacity;
};

using json_release_fn = void (*)(json_value* value);
using json_to_text_fn = int (*)(json_value* value, json_textbuf* text);

// One entry of an object's table; the order list runs through the live ones.
struct lh_entry {
    const void* key;
    const void* value;
    lh_entry* next;
    lh_entry* prev;
};

using lh_entry_free_fn = void (*)(lh_entry* entry);
using lh_hash_fn = uint32_t (*)(const void* key);
using lh_equal_fn = bool (*)(const void* a, const void* b);

// The entries sit in insertion order in one block, with the order list
// through the live ones. Past a few keys an index of `size` slots (open
// addressing, linear probing) finds them; below that they are compared in
// order. `size` doubles when the entries taken pass two thirds of it either
// way; deleted entries leave the block once they outnumber the live ones.
struct lh_table {
    int32_t size;
    int32_t count;
    lh_entry* head;
    lh_entry* tail;
    // Entries taken (live and deleted) and room, in `table`.
    lh_entry* table;
    int32_t used;
    int32_t capacity;
    // Entry numbers plus one; null until the table passes a few keys.
    int32_t* index;
    lh_entry_free_fn free_fn;
    lh_hash_fn hash_fn;
    lh_equal_fn equal_fn;
    JsonArena* arena;
};

struct json_array_list {
    json_value** array;
    int32_t length;
    int32_t capacity;
    json_release_fn free_fn;
    JsonArena* arena;
};

struct json_value {
    json_type type;
    int32_t refCount;
    json_release_fn release;
    json_to_text_fn to_text;
    json_textbuf* text;
    JsonArena* arena;
    union {
        uint8_t boolean;
        double number;
        int32_t integer;
        lh_table* object;
        json_array_list* array;
        char* string;
    } o;
};

// Constructors: a new value with one reference, or null when memory is short.
json_value* json_value_new_null();
json_value* json_value_new_boolean(uint8_t b);
json_value* json_value_new_double(double d);
json_value* json_value_new_int(int32_t i);
json_value* json_value_new_string(const char* text);
json_value* json_value_new_array();
json_value* json_value_new_object();

json_value* json_value_get(json_value* value);
// Drops one reference; at zero the value and what it holds are released.
void json_value_put(json_value* value);

json_type json_value_get_type(const json_value* value);
bool json_value_get_boolean(const json_value* value);
double json_value_get_double(const json_value* value);
int32_t json_value_get_int(const json_value* value);
// A string's own text; for another value its JSON text; null for a missing one.
const char* json_value_get_string(json_value* value);
lh_table* json_value_get_object(const json_value* value);

// Takes the caller's reference to the element. -1 when memory is short (the
// element is put then).
int json_value_array_add(json_value* array, json_value* element);
int32_t json_value_array_length(const json_value* array);
json_value* json_value_array_get(const json_value* array, int32_t index);

// Replaces an entry with an equal key, then appends a copy of the key with the
// value; takes the caller's reference. -1 when memory is short (value put).
int json_value_object_add(json_value* object, const char* key, json_value* value);
json_value* json_value_object_get(const json_value* object, const char* key);

// The JSON text in the value's cached buffer, valid until the value's next
// conversion or release; "null" for a missing value; null when memory is short.
const char* json_value_to_text(json_value* value);

// Appends the JSON text of a value; -1 when memory is short.
int json_value_write(json_value* value, json_textbuf* text);

// Text buffers.
json_textbuf* json_textbuf_new();
void json_textbuf_free(json_textbuf* text);
void json_textbuf_reset(json_textbuf* text);
int json_textbuf_append(json_textbuf* text, const char* bytes, int32_t count);

// The table of an object.
lh_table* lh_table_new(int32_t size, lh_entry_free_fn free_fn, lh_hash_fn hash_fn, lh_equal_fn equal_fn);
void lh_table_free(lh_table* table);
// -1 when memory is short (nothing inserted).
int lh_table_insert(lh_table* table, const void* key, const void* value);
lh_entry* lh_table_lookup_entry(const lh_table* table, const void* key);
// 0 when an entry was deleted, -1 when there was none.
int lh_table_delete(lh_table* table, const void* key);
uint32_t lh_char_hash(const void* key);

// Reader errors.
enum json_tokener_error : int32_t {
    json_tokener_success = 0,
    json_tokener_continue = 1,
    json_tokener_error_depth = 2,
    json_tokener_error_parse_eof = 3,
    json_tokener_error_parse_unexpected = 4,
    json_tokener_error_parse_null = 5,
    json_tokener_error_parse_boolean = 6,
    json_tokener_error_parse_number = 7,
    json_tokener_error_parse_array = 8,
    json_tokener_error_parse_object_key_name = 9,
    json_tokener_error_parse_object_key_sep = 10,
    json_tokener_error_parse_object_value_sep = 11,
    json_tokener_error_parse_string = 12,
    json_tokener_error_parse_comment = 13,
    // A value could not be made: memory was short.
    json_tokener_error_memory = 14,
};

constexpr int32_t JSON_TOKENER_MAX_DEPTH = 128;

const char* json_tokener_error_text(int32_t error);

struct json_tokener;
json_tokener* json_tokener_new();
void json_tokener_free(json_tokener* tokener);
// Reads one value from text (length in bytes, or -1 to read up to the NUL).
// The value with a reference for the caller, or null with the error left in
// the tokener (json_tokener_get_error).
json_value* json_tokener_parse_ex(json_tokener* tokener, const char* text, int32_t length);
int32_t json_tokener_get_error(const json_tokener* tokener);
// The whole text up to its NUL. A successful parse of the literal null gives
// success with a missing value: callers test the error, not the value.
json_value* json_tokener_parse(const char* text, int32_t* error);
