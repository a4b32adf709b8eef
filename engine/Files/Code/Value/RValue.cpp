/*
 * Makes, copies, overwrites and releases script values and the counted string records they hold. A
 * value that owns something is released before it is overwritten, and copying its payload takes a
 * new reference to a string or array, while objects are only reported to the collector. String
 * records have two layouts, a separate text block or text inside the record's own block, and the
 * text's address tells release and append which one they have. Text over the size limit yields no
 * record, and the value being set becomes undefined.
 */
#include "Files/Code/Value/RValue.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RefStringRoom.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Code/Value/String_Walk.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

VXObjectBase* g_pCurrentSelf = nullptr;
const char* const g_EmptyText = "";

namespace {

// The length excludes the terminator, which is added here. Zero bytes within the length are copied
// like any others.
char* NewTextCopy(const char* text, size_t length)
{
    MemoryManager_TagBegin("string copy");
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    MemoryManager_TagEnd();
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

// The count starts at one, which is the maker's own reference. A null source gives a record with
// null text, which the other makers then fill in.
RefString::RefString(const char* source) : text(nullptr), refCount(1), length(0), walkChar(0), walkByte(0), walkKind(0)
{
    if (!source)
        return;
    const size_t size = strlen(source);
    // Past the limit the record stays empty, after the report.
    if (!String_CheckSize(size))
        return;
    text = NewTextCopy(source, size);
    length = int32_t(size);
}

// Takes over text at once: when it is too long it is freed here, so the caller must not free it
// even on a null return. The text must come from the memory manager, which later frees it.
RefString* RefString::Adopt(char* text, uint64_t length)
{
    if (text && length > STRING_MAX_BYTES) {
        MemoryManager_Free(text);
        String_CheckSize(length);
        return nullptr;
    }
    auto* record = new RefString(nullptr);
    record->text = text;
    record->length = text ? int32_t(length) : 0;
    return record;
}

namespace {

// Where a one-block record's text starts: past the record at an odd offset,
// where no block of its own can start.
char* InlineText(RefString* record)
{
    return reinterpret_cast<char*>(record) + sizeof(RefString) + 1;
}

// The byte before a one-block record's text: the room its block has past the
// text's terminator, up to 255.
uint8_t& SpareRoom(RefString* record)
{
    return reinterpret_cast<uint8_t*>(record)[sizeof(RefString)];
}

// Blocks up to this size are taken whole, at the next power of two: the
// allocator's small classes hand out no less, and the room serves appends.
constexpr uint64_t kRoundedBlockBytes = 512;

}  // namespace

RefString* RefString::Make(uint64_t length)
{
    if (!String_CheckSize(length))
        return nullptr;
    // The two extra bytes are the spare-room byte before the text and the terminator after it. If
    // 45 bytes are needed, the block is 64 and the spare room 19; at 257 the block is 512 and the
    // room 255, the most one byte can hold. Above 512 the block is exact and the room 0.
    const uint64_t needed = sizeof(RefString) + 2 + length;
    const uint64_t bytes = needed <= kRoundedBlockBytes ? std::bit_ceil(needed) : needed;
    MemoryManager_TagBegin("string copy");
    void* block = LX_ALLOC(bytes, false);
    MemoryManager_TagEnd();
    auto* record = new (block) RefString(nullptr);
    record->text = InlineText(record);
    // Only the length is recorded. The text bytes and terminator are still unwritten, and the
    // caller must fill in both.
    record->length = int32_t(length);
    SpareRoom(record) = uint8_t(std::min<uint64_t>(bytes - needed, 255));
    return record;
}

bool RefString_AppendInPlace(RefString* record, const char* text, size_t length)
{
    // The address test must come first, since only a one-block record has a spare-room byte to
    // read. A count other than one means another holder would see its text change. On false
    // nothing has been appended, and the caller has to build a new record.
    if (record->text != InlineText(record) || length > SpareRoom(record) ||
        std::atomic_ref<int32_t>(record->refCount).load(std::memory_order_acquire) != 1 || memchr(text, 0, length) ||
        !String_WalkRegular(record))
        return false;
    memcpy(record->text + record->length, text, length);
    record->text[record->length + int32_t(length)] = '\0';
    // Needs the length from before the append, so it runs ahead of the increment. Appending 5
    // bytes with 19 spare leaves 14; the terminator just moves and costs no room.
    String_WalkAppended(record, text, length, record->length);
    record->length += int32_t(length);
    SpareRoom(record) = uint8_t(SpareRoom(record) - length);
    return true;
}

RefString* RefString::Copy(const char* text, size_t length)
{
    RefString* record = Make(length);
    if (!record)
        return nullptr;
    memcpy(record->text, text, length);
    record->text[length] = '\0';
    return record;
}

namespace {

// The records of the empty text and of each one-byte text, by byte. Each
// keeps the count its making gave it for good, so no release frees one and no
// in-place append writes into one.
RefString* ByteRecords()
{
    static char texts[256][2];
    alignas(RefString) static unsigned char block[256 * sizeof(RefString)];
    static RefString* const records = [] {
        auto* first = reinterpret_cast<RefString*>(block);
        for (int byte = 0; byte < 256; ++byte) {
            texts[byte][0] = char(byte);
            RefString* record = new (&first[byte]) RefString(nullptr);
            record->text = texts[byte];
            // Entry 0 is the empty text, so its length is 0 although its byte is present as the
            // terminator.
            record->length = byte ? 1 : 0;
        }
        return first;
    }();
    return records;
}

}  // namespace

RefString* RefString::Bytes(const char* text, size_t length)
{
    // A text of one zero byte is copied, because entry 0 of the table has length 0 and would lose
    // it.
    if (length > 1 || (length == 1 && text[0] == '\0'))
        return Copy(text, length);
    // The cast keeps bytes from 128 up from becoming negative indices where char is signed. "A"
    // picks entry 65. The added reference lets callers release the result just like one from Copy.
    RefString* record = &ByteRecords()[length ? uint8_t(text[0]) : 0];
    RefString_AddRef(record);
    return record;
}

void RefString_Release(RefString* record)
{
    std::atomic_ref<int32_t> count(record->refCount);
    const int32_t held = count.load(std::memory_order_acquire);
    if (held != 1) {
        // While a freeing batch is set, a shared record is handed to GCDeferred_HoldString and its
        // count is not lowered here.
        if (g_GCFreeingBatch)
            GCDeferred_HoldString(record);
        else
            count.store(held - 1, std::memory_order_release);
        return;
    }
    // The text lies inside the record's block, so one free covers both; freeing the text pointer
    // would pass an address that no allocation starts at.
    if (record->text == InlineText(record)) {
        MemoryManager_Free(record);
        return;
    }
    MemoryManager_Free(record->text);
    record->text = nullptr;
    record->length = 0;
    delete record;
}

// Leaves kind and flags as they were, so the caller must overwrite the value afterwards. Objects
// have no case here: they are the collector's to free.
void RValue_FreeOwned(RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        if (v->str)
            RefString_Release(v->str);
        v->str = nullptr;
        break;
    case VALUE_ARRAY:
        if (v->arr) {
            Array_Release(v->arr);
            Array_SetOwnerIfNone(v->arr);
        }
        break;
    case VALUE_PTR:
        // A pointer is deleted only when the value is flagged as its owner; other pointers are
        // merely dropped.
        if ((v->flags & FLAG_OWNS_POINTER) && v->ptr)
            delete static_cast<CInstanceBase*>(v->ptr);
        break;
    default:
        break;
    }
}

// Writes only the payload; kind and flags are the caller's. Kinds without a case leave dst's word
// unwritten, so callers copy the raw word themselves when RValue_Owns is false.
void RValue_CopyPayload(RValue* dst, const RValue* src)
{
    switch (RValue_Kind(src)) {
    case VALUE_STRING:
        dst->str = src->str;
        if (dst->str)
            RefString_AddRef(dst->str);
        break;
    case VALUE_ARRAY:
        dst->arr = src->arr;
        if (dst->arr) {
            Array_AddRef(dst->arr);
            Array_SetOwnerIfNone(dst->arr);
            GC_WriteBarrier(GCRoot_Top(), dst->arr);
        }
        break;
    case VALUE_OBJECT:
        dst->obj = src->obj;
        if (dst->obj)
            GC_WriteBarrier(GCRoot_Top(), dst->obj);
        break;
    default:
        break;
    }
}

namespace {

// The sanitizer tree fills locals with 0xFE bytes: a value of that kind was
// never set, and whatever its other bytes hold must not be released. The
// optimised build would release them, or not, by what the stack last held.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRefuseNeverSet = true;
#else
constexpr bool kRefuseNeverSet = false;
#endif
constexpr uint32_t kNeverSetKind = 0xFEFEFE;

// Releases what a value about to be overwritten holds.
void ReleaseHeld(RValue* v)
{
    if (kRefuseNeverSet && RValue_Kind(v) == kNeverSetKind) {
        fprintf(stderr, "A value that was never set is overwritten as if it held something\n");
        abort();
    }
    if (RValue_Owns(v))
        RValue_FreeOwned(v);
}

}  // namespace

RValue* RValue_AssignOwning(RValue* dst, const RValue* src)
{
    // Taken before the release, so the kind, flags and word stored below no longer depend on src's
    // memory.
    const RValue held = *src;
    RefDynamicArrayOfRValue* guard = RValue_Kind(&held) == VALUE_ARRAY ? held.arr : nullptr;
    // Covers dst holding the same array as src: a count of 1 goes to 2 here and back to 1 in
    // ReleaseHeld, instead of reaching zero there.
    if (guard)
        Array_AddRef(guard);
    ReleaseHeld(dst);
    if (guard)
        Array_Release(guard);
    dst->kind = held.kind;
    dst->flags = held.flags;
    if (RValue_Owns(&held))
        RValue_CopyPayload(dst, &held);
    else
        dst->v64 = held.v64;
    return dst;
}

void* RValue_AssignFrom(RValue* dst, const RValue* src)
{
    return &RValue_Assign(dst, src)->v64;
}

// Reads src after releasing dst, with neither the saved copy nor the array guard of
// RValue_AssignOwning. The two must be different values, and src must not depend on what dst held.
void RValue_CopyOwning(RValue* dst, const RValue* src)
{
    ReleaseHeld(dst);
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_Owns(src))
        RValue_CopyPayload(dst, src);
    else
        dst->v64 = src->v64;
}

