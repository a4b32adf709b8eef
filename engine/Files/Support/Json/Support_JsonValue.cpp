// JSON values, the object table, the array list and the text buffer.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonArena.h"
#include "Files/Support/Json/Support_JsonNumber.h"
#include "Platform/MemoryManager.h"

namespace {

// Marks a deleted entry; no real key is ever at this address.
const void* const kFreedKey = reinterpret_cast<const void*>(intptr_t(-2));

constexpr int32_t kObjectSlots = 16;
constexpr int32_t kArrayCapacity = 8;
constexpr int32_t kTextCapacity = 32;

// --- the text buffer -------------------------------------------------------

// Doubles the room (or more when needed).
int JsonValue_Grow(json_textbuf* text, int64_t needed)
{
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

// The writer's pieces are mostly a few bytes long: up to 16 are copied with
// two loads and two stores that may overlap, reading only the piece, instead
// of a call.
inline void CopyShort(char* to, const char* from, int32_t count)
{
    if (count >= 8) {
        uint64_t head, tail;
        memcpy(&head, from, 8);
        memcpy(&tail, from + count - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        memcpy(&head, from, 4);
        memcpy(&tail, from + count - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + count - 4, &tail, 4);
    } else if (count > 0 && count < 4) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Room for the piece and the NUL after it; -1 when memory is short.
inline int JsonValue_Room(json_textbuf* text, int32_t count)
{
    return text->capacity - text->used <= count ? JsonValue_Grow(text, int64_t(text->used) + count + 1) : 0;
}

// Appends without the closing NUL, which json_value_write and
// json_value_to_text put after the last piece; room for it stays.
inline int JsonValue_Emit(json_textbuf* text, const char* bytes, int32_t count)
{
    if (JsonValue_Room(text, count) < 0)
        return -1;
    if (count > 16)
        memcpy(text->buf + text->used, bytes, size_t(count));
    else
        CopyShort(text->buf + text->used, bytes, count);
    text->used += count;
    return count;
}

// A piece of at most 16 bytes.
inline int JsonValue_EmitShort(json_textbuf* text, const char* bytes, int32_t count)
{
    if (JsonValue_Room(text, count) < 0)
        return -1;
    CopyShort(text->buf + text->used, bytes, count);
    text->used += count;
    return count;
}

// --- release and text routines of each type ---------------------------------

// Values of an arena are never released one by one: their memory and text
// buffers go with the arena.
void ReleaseCommon(json_value* value)
{
    json_textbuf_free(value->text);
    MemAlloc_Free(value);
}

// A block of the arena, or of the heap without one.
void* JsonValue_Alloc(JsonArena* arena, size_t size)
{
    return arena ? JsonArena_Alloc(arena, size) : MemAlloc_Malloc(size);
}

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

void JsonValue_ReleaseObject(json_value* value)
{
    LhTable_FreeEntries(value->o.object);
    ReleaseCommon(value);
}

void ArrayList_FreeElements(json_array_list* list);

void ReleaseArray(json_value* value)
{
    ArrayList_FreeElements(value->o.array);
    ReleaseCommon(value);
}

template <size_t N>
int JsonValue_Append(json_textbuf* text, const char (&literal)[N])
{
    return JsonValue_Emit(text, literal, int32_t(N - 1));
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
    char digits[16];
    const std::to_chars_result printed = std::to_chars(digits, digits + sizeof(digits), value->o.integer);
    return JsonValue_EmitShort(text, digits, int32_t(printed.ptr - digits));
}

int DoubleToText(json_value* value, json_textbuf* text)
{
    const double d = value->o.number;
    if (d != d)
        return JsonValue_Append(text, "\"nan\"");
    if (d - d != 0.0)
        return d < 0 ? JsonValue_Append(text, "\"-infinity\"") : JsonValue_Append(text, "\"infinity\"");
    char digits[JSON_NUMBER_TEXT_MAX];
    int32_t length = JsonNumber_Print(d, digits);
    if (!memchr(digits, '.', size_t(length))) {
        memcpy(digits + length, ".0", 2);
        length += 2;
    }
    return JsonValue_Emit(text, digits, length);
}

// For each byte, the letter after its backslash ('u' for the \u00 form), or
// 0 when it is copied as it stands; the NUL ends the text.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> escapes{};
    for (int c = 1; c < 32; ++c)
        escapes[size_t(c)] = 'u';
    escapes[0] = '0';
    escapes['\b'] = 'b';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    escapes['"'] = '"';
    escapes['/'] = '/';
    escapes['\\'] = '\\';
    return escapes;
}();

// Escapes up to the NUL, copying runs of ordinary bytes at once.
int EscapeString(const char* s, json_textbuf* text)
{
    static const char kHex[] = "0123456789abcdef";
    for (;;) {
        const char* run = s;
        while (!kEscapes[static_cast<unsigned char>(*s)])
            ++s;
        if (s > run && JsonValue_Emit(text, run, int32_t(s - run)) < 0)
            return -1;
        const auto c = static_cast<unsigned char>(*s++);
        if (c == 0)
            return 0;
        char escape[6] = {'\\', kEscapes[c], '0', '0', kHex[c >> 4], kHex[c & 15]};
        if (JsonValue_Emit(text, escape, escape[1] == 'u' ? 6 : 2) < 0)
            return -1;
    }
}

int StringToText(json_value* value, json_textbuf* text)
{
    if (JsonValue_Append(text, "\"") < 0 || EscapeString(value->o.string, text) < 0)
        return -1;
    return JsonValue_Append(text, "\"");
}

int WriteChild(json_value* value, json_textbuf* text)
{
    return value ? value->to_text(value, text) : JsonValue_Append(text, "null");
}

int ArrayToText(json_value* value, json_textbuf* text)
{
    if (JsonValue_Append(text, "[") < 0)
        return -1;
    const json_array_list* list = value->o.array;
    for (int32_t i = 0; i < list->length; ++i) {
        const int separated = i == 0 ? JsonValue_Append(text, " ") : JsonValue_Append(text, ", ");
        if (separated < 0 || WriteChild(list->array[i], text) < 0)
            return -1;
    }
    return JsonValue_Append(text, " ]");
}

int ObjectToText(json_value* value, json_textbuf* text)
{
    if (JsonValue_Append(text, "{") < 0)
        return -1;
    for (lh_entry* entry = value->o.object->head; entry; entry = entry->next) {
        const int opened = entry == value->o.object->head ? JsonValue_Append(text, " \"")
                                                          : JsonValue_Append(text, ", \"");
        if (opened < 0 || EscapeString(static_cast<const char*>(entry->key), text) < 0 ||
            JsonValue_Append(text, "\": ") < 0 ||
            WriteChild(static_cast<json_value*>(const_cast<void*>(entry->value)), text) < 0)
            return -1;
    }
    return JsonValue_Append(text, " }");
}

// The value with extra bytes after it for its payload.
json_value* NewValue(JsonArena* arena, json_type type, json_release_fn release, json_to_text_fn toText,
                     size_t extra = 0)
{
    auto* value = static_cast<json_value*>(JsonValue_Alloc(arena, sizeof(json_value) + extra));
    if (!value)
        return nullptr;
    value->type = type;
    value->refCount = 1;
    value->release = release;
    value->to_text = toText;
    value->text = nullptr;
    value->arena = arena;
    value->o.number = 0.0;
    return value;
}

// A container lets go of a child: within one arena there is nothing to let
// go of, a child from elsewhere is put.
void JsonValue_LetGo(const JsonArena* arena, json_value* child)
{
    if (child && (!arena || child->arena != arena))
        json_value_put(child);
}

// The container takes the caller's reference to the child: within one arena
// the hold becomes a link; a child from elsewhere is put when the arena goes.
// -1 when memory is short (nothing taken).
int JsonValue_Adopt(json_value* container, json_value* child)
{
    JsonArena* arena = container->arena;
    if (!arena || !child || child->arena == arena)
        return 0;
    return JsonArena_NoteHost(arena, container) ? 0 : -1;
}

// After the link: the caller's hold of a child of the container's own arena
// is given up (the container's holder keeps the arena).
void JsonValue_Adopted(const json_value* container, json_value* child)
{
    if (container->arena && child && child->arena == container->arena)
        JsonArena_Drop(container->arena);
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
    list->length = 0;
    list->capacity = kArrayCapacity;
    list->free_fn = PutElement;
    return list->array != nullptr;
}

void ArrayList_FreeElements(json_array_list* list)
{
    for (int32_t i = 0; i < list->length; ++i)
        list->free_fn(list->array[i]);
    JsonValue_Free(list->arena, list->array);
}

int ArrayList_Append(json_array_list* list, json_value* value)
{
    if (list->length == list->capacity) {
        const int64_t capacity = int64_t(list->capacity) * 2;
        if (capacity >= INT32_MAX / int64_t(sizeof(json_value*)))
            return -1;
        json_value** grown;
        if (list->arena) {
            // The arena's old block stays where it is until the arena goes.
            grown = static_cast<json_value**>(JsonArena_Alloc(list->arena, size_t(capacity) * sizeof(json_value*)));
            if (grown)
                memcpy(grown, list->array, size_t(list->length) * sizeof(json_value*));
        } else {
            grown = static_cast<json_value**>(MemAlloc_Realloc(list->array, size_t(capacity) * sizeof(json_value*)));
        }
        if (!grown)
            return -1;
        list->array = grown;
        list->capacity = int32_t(capacity);
    }
    list->array[list->length++] = value;
    return 0;
}

// --- the object table -------------------------------------------------------

void FreeObjectEntry(lh_entry* entry)
{
    MemAlloc_Free(const_cast<void*>(entry->key));
    json_value_put(static_cast<json_value*>(const_cast<void*>(entry->value)));
}

bool StringEquals(const void* a, const void* b)
{
    return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}

// A table holds this many keys before it gets an index: up to then a lookup
// compares the keys in order, which costs less than hashing them.
constexpr int32_t kIndexedPast = 8;
constexpr int32_t kFirstEntries = 4;
// Index slots hold entry numbers plus one; these mark the others.
constexpr int32_t kSlotEmpty = 0;
constexpr int32_t kSlotFreed = -1;

// The key hash's low bits barely change between keys that differ only in
// their last characters (as "k1", "k2", ...), which packs such keys into one
// run of slots; the finishing mix of MurmurHash3 spreads them first.
uint32_t SlotOf(int32_t size, uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h % uint32_t(size);
}

void LhTable_Init(lh_table* table, int32_t size, lh_entry_free_fn free_fn, lh_hash_fn hash_fn, lh_equal_fn equal_fn,
                  JsonArena* arena)
{
    *table = {};
    table->size = size;
    table->free_fn = free_fn;
    table->hash_fn = hash_fn;
    table->equal_fn = equal_fn;
    table->arena = arena;
}

void LhTable_FreeEntries(lh_table* table)
{
    if (table->free_fn) {
        for (lh_entry* entry = table->head; entry; entry = entry->next)
            table->free_fn(entry);
    }
    JsonValue_Free(table->arena, table->table);
    JsonValue_Free(table->arena, table->index);
}

void Index_Place(int32_t* index, int32_t size, uint32_t hash, int32_t number)
{
    uint32_t slot = SlotOf(size, hash);
    while (index[slot] > 0)
        slot = (slot + 1) % uint32_t(size);
    index[slot] = number + 1;
}

// A cleared index of the given number of slots; null when memory is short.
int32_t* Index_New(const lh_table* table, int32_t size)
{
    auto* index = static_cast<int32_t*>(JsonValue_Alloc(table->arena, size_t(size) * sizeof(int32_t)));
    if (index)
        memset(index, 0, size_t(size) * sizeof(int32_t));
    return index;
}

void Index_Fill(lh_table* table, int32_t* index, int32_t size)
{
    for (int32_t i = 0; i < table->used; ++i) {
        if (table->table[i].key != kFreedKey)
            Index_Place(index, size, table->hash_fn(table->table[i].key), i);
    }
}

// Indexes the entries where they stand in the given number of slots.
int LhTable_Reindex(lh_table* table, int32_t size)
{
    int32_t* index = Index_New(table, size);
    if (!index)
        return -1;
    Index_Fill(table, index, size);
    JsonValue_Free(table->arena, table->index);
    table->index = index;
    table->size = size;
    return 0;
}

// Moves the live entries, in order, to a block of the given capacity, and
// indexes them in the given number of slots when indexed. Nothing changes
// when memory is short.
int LhTable_Rebuild(lh_table* table, int32_t capacity, int32_t size, bool indexed)
{
    auto* entries = static_cast<lh_entry*>(JsonValue_Alloc(table->arena, size_t(capacity) * sizeof(lh_entry)));
    int32_t* index = entries && indexed ? Index_New(table, size) : nullptr;
    if (!entries || (indexed && !index)) {
        JsonValue_Free(table->arena, entries);
        return -1;
    }
    int32_t used = 0;
    lh_entry* previous = nullptr;
    for (lh_entry* entry = table->head; entry; entry = entry->next, ++used) {
        lh_entry* moved = &entries[used];
        moved->key = entry->key;
        moved->value = entry->value;
        moved->prev = previous;
        moved->next = nullptr;
        if (previous)
            previous->next = moved;
        previous = moved;
    }
    JsonValue_Free(table->arena, table->table);
    JsonValue_Free(table->arena, table->index);
    table->table = entries;
    table->index = index;
    table->used = used;
    table->capacity = capacity;
    table->size = size;
    table->head = used ? &entries[0] : nullptr;
    table->tail = previous;
    if (index)
        Index_Fill(table, index, size);
    return 0;
}

// The index slot that holds the entry's number.
uint32_t Index_SlotOf(const lh_table* table, const lh_entry* entry)
{
    const int32_t number = int32_t(entry - table->table) + 1;
    uint32_t slot = SlotOf(table->size, table->hash_fn(entry->key));
    while (table->index[slot] != number)
        slot = (slot + 1) % uint32_t(table->size);
    return slot;
}

// Without an index: the entries in order, text keys told apart by their
// first byte before they are compared.
lh_entry* LhTable_Scan(const lh_table* table, const void* key)
{
    if (table->equal_fn == StringEquals) {
        const char first = *static_cast<const char*>(key);
        for (int32_t i = 0; i < table->used; ++i) {
            lh_entry* entry = &table->table[i];
            if (entry->key != kFreedKey && *static_cast<const char*>(entry->key) == first &&
                StringEquals(entry->key, key))
                return entry;
        }
        return nullptr;
    }
    for (int32_t i = 0; i < table->used; ++i) {
        lh_entry* entry = &table->table[i];
        if (entry->key != kFreedKey && table->equal_fn(entry->key, key))
            return entry;
    }
    return nullptr;
}

lh_entry* LhTable_Lookup(const lh_table* table, const void* key)
{
    if (!table->index)
        return LhTable_Scan(table, key);
    uint32_t slot = SlotOf(table->size, table->hash_fn(key));
    for (int32_t probes = 0; probes < table->size; ++probes) {
        const int32_t number = table->index[slot];
        if (number == kSlotEmpty)
            return nullptr;
        if (number > 0 && table->equal_fn(table->table[number - 1].key, key))
            return &table->table[number - 1];
        slot = (slot + 1) % uint32_t(table->size);
    }
    return nullptr;
}

void LhTable_DeleteEntry(lh_table* table, lh_entry* entry)
{
    if (table->index)
        table->index[Index_SlotOf(table, entry)] = kSlotFreed;
    --table->count;
    if (table->arena)
        JsonValue_LetGo(table->arena, static_cast<json_value*>(const_cast<void*>(entry->value)));
    else if (table->free_fn)
        table->free_fn(entry);
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        table->head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        table->tail = entry->prev;
    entry->key = kFreedKey;
    entry->value = nullptr;
    entry->next = entry->prev = nullptr;
}

// Drops the deleted entries from the block where it stands. The block holds
// the entries in the order of the list (each is added at the end of both),
// so the live ones only move down, and the list is laid anew through them.
void LhTable_Compact(lh_table* table)
{
    lh_entry* entries = table->table;
    int32_t used = 0;
    for (int32_t i = 0; i < table->used; ++i) {
        if (entries[i].key == kFreedKey)
            continue;
        entries[used].key = entries[i].key;
        entries[used].value = entries[i].value;
        ++used;
    }
    for (int32_t i = 0; i < used; ++i) {
        entries[i].prev = i > 0 ? &entries[i - 1] : nullptr;
        entries[i].next = i + 1 < used ? &entries[i + 1] : nullptr;
    }
    table->used = used;
    table->head = used ? &entries[0] : nullptr;
    table->tail = used ? &entries[used - 1] : nullptr;
    if (table->index) {
        memset(table->index, 0, size_t(table->size) * sizeof(int32_t));
        Index_Fill(table, table->index, table->size);
    }
}

// Room for one more entry. Deleted entries go once they outnumber the live
// ones and a quarter of the slots, so a key replaced again and again costs
// neither a walk nor a block that grows with the replacements. The slot
// count doubles past two thirds of the entries taken (live or deleted, as
// the index holds one slot for each); the entries grow when their block is
// full, and the index is made when the table passes a few keys.
int LhTable_MakeRoom(lh_table* table)
{
    const int32_t deleted = table->used - table->count;
    if (deleted > table->count && deleted > table->size / 4)
        LhTable_Compact(table);
    int32_t size = table->size;
    if (table->used > size * 0.66) {
        if (size > INT32_MAX / 2)
            return -1;
        size *= 2;
    }
    const bool indexed = table->index || table->count + 1 > kIndexedPast;
    int32_t capacity = table->capacity;
    const bool full = table->used == capacity;
    if (full) {
        const int64_t wanted = table->count < capacity / 2 ? int64_t(capacity) : int64_t(capacity) * 2;
        if (wanted > INT32_MAX / int64_t(sizeof(lh_entry)))
            return -1;
        capacity = wanted < kFirstEntries ? kFirstEntries : int32_t(wanted);
    }
    if (full)
        return LhTable_Rebuild(table, capacity, size, indexed);
    if (size != table->size || indexed != (table->index != nullptr))
        return LhTable_Reindex(table, size);
    return 0;
}

int LhTable_Insert(lh_table* table, const void* key, const void* value)
{
    if (LhTable_MakeRoom(table) < 0)
        return -1;
    const int32_t number = table->used++;
    lh_entry* entry = &table->table[number];
    entry->key = key;
    entry->value = value;
    entry->next = nullptr;
    entry->prev = table->tail;
    if (table->tail)
        table->tail->next = entry;
    else
        table->head = entry;
    table->tail = entry;
    ++table->count;
    if (table->index)
        Index_Place(table->index, table->size, table->hash_fn(key), number);
    return 0;
}

}  // namespace

namespace {

// Links the value under the key, which the table keeps; an equal key's entry
// goes first. -1 when memory is short (the key freed, the value untouched).
int JsonValue_Link(json_value* object, char* key, json_value* value)
{
    lh_table* table = object->o.object;
    if (lh_entry* old = LhTable_Lookup(table, key))
        LhTable_DeleteEntry(table, old);
    if (LhTable_Insert(table, key, value) < 0) {
        JsonValue_Free(table->arena, key);
        return -1;
    }
    return 0;
}

}  // namespace

int JsonValue_ObjectTake(json_value* object, const JsonMember* members, int32_t count)
{
    lh_table* table = object->o.object;
    if (table->capacity - table->used < count &&
        LhTable_Rebuild(table, table->count + count, table->size, table->index != nullptr) < 0)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (JsonValue_Link(object, members[i].key, members[i].value) < 0)
            return -1;
    }
    return 0;
}

int JsonValue_ArrayPush(json_value* array, json_value* element)
{
    return ArrayList_Append(array->o.array, element);
}

void JsonValue_PutForeign(json_value* container)
{
    if (container->type == json_type_object) {
        for (lh_entry* entry = container->o.object->head; entry; entry = entry->next)
            JsonValue_LetGo(container->arena, static_cast<json_value*>(const_cast<void*>(entry->value)));
        return;
    }
    const json_array_list* list = container->o.array;
    for (int32_t i = 0; i < list->length; ++i)
        JsonValue_LetGo(container->arena, list->array[i]);
}

// --- text buffers -----------------------------------------------------------

json_textbuf* json_textbuf_new()
{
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
    text->used = 0;
    text->buf[0] = '\0';
}

int json_textbuf_append(json_textbuf* text, const char* bytes, int32_t count)
{
    if (count < 0)
        return -1;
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
    for (const char* p = static_cast<const char*>(key); *p; ++p)
        h = h * 129u + uint32_t(int32_t(static_cast<signed char>(*p))) + 0x9E370001u;
    return h;
}

lh_table* lh_table_new(int32_t size, lh_entry_free_fn free_fn, lh_hash_fn hash_fn, lh_equal_fn equal_fn)
{
    auto* table = static_cast<lh_table*>(MemAlloc_Malloc(sizeof(lh_table)));
    if (!table)
        return nullptr;
    LhTable_Init(table, size, free_fn, hash_fn, equal_fn, nullptr);
    return table;
}

void lh_table_free(lh_table* table)
{
    if (!table)
        return;
    LhTable_FreeEntries(table);
    MemAlloc_Free(table);
}

int lh_table_insert(lh_table* table, const void* key, const void* value)
{
    return LhTable_Insert(table, key, value);
}
lh_entry* lh_table_lookup_entry(const lh_table* table, const void* key)
{
    return LhTable_Lookup(table, key);
}

int lh_table_delete(lh_table* table, const void* key)
{
    lh_entry* entry = LhTable_Lookup(table, key);
    if (!entry)
        return -1;
    LhTable_DeleteEntry(table, entry);
    return 0;
}

// --- values -----------------------------------------------------------------

json_value* JsonValue_NewBooleanIn(JsonArena* arena, uint8_t b)
{
    json_value* value = NewValue(arena, json_type_boolean, ReleasePlain, BooleanToText);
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
    LhTable_Init(value->o.object, kObjectSlots, arena ? nullptr : FreeObjectEntry, lh_char_hash, StringEquals, arena);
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

json_value* json_value_get(json_value* value)
{
    if (!value)
        return nullptr;
    ++value->refCount;
    if (value->arena)
        JsonArena_Hold(value->arena);
    return value;
}

void json_value_put(json_value* value)
{
    if (!value)
        return;
    --value->refCount;
    if (value->arena)
        JsonArena_Drop(value->arena);
    else if (value->refCount == 0)
        value->release(value);
}

json_type json_value_get_type(const json_value* value)
{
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
        return sscanf(value->o.string, "%d", &i) == 1 ? i : 0;
    }
    default:
        return 0;
    }
}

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

