// JSON values, the object table, the array list and the text buffer.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_JsonArena.h"
#include "Platform/MemoryManager.h"

namespace {

// Slot markers; no real key is ever at these addresses.
const void* const kEmptyKey = reinterpret_cast<const void*>(intptr_t(-1));
// Marks a deleted slot. Lookups must step over it, because entries that once probed past this slot
// lie behind it; kEmptyKey is what ends a search.
const void* const kFreedKey = reinterpret_cast<const void*>(intptr_t(-2));

// An object grows when more than 66% of its slots are taken: 16 * 0.66 is 10.56, so with 11
// entries present the next insert doubles the table to 32.
constexpr int32_t kObjectSlots = 16;
constexpr int32_t kArrayCapacity = 8;
constexpr int32_t kTextCapacity = 32;

// --- the text buffer -------------------------------------------------------

int JsonValue_Grow(json_textbuf* text, int64_t needed)
{
    // Computed in 64 bits so that doubling cannot overflow before the limit test. On failure the
    // buffer's fields stay unchanged.
    int64_t capacity = int64_t(text->capacity) * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > INT32_MAX)
        return -1;
    auto* grown = static_cast<char*>(MemAlloc_Realloc(text->buf, size_t(capacity)));
    if (!grown)
        return -1;
    text->buf = grown;
    text->capacity = int32_t(capacity);
    return 0;
}

// --- release and text routines of each type ---------------------------------

void ReleaseCommon(json_value* value)
{
    // The text buffer comes from the heap even for a value in an arena, so it is freed on its own.
    json_textbuf_free(value->text);
    // Must come last: the final drop frees the arena's blocks, this value among them.
    if (value->arena)
        JsonArena_Drop(value->arena);
    else
        MemAlloc_Free(value);
}

// A block of the arena, or of the heap without one.
void* JsonValue_Alloc(JsonArena* arena, size_t size)
{
    return arena ? JsonArena_Alloc(arena, size) : MemAlloc_Malloc(size);
}

// Does nothing for an arena's block, which goes when the arena does.
void JsonValue_Free(JsonArena* arena, void* block)
{
    if (!arena)
        MemAlloc_Free(block);
}

void ReleasePlain(json_value* value)
{
    ReleaseCommon(value);
}

// A string, an object's table and an array's list share the value's block.
void LhTable_FreeEntries(lh_table* table);

// The entries go first, because the table lies inside the block that ReleaseCommon may free.
void JsonValue_ReleaseObject(json_value* value)
{
    LhTable_FreeEntries(value->o.object);
    ReleaseCommon(value);
}

void ArrayList_FreeElements(json_array_list* list);

// The elements go first for the same reason: the list lies inside the value's own block.
void ReleaseArray(json_value* value)
{
    ArrayList_FreeElements(value->o.array);
    ReleaseCommon(value);
}

// N counts the literal's NUL, so "null" has N = 5 and 4 bytes are appended.
template <size_t N>
int JsonValue_Append(json_textbuf* text, const char (&literal)[N])
{
    return json_textbuf_append(text, literal, int32_t(N - 1));
}

int NullToText(json_value*, json_textbuf* text)
{
    return JsonValue_Append(text, "null");
}

int BooleanToText(json_value* value, json_textbuf* text)
{
    return value->o.boolean ? JsonValue_Append(text, "true") : JsonValue_Append(text, "false");
}

int IntToText(json_value* value, json_textbuf* text)
{
    // The longest int, -2147483648, takes 11 characters. to_chars writes no NUL, so the length
    // comes from the end pointer.
    char digits[16];
    const std::to_chars_result printed = std::to_chars(digits, digits + sizeof(digits), value->o.integer);
    return json_textbuf_append(text, digits, int32_t(printed.ptr - digits));
}