namespace {

// A new record of the text; null (reported) past the limit.
RefString* RecordOf(const char* text)
{
    // Null text still makes a string value, one whose record has null text. Only text over the
    // limit gives no record.
    return text ? RefString::Copy(text, strlen(text)) : new RefString(nullptr);
}

// Makes v a string of the record, or leaves it undefined for none.
void HoldRecord(RValue* v, RefString* record)
{
    if (!record) {
        v->v64 = 0;
        v->kind = VALUE_UNDEFINED;
        return;
    }
    v->str = record;
    v->kind = VALUE_STRING;
}

}  // namespace

void RValue_SetString(RValue* v, const char* text)
{
    // The old value goes before text is read, so text must not point into a string that only v
    // keeps alive.
    ReleaseHeld(v);
    RValue_SetUndefined(v);
    HoldRecord(v, RecordOf(text));
}

// For storage that holds nothing yet: whatever v contained is overwritten without a release.
void RValue_CreateString(RValue* v, const char* text)
{
    HoldRecord(v, RecordOf(text));
}

void RValue_SetStringFromRecord(RValue* v, const RefString* record)
{
    // Makes a separate record instead of sharing this one, and copies only up to the first zero
    // byte.
    RValue_SetString(v, record ? record->text : nullptr);
}

// Ownership of text passes to v, and on an overlong text it is freed rather than handed back.
void RValue_SetStringAdopt(RValue* v, char* text)
{
    ReleaseHeld(v);
    RValue_SetUndefined(v);
    HoldRecord(v, RefString::Adopt(text, text ? strlen(text) : 0));
}