int json_value_array_add(json_value* array, json_value* element)
{
    if (JsonValue_Adopt(array, element) < 0 || JsonValue_ArrayPush(array, element) < 0) {
        json_value_put(element);
        return -1;
    }
    JsonValue_Adopted(array, element);
    return 0;
}

int32_t json_value_array_length(const json_value* array)
{
    return json_value_get_type(array) == json_type_array ? array->o.array->length : 0;
}

json_value* json_value_array_get(const json_value* array, int32_t index)
{
    if (json_value_get_type(array) != json_type_array || index < 0 || index >= array->o.array->length)
        return nullptr;
    return array->o.array->array[index];
}

int json_value_object_add(json_value* object, const char* key, json_value* value)
{
    JsonArena* arena = object->o.object->arena;
    char* copy = arena ? JsonArena_StrDup(arena, key, strlen(key)) : MemAlloc_StrDup(key);
    if (!copy || JsonValue_Adopt(object, value) < 0) {
        JsonValue_Free(arena, copy);
        json_value_put(value);
        return -1;
    }
    if (JsonValue_Link(object, copy, value) < 0) {
        json_value_put(value);
        return -1;
    }
    JsonValue_Adopted(object, value);
    return 0;
}

json_value* json_value_object_get(const json_value* object, const char* key)
{
    const lh_table* table = json_value_get_object(object);
    const lh_entry* entry = table ? lh_table_lookup_entry(table, key) : nullptr;
    return entry ? static_cast<json_value*>(const_cast<void*>(entry->value)) : nullptr;
}

int json_value_write(json_value* value, json_textbuf* text)
{
    if (WriteChild(value, text) < 0)
        return -1;
    text->buf[text->used] = '\0';
    return 0;
}

const char* json_value_to_text(json_value* value)
{
    if (!value)
        return "null";
    if (!value->text) {
        json_textbuf* text = json_textbuf_new();
        if (!text)
            return nullptr;
        if (value->arena && !JsonArena_NoteText(value->arena, value)) {
            json_textbuf_free(text);
            return nullptr;
        }
        value->text = text;
    }
    json_textbuf_reset(value->text);
    if (json_value_write(value, value->text) < 0)
        return nullptr;
    return value->text->buf;
}