int DoubleToText(json_value* value, json_textbuf* text)
{
    const double d = value->o.number;
    // NaN is the one number unequal to itself. JSON has no literal for it or for the infinities,
    // so they are written as quoted strings.
    if (d != d)
        return JsonValue_Append(text, "\"nan\"");
    // Infinity minus infinity is NaN, which differs from 0.0; a finite number gives exactly 0.0.
    if (d - d != 0.0)
        return d < 0 ? JsonValue_Append(text, "\"-infinity\"") : JsonValue_Append(text, "\"infinity\"");
    // As "%.32g" prints it, with '.' whatever the locale.
    char digits[64];
    // Three bytes are held back for the ".0" and NUL that may be added below.
    const std::to_chars_result printed = std::to_chars(digits, digits + sizeof(digits) - 3, d,
                                                       std::chars_format::general, 32);
    if (printed.ec != std::errc())
        return -1;
    int32_t length = int32_t(printed.ptr - digits);
    // Keeps a whole number recognisable as a double: 3 is printed as "3" and becomes "3.0".
    if (!memchr(digits, '.', size_t(length))) {
        memcpy(digits + length, ".0", 3);
        length += 2;
    }
    return json_textbuf_append(text, digits, length);
}

// Escapes up to the NUL, copying runs of ordinary bytes at once.
int EscapeString(const char* s, json_textbuf* text)
{
    static const char kHex[] = "0123456789abcdef";
    // Start of the bytes not yet copied. For a"b the appends are a, then the escaped quote, then
    // b.
    const char* run = s;
    for (const char* p = s;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The byte is taken as unsigned, so UTF-8 bytes from 128 up pass through as they are
        // instead of looking like control characters.
        if (c >= 32 && c != '"' && c != '/' && c != '\\')
            continue;
        if (p > run && json_textbuf_append(text, run, int32_t(p - run)) < 0)
            return -1;
        // Tested after the pending run is written, or the string's last part would be lost.
        if (c == 0)
            return 0;
        char escape[7] = {'\\', 0, 0, 0, 0, 0, 0};
        int32_t length = 2;
        switch (c) {
        case '\b':
            escape[1] = 'b';
            break;
        case '\t':
            escape[1] = 't';
            break;
        case '\n':
            escape[1] = 'n';
            break;
        case '\r':
            escape[1] = 'r';
            break;
        case '"':
            escape[1] = '"';
            break;
        case '/':
            escape[1] = '/';
            break;
        case '\\':
            escape[1] = '\\';
            break;
        default:
            memcpy(escape + 1, "u00", 3);
            escape[4] = kHex[c >> 4];
            escape[5] = kHex[c & 15];
            length = 6;
            break;
        }
        if (json_textbuf_append(text, escape, length) < 0)
            return -1;
        run = p + 1;
    }
}

int StringToText(json_value* value, json_textbuf* text)
{
    // The string is read up to its first NUL, so bytes after an embedded NUL are not written.
    if (JsonValue_Append(text, "\"") < 0 || EscapeString(value->o.string, text) < 0)
        return -1;
    return JsonValue_Append(text, "\"");
}

int ArrayToText(json_value* value, json_textbuf* text)
{
    if (JsonValue_Append(text, "[") < 0)
        return -1;
    const json_array_list* list = value->o.array;
    for (int32_t i = 0; i < list->length; ++i) {
        // The spacing gives "[ 1, 2 ]", and "[ ]" for an empty array. A null element is written as
        // null by json_value_write.
        const int separated = i == 0 ? JsonValue_Append(text, " ") : JsonValue_Append(text, ", ");
        if (separated < 0 || json_value_write(list->array[i], text) < 0)
            return -1;
    }
    return JsonValue_Append(text, " ]");
}

int ObjectToText(json_value* value, json_textbuf* text)
{
    if (JsonValue_Append(text, "{") < 0)
        return -1;
    bool first = true;
    // Follows the linked list rather than the slots, so members appear in the order they were
    // inserted, as in { "a": 1, "b": 2 }.
    for (lh_entry* entry = value->o.object->head; entry; entry = entry->next) {
        if (!first && JsonValue_Append(text, ",") < 0)
            return -1;
        first = false;
        if (JsonValue_Append(text, " \"") < 0 || EscapeString(static_cast<const char*>(entry->key), text) < 0 ||
            JsonValue_Append(text, "\": ") < 0 ||
            json_value_write(static_cast<json_value*>(const_cast<void*>(entry->value)), text) < 0)
            return -1;
    }
    return JsonValue_Append(text, " }");
}

