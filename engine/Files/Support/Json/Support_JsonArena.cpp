/*
 * Carves the memory of one JSON parse out of a chain of blocks and frees it together when the last
 * hold goes. Allocation moves a cursor through the newest block, while two note lists record what
 * freeing the blocks would not release: text buffers and children from elsewhere. The notes live
 * in those same blocks, so the teardown walks both lists before it frees any block.
 */
#include "Files/Support/Json/Support_JsonArena.h"

#include <cstring>

#include "Files/Support/Json/Support_Json.h"
#include "Platform/MemoryManager.h"

namespace {

// The memory manager keeps blocks of this size in a bucket of their own, so
// the next parse takes the same memory again instead of fresh pages.
constexpr size_t kArenaBlock = 16384;

}  // namespace

struct JsonArenaBlock {
    JsonArenaBlock* next;
};

struct JsonArenaNote {
    JsonArenaNote* next;
    json_value* value;
};

struct JsonArena {
    JsonArenaBlock* blocks;
    // Null like the limit until the first allocation, so the room left counts as zero and a block
    // is fetched.
    char* cursor;
    char* limit;
    int64_t holds;
    JsonArenaNote* texts;
    JsonArenaNote* hosts;
};

JsonArena* JsonArena_New()
{
    auto* arena = static_cast<JsonArena*>(MemAlloc_Malloc(sizeof(JsonArena)));
    if (!arena)
        return nullptr;
    *arena = {nullptr, nullptr, nullptr, 1, nullptr, nullptr};
    return arena;
}

void* JsonArena_Alloc(JsonArena* arena, size_t size)
{
    // Rounding up keeps the cursor 8-byte aligned for the next caller: 13 bytes take 16.
    size = (size + 7) & ~size_t(7);
    if (size_t(arena->limit - arena->cursor) < size) {
        // With an 8-byte header, requests up to 16376 bytes get a standard block; 20000 bytes get
        // their own of 20008.
        const size_t wanted = size + sizeof(JsonArenaBlock) > kArenaBlock ? size + sizeof(JsonArenaBlock) : kArenaBlock;
        auto* block = static_cast<JsonArenaBlock*>(MemAlloc_Malloc(wanted));
        if (!block)
            return nullptr;
        block->next = arena->blocks;
        arena->blocks = block;
        // The tail left in the previous block is not used again.
        arena->cursor = reinterpret_cast<char*>(block) + sizeof(JsonArenaBlock);
        arena->limit = reinterpret_cast<char*>(block) + wanted;
    }
    void* cell = arena->cursor;
    arena->cursor += size;
    return cell;
}

char* JsonArena_StrDup(JsonArena* arena, const char* text, size_t length)
{
    auto* copy = static_cast<char*>(JsonArena_Alloc(arena, length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void JsonArena_Hold(JsonArena* arena)
{
    ++arena->holds;
}

void JsonArena_Drop(JsonArena* arena)
{
    if (--arena->holds > 0)
        return;
    for (JsonArenaNote* note = arena->hosts; note; note = note->next)
        JsonValue_PutForeign(note->value);
    for (JsonArenaNote* note = arena->texts; note; note = note->next)
        json_textbuf_free(note->value->text);
    while (JsonArenaBlock* block = arena->blocks) {
        // The link is read before the block that stores it is freed.
        arena->blocks = block->next;
        MemAlloc_Free(block);
    }
    MemAlloc_Free(arena);
}

namespace {

bool JsonArena_Note(JsonArena* arena, JsonArenaNote** list, json_value* value)
{
    auto* note = static_cast<JsonArenaNote*>(JsonArena_Alloc(arena, sizeof(JsonArenaNote)));
    if (!note)
        return false;
    *note = {*list, value};
    *list = note;
    return true;
}

}  // namespace

bool JsonArena_NoteText(JsonArena* arena, json_value* value)
{
    return JsonArena_Note(arena, &arena->texts, value);
}

bool JsonArena_NoteHost(JsonArena* arena, json_value* container)
{
    // A second note would run JsonValue_PutForeign twice on the same container.
    for (const JsonArenaNote* note = arena->hosts; note; note = note->next) {
        if (note->value == container)
            return true;
    }
    return JsonArena_Note(arena, &arena->hosts, container);
}