void RValue_NewStruct(RValue* v)
{
    v->obj = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    v->kind = VALUE_OBJECT;
}

void RValue_NewMethodObject(RValue* v)
{
    v->obj = new CScriptRef(g_VarInstanceCount, VALUE_UNSET);
    v->kind = VALUE_OBJECT;
}

char* String_Duplicate(const char* text)
{
    return text ? NewTextCopy(text, strlen(text)) : nullptr;
}

char* String_Concat(const char* a, const char* b)
{
    // A null side counts as absent, so the result is a copy of the other, or null if both are. The
    // caller owns the block in each case.
    if (!a)
        return String_Duplicate(b);
    if (!b)
        return String_Duplicate(a);
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    if (!String_CheckSize(uint64_t(lengthA) + lengthB))
        return nullptr;
    auto* joined = static_cast<char*>(LX_ALLOC(lengthA + lengthB + 1, false));
    memcpy(joined, a, lengthA);
    // The extra byte brings b's terminator along.
    memcpy(joined + lengthA, b, lengthB + 1);
    return joined;
}

size_t String_LengthBounded(const char* text, size_t max)
{
    // Looks at no byte past the first zero or past max: "abc" gives 3 with max 10 and 2 with max
    // 2.
    const void* end = memchr(text, 0, max);
    return end ? size_t(static_cast<const char*>(end) - text) : max;
}