// The value with extra bytes after it for its payload.
json_value* NewValue(JsonArena* arena, json_type type, json_release_fn release, json_to_text_fn toText,
                     size_t extra = 0)
{
    // One block holds the value and its payload, which the makers reach as value + 1. Just the
    // value part is zeroed; each maker must set up the payload itself.
    auto* value = static_cast<json_value*>(JsonValue_Alloc(arena, sizeof(json_value) + extra));
    if (!value)
        return nullptr;
    memset(value, 0, sizeof(json_value));
    if (arena) {
        // Each value has its own hold, so the arena outlives its maker for as long as a value is
        // in use. ReleaseCommon drops it.
        JsonArena_Hold(arena);
        value->arena = arena;
    }
    value->type = type;
    value->release = release;
    value->to_text = toText;
    // This first reference belongs to the caller.
    value->refCount = 1;
    return value;
}

// --- the array list ---------------------------------------------------------

void PutElement(json_value* value)
{
    json_value_put(value);
}

bool ArrayList_Init(json_array_list* list, JsonArena* arena)
{
    list->arena = arena;
    list->array = static_cast<json_value**>(JsonValue_Alloc(arena, kArrayCapacity * sizeof(json_value*)));
    // ArrayList_Put takes a non-null slot for an old element to be freed, so unused slots must be
    // zero.
    if (list->array)
        memset(list->array, 0, kArrayCapacity * sizeof(json_value*));
    list->length = 0;
    list->capacity = kArrayCapacity;
    list->free_fn = PutElement;
    return list->array != nullptr;
}

// Lets go of the elements and the slot block but not the list itself, which is part of the value's
// block.
void ArrayList_FreeElements(json_array_list* list)
{
    for (int32_t i = 0; i < list->length; ++i)
        list->free_fn(list->array[i]);
    JsonValue_Free(list->arena, list->array);
}

// Stores the value at the index, freeing what was there. On -1 the value is still the caller's to
// put; on success the list owns the reference.
int ArrayList_Put(json_array_list* list, int32_t index, json_value* value)
{
    if (index >= list->capacity) {
        // Doubling turns 8 slots into 16 when the ninth element is added.
        int64_t capacity = int64_t(list->capacity) * 2;
        if (capacity < index)
            capacity = index;
        // Keeps the size in bytes below INT32_MAX.
        if (capacity >= INT32_MAX / int64_t(sizeof(json_value*)))
            return -1;
        json_value** grown;
        if (list->arena) {
            // The arena's old block stays where it is until the arena goes.
            grown = static_cast<json_value**>(JsonArena_Alloc(list->arena, size_t(capacity) * sizeof(json_value*)));
            if (grown)
                memcpy(grown, list->array, size_t(list->capacity) * sizeof(json_value*));
        } else {
            grown = static_cast<json_value**>(MemAlloc_Realloc(list->array, size_t(capacity) * sizeof(json_value*)));
        }
        if (!grown)
            return -1;
        // New slots are zeroed for the test of an old element below.
        memset(grown + list->capacity, 0, size_t(capacity - list->capacity) * sizeof(json_value*));
        list->array = grown;
        list->capacity = int32_t(capacity);
    }
    if (list->array[index])
        list->free_fn(list->array[index]);
    list->array[index] = value;
    if (list->length <= index)
        list->length = index + 1;
    return 0;
}

// --- the object table -------------------------------------------------------

void FreeObjectEntry(lh_entry* entry)
{
    // Here the key is a heap copy owned by the entry, so it is freed along with the entry's
    // reference to the value.
    MemAlloc_Free(const_cast<void*>(entry->key));
    json_value_put(static_cast<json_value*>(const_cast<void*>(entry->value)));
}

// The keys of an object in an arena are the arena's.
void FreeArenaObjectEntry(lh_entry* entry)
{
    json_value_put(static_cast<json_value*>(const_cast<void*>(entry->value)));
}

bool StringEquals(const void* a, const void* b)
{
    return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}

// A slot that is not live, whether unused or deleted, may take a new entry.
bool IsLive(const lh_entry* entry)
{
    return entry->key != kEmptyKey && entry->key != kFreedKey;
}

// The key hash's low bits barely change between keys that differ only in
// their last characters (as "k1", "k2", ...), which packs such keys into one
// run of slots; the finishing mix of MurmurHash3 spreads them first.
uint32_t SlotOf(const lh_table* table, uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h % uint32_t(table->size);
}

// Sets up a table in memory the caller provides. The size must be above 0, since SlotOf divides by
// it. When this returns false, the head and most other fields are still unset.
bool LhTable_Init(lh_table* table, int32_t size, lh_entry_free_fn free_fn, lh_hash_fn hash_fn, lh_equal_fn equal_fn,
                  JsonArena* arena)
{
    table->arena = arena;
    table->table = static_cast<lh_entry*>(JsonValue_Alloc(arena, size_t(size) * sizeof(lh_entry)));
    if (!table->table)
        return false;
    table->size = size;
    table->count = 0;
    table->head = table->tail = nullptr;
    // The key alone marks a slot as unused; its other fields hold garbage until an insert fills
    // them.
    for (int32_t i = 0; i < size; ++i)
        table->table[i].key = kEmptyKey;
    table->free_fn = free_fn;
    table->hash_fn = hash_fn;
    table->equal_fn = equal_fn;
    return true;
}

// Frees the entries and the slot block but not the table, which may lie inside a value. Without a
// free_fn the keys and values are left alone.
void LhTable_FreeEntries(lh_table* table)
{
    if (table->free_fn) {
        for (lh_entry* entry = table->head; entry; entry = entry->next)
            table->free_fn(entry);
    }
    JsonValue_Free(table->arena, table->table);
}

lh_entry* LhTable_LookupHashed(const lh_table* table, const void* key, uint32_t hash)
{
    uint32_t slot = SlotOf(table, hash);
    // Bounded by the size, because a table whose unused slots have all become deleted ones has no
    // empty key to stop at.
    for (int32_t probes = 0; probes < table->size; ++probes) {
        lh_entry* entry = &table->table[slot];
        if (entry->key == kEmptyKey)
            return nullptr;
        // The marker test must come before equal_fn, which would read the marker as a string
        // address.
        if (entry->key != kFreedKey && table->equal_fn(entry->key, key))
            return entry;
        slot = (slot + 1) % uint32_t(table->size);
    }
    return nullptr;
}

void LhTable_DeleteEntry(lh_table* table, lh_entry* entry)
{
    --table->count;
    // Called while the key and value are still in the entry; the marker overwrites them below.
    if (table->free_fn)
        table->free_fn(entry);
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        table->head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        table->tail = entry->prev;
    // Marked as freed and not as empty, or keys placed further along the same probe run could no
    // longer be found.
    entry->key = kFreedKey;
    entry->value = nullptr;
    entry->next = entry->prev = nullptr;
}

// Declared ahead because the insert and the resize call each other.
int JsonValue_Resize(lh_table* table, int32_t newSize);

int LhTable_InsertHashed(lh_table* table, const void* key, const void* value, uint32_t hash)
{
    // Growing here also guarantees that the search below meets a slot that is not live. An equal
    // key is not looked for, so a caller wanting unique keys must delete the old entry first.
    if (table->count > table->size * 0.66 && JsonValue_Resize(table, table->size * 2) < 0)
        return -1;
    // Worked out after the resize, since the slot depends on the table's size.
    uint32_t slot = SlotOf(table, hash);
    while (IsLive(&table->table[slot]))
        slot = (slot + 1) % uint32_t(table->size);
    lh_entry* entry = &table->table[slot];
    entry->key = key;
    entry->value = value;
    entry->next = nullptr;
    // New entries join at the tail, which keeps the list in insertion order.
    entry->prev = table->tail;
    if (table->tail)
        table->tail->next = entry;
    else
        table->head = entry;
    table->tail = entry;
    ++table->count;
    return 0;
}

int JsonValue_Resize(lh_table* table, int32_t newSize)
{
    lh_table grown;
    // The temporary table has no free_fn, as the entries are moved and not released. The original
    // keeps its own.
    if (!LhTable_Init(&grown, newSize, nullptr, table->hash_fn, table->equal_fn, table->arena))
        return -1;
    // Walking the list keeps the order, and deleted slots are left behind. Entry pointers taken
    // before a resize are no longer valid after it.
    for (lh_entry* entry = table->head; entry; entry = entry->next)
        LhTable_InsertHashed(&grown, entry->key, entry->value, table->hash_fn(entry->key));
    JsonValue_Free(table->arena, table->table);
    // The count is not copied, because every live entry has moved and the number is the same.
    table->size = grown.size;
    table->table = grown.table;
    table->head = grown.head;
    table->tail = grown.tail;
    return 0;
}

}  // namespace