// Returns the position after the bytes it consumed, so calls can be chained through packed data.
// It copies with memcpy because such data need not be aligned. Unlisted types consume nothing and
// leave dst alone.
const uint8_t* RValue_FromTypedValue(RValue* dst, int type, const void* data)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (type) {
    case 0: {
        double d;
        memcpy(&d, bytes, 8);
        RValue_SetReal(dst, d);
        return bytes + 8;
    }
    case 1: {
        float f;
        memcpy(&f, bytes, 4);
        RValue_SetReal(dst, f);
        return bytes + 4;
    }
    case 2: {
        int32_t i;
        memcpy(&i, bytes, 4);
        RValue_SetReal(dst, i);
        return bytes + 4;
    }
    case 3: {
        int64_t i;
        memcpy(&i, bytes, 8);
        // Integers beyond 2^53 can lose their low bits here: 9007199254740993 becomes
        // 9007199254740992.
        RValue_SetReal(dst, double(i));
        return bytes + 8;
    }
    case 4: {
        int32_t i;
        memcpy(&i, bytes, 4);
        // A bool keeps its number in the real field, converted from the 4-byte integer.
        dst->real = i;
        dst->flags = 0;
        dst->kind = VALUE_BOOL;
        return bytes + 4;
    }
    case 5:
        // A bitwise copy that takes no reference, so dst shares whatever hold the source bytes
        // stand for. The string pointer of type 6 is treated the same way.
        memcpy(dst, bytes, sizeof(RValue));
        return bytes + sizeof(RValue);
    case 6:
        memcpy(&dst->str, bytes, sizeof(RefString*));
        dst->flags = 0;
        dst->kind = VALUE_STRING;
        return bytes + sizeof(RefString*);
    case 9:
        RValue_SetUndefined(dst);
        return bytes;
    default:
        return bytes;
    }
}

void* Code_Alloc(uint64_t size)
{
    return LX_ALLOC(size, false);
}

void* Code_Realloc(void* block, uint64_t size)
{
    return LX_REALLOC(block, size);
}

void Mem_Free(void* block)
{
    MemoryManager_Free(block);
}

// Frees the data, not the MemBlock itself, and resets it so that a later look finds an empty block
// instead of a stale pointer.
void MemBlock_Release(MemBlock* block)
{
    MemoryManager_Free(block->data);
    block->data = nullptr;
    block->size = 0;
}