int JsonValue_ObjectPut(json_value* object, char* key, json_value* value)
{
    lh_table* table = object->o.object;
    // Hashed once, for both the lookup and the insert.
    const uint32_t hash = table->hash_fn(key);
    // A replaced key moves to the end of the order, since its entry is deleted and a new one
    // appended.
    if (lh_entry* old = LhTable_LookupHashed(table, key, hash))
        LhTable_DeleteEntry(table, old);
    if (LhTable_InsertHashed(table, key, value, hash) < 0) {
        // The key and the value were both handed over, so both are released here; the caller must
        // use neither after -1.
        JsonValue_Free(table->arena, key);
        json_value_put(value);
        return -1;
    }
    return 0;
}

// --- text buffers -----------------------------------------------------------

json_textbuf* json_textbuf_new()
{
    // Zeroed memory makes the new buffer a valid empty string with used at 0.
    auto* text = static_cast<json_textbuf*>(MemAlloc_Calloc(1, sizeof(json_textbuf)));
    if (!text)
        return nullptr;
    text->buf = static_cast<char*>(MemAlloc_Calloc(kTextCapacity, 1));
    if (!text->buf) {
        MemAlloc_Free(text);
        return nullptr;
    }
    text->capacity = kTextCapacity;
    return text;
}

void json_textbuf_free(json_textbuf* text)
{
    if (!text)
        return;
    MemAlloc_Free(text->buf);
    MemAlloc_Free(text);
}

void json_textbuf_reset(json_textbuf* text)
{
    // Keeps the memory and its capacity for the next text.
    text->used = 0;
    text->buf[0] = '\0';
}

int json_textbuf_append(json_textbuf* text, const char* bytes, int32_t count)
{
    if (count < 0)
        return -1;
    // The test is <= so that a byte remains for the NUL. With capacity 32, used 20 and count 12 it
    // grows: 40 bytes are asked for, and doubling gives 64.
    if (text->capacity - text->used <= count && JsonValue_Grow(text, int64_t(text->used) + count + 8) < 0)
        return -1;
    memcpy(text->buf + text->used, bytes, size_t(count));
    text->used += count;
    text->buf[text->used] = '\0';
    return count;
}

// --- tables -----------------------------------------------------------------

uint32_t lh_char_hash(const void* key)
{
    uint32_t h = 0;
    // Bytes are taken as signed whatever the platform's char is, and the sum wraps at 32 bits. The
    // key "a" gives 97 + 0x9E370001 = 0x9E370062.
    for (const char* p = static_cast<const char*>(key); *p; ++p)
        h = h * 129u + uint32_t(int32_t(static_cast<signed char>(*p))) + 0x9E370001u;
    return h;
}

// A table in its own heap block, to be released with lh_table_free.
lh_table* lh_table_new(int32_t size, lh_entry_free_fn free_fn, lh_hash_fn hash_fn, lh_equal_fn equal_fn)
{
    auto* table = static_cast<lh_table*>(MemAlloc_Malloc(sizeof(lh_table)));
    if (!table)
        return nullptr;
    if (!LhTable_Init(table, size, free_fn, hash_fn, equal_fn, nullptr)) {
        // Memory is short: the caller turns this into a failed value, never an exit.
        MemAlloc_Free(table);
        return nullptr;
    }
    return table;
}

// For tables from lh_table_new. An object's table is part of its value's block and must not come
// here.
void lh_table_free(lh_table* table)
{
    if (!table)
        return;
    LhTable_FreeEntries(table);
    MemAlloc_Free(table);
}

int lh_table_insert(lh_table* table, const void* key, const void* value)
{
    // Stores both pointers as given and does not replace an equal key.
    return LhTable_InsertHashed(table, key, value, table->hash_fn(key));
}
lh_entry* lh_table_lookup_entry(const lh_table* table, const void* key)
{
    // The entry points into the slot block, so an insert that resizes the table makes it invalid.
    return LhTable_LookupHashed(table, key, table->hash_fn(key));
}

// The free_fn releases the entry's key and value; -1 means the key was not there.
int lh_table_delete(lh_table* table, const void* key)
{
    lh_entry* entry = lh_table_lookup_entry(table, key);
    if (!entry)
        return -1;
    LhTable_DeleteEntry(table, entry);
    return 0;
}

// --- values -----------------------------------------------------------------

json_value* JsonValue_NewBooleanIn(JsonArena* arena, uint8_t b)
{
    json_value* value = NewValue(arena, json_type_boolean, ReleasePlain, BooleanToText);
    // Normalised to 0 or 1, because the number getters return this field directly.
    if (value)
        value->o.boolean = b ? 1 : 0;
    return value;
}

json_value* JsonValue_NewDoubleIn(JsonArena* arena, double d)
{
    json_value* value = NewValue(arena, json_type_double, ReleasePlain, DoubleToText);
    if (value)
        value->o.number = d;
    return value;
}

json_value* JsonValue_NewIntIn(JsonArena* arena, int32_t i)
{
    json_value* value = NewValue(arena, json_type_int, ReleasePlain, IntToText);
    if (value)
        value->o.integer = i;
    return value;
}

json_value* JsonValue_NewStringIn(JsonArena* arena, const char* text, int32_t length)
{
    // The characters follow the value in the same block, with one extra byte for the NUL, so
    // ReleasePlain has nothing more to free.
    json_value* value = NewValue(arena, json_type_string, ReleasePlain, StringToText, size_t(length) + 1);
    if (!value)
        return nullptr;
    value->o.string = reinterpret_cast<char*>(value + 1);
    memcpy(value->o.string, text, size_t(length));
    value->o.string[length] = '\0';
    return value;
}

json_value* JsonValue_NewArrayIn(JsonArena* arena)
{
    json_value* value = NewValue(arena, json_type_array, ReleaseArray, ArrayToText, sizeof(json_array_list));
    if (!value)
        return nullptr;
    value->o.array = reinterpret_cast<json_array_list*>(value + 1);
    if (!ArrayList_Init(value->o.array, arena)) {
        // ReleaseCommon suffices, since no slot block was made and no element exists.
        ReleaseCommon(value);
        return nullptr;
    }
    return value;
}

json_value* JsonValue_NewObjectIn(JsonArena* arena)
{
    json_value* value = NewValue(arena, json_type_object, JsonValue_ReleaseObject, ObjectToText, sizeof(lh_table));
    if (!value)
        return nullptr;
    value->o.object = reinterpret_cast<lh_table*>(value + 1);
    // Decides who frees the keys: the entry for heap copies, the arena for its own.
    if (!LhTable_Init(value->o.object, kObjectSlots, arena ? FreeArenaObjectEntry : FreeObjectEntry, lh_char_hash,
                      StringEquals, arena)) {
        // ReleaseCommon and not value->release, which would walk a list head that a failed init
        // leaves unset.
        ReleaseCommon(value);
        return nullptr;
    }
    return value;
}

json_value* json_value_new_null()
{
    return NewValue(nullptr, json_type_null, ReleasePlain, NullToText);
}

json_value* json_value_new_boolean(uint8_t b)
{
    return JsonValue_NewBooleanIn(nullptr, b);
}

json_value* json_value_new_double(double d)
{
    return JsonValue_NewDoubleIn(nullptr, d);
}

json_value* json_value_new_int(int32_t i)
{
    return JsonValue_NewIntIn(nullptr, i);
}

json_value* json_value_new_string(const char* text)
{
    // Null text becomes an empty string value, not a JSON null.
    if (!text)
        text = "";
    return JsonValue_NewStringIn(nullptr, text, int32_t(strlen(text)));
}

json_value* json_value_new_array()
{
    return JsonValue_NewArrayIn(nullptr);
}

json_value* json_value_new_object()
{
    return JsonValue_NewObjectIn(nullptr);
}

// Adds a reference and returns the same pointer. Each call needs a matching json_value_put.
json_value* json_value_get(json_value* value)
{
    if (value)
        ++value->refCount;
    return value;
}

void json_value_put(json_value* value)
{
    // The last reference runs the type's own release routine, which puts the children in turn.
    // Null is accepted.
    if (value && --value->refCount == 0)
        value->release(value);
}

json_type json_value_get_type(const json_value* value)
{
    // A null pointer stands for JSON null, so the getters built on this accept it.
    return value ? value->type : json_type_null;
}

bool json_value_get_boolean(const json_value* value)
{
    switch (json_value_get_type(value)) {
    case json_type_boolean:
        return value->o.boolean != 0;
    case json_type_double:
        return value->o.number != 0.0;
    case json_type_int:
        return value->o.integer != 0;
    case json_type_string:
        // Any non-empty string is true, "false" and "0" included. Arrays, objects and null are
        // false.
        return value->o.string[0] != '\0';
    default:
        return false;
    }
}

double json_value_get_double(const json_value* value)
{
    switch (json_value_get_type(value)) {
    case json_type_boolean:
        return value->o.boolean;
    case json_type_double:
        return value->o.number;
    case json_type_int:
        return value->o.integer;
    case json_type_string: {
        double d = 0.0;
        // Reads a leading number and ignores the rest: "3.5abc" gives 3.5, "abc" gives 0.0.
        return sscanf(value->o.string, "%lg", &d) == 1 ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

int32_t json_value_get_int(const json_value* value)
{
    switch (json_value_get_type(value)) {
    case json_type_boolean:
        return value->o.boolean;
    case json_type_double: {
        // Truncated toward zero; values past the int range stop at its ends.
        const double d = value->o.number;
        if (d != d)
            return 0;
        // The limits are tested before the cast, because converting a double outside the int range
        // is undefined.
        if (d >= 2147483647.0)
            return INT32_MAX;
        if (d <= -2147483648.0)
            return INT32_MIN;
        return int32_t(d);
    }
    case json_type_int:
        return value->o.integer;
    case json_type_string: {
        int32_t i = 0;
        // Stops at the first character that is not part of an integer, so "12.9" gives 12.
        return sscanf(value->o.string, "%d", &i) == 1 ? i : 0;
    }
    default:
        return 0;
    }
}

// A string gives its own characters without quotes; other types give their JSON text. Both belong
// to the value, so the caller must not free them.
const char* json_value_get_string(json_value* value)
{
    if (!value)
        return nullptr;
    if (value->type == json_type_string)
        return value->o.string;
    return json_value_to_text(value);
}

lh_table* json_value_get_object(const json_value* value)
{
    return json_value_get_type(value) == json_type_object ? value->o.object : nullptr;
}

// Takes over the element's reference even when it fails. The value must be an array, as its type
// is not checked.
int json_value_array_add(json_value* array, json_value* element)
{
    json_array_list* list = array->o.array;
    if (ArrayList_Put(list, list->length, element) < 0) {
        json_value_put(element);
        return -1;
    }
    return 0;
}

int32_t json_value_array_length(const json_value* array)
{
    return json_value_get_type(array) == json_type_array ? array->o.array->length : 0;
}

// The element is borrowed: no reference is added, so use json_value_get to keep it longer than the
// array does.
json_value* json_value_array_get(const json_value* array, int32_t index)
{
    if (json_value_get_type(array) != json_type_array || index < 0 || index >= array->o.array->length)
        return nullptr;
    return array->o.array->array[index];
}

int json_value_object_add(json_value* object, const char* key, json_value* value)
{
    JsonArena* arena = object->o.object->arena;
    // The key is copied into the memory its entry will be freed from, the arena or the heap. The
    // caller's key stays its own.
    char* copy = arena ? JsonArena_StrDup(arena, key, strlen(key)) : MemAlloc_StrDup(key);
    if (!copy) {
        json_value_put(value);
        return -1;
    }
    return JsonValue_ObjectPut(object, copy, value);
}

json_value* json_value_object_get(const json_value* object, const char* key)
{
    const lh_table* table = json_value_get_object(object);
    const lh_entry* entry = table ? lh_table_lookup_entry(table, key) : nullptr;
    // Null means a missing key, a stored null pointer or a value that is not an object. The result
    // is borrowed.
    return entry ? static_cast<json_value*>(const_cast<void*>(entry->value)) : nullptr;
}

// Appends to the given buffer. Containers call this for their children, so a whole tree lands in
// one text.
int json_value_write(json_value* value, json_textbuf* text)
{
    return value ? value->to_text(value, text) : JsonValue_Append(text, "null");
}

const char* json_value_to_text(json_value* value)
{
    if (!value)
        return "null";
    // The buffer stays with the value and is reused, so the returned text lasts until the next
    // call for this value or until its release.
    if (!value->text && !(value->text = json_textbuf_new()))
        return nullptr;
    json_textbuf_reset(value->text);
    if (value->to_text(value, value->text) < 0)
        return nullptr;
    return value->text->buf;
}
