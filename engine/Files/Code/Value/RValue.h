// The universal script value: 16 bytes of payload, flags and kind. Values are
// plain data copied by bytes inside the runtime; the owning kinds (string,
// array, struct/method) are managed by the explicit operations below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class VXObjectBase;
class RefDynamicArrayOfRValue;
class IBuffer;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t KIND_MASK = 0xFFFFFF;
// Kinds whose bit is set here own a reference: string, array, struct/method.
constexpr uint32_t KIND_OWNING_MASK = 0x46;

// Member attribute bits of the JS-style object model, and pointer ownership.
constexpr uint32_t FLAG_ENUMERABLE = 0x1;
constexpr uint32_t FLAG_CONFIGURABLE = 0x2;
constexpr uint32_t FLAG_WRITABLE = 0x4;
constexpr uint32_t FLAG_OWNS_POINTER = 0x8;
// A pointer value the engine made as a reference and follows
// (PointerValue.h); nothing a game makes or reads from bytes carries it.
constexpr uint32_t FLAG_REFERENCE = 0x10;
// What a member keeps of its own through a store: its attributes. The other
// bits travel with the value.
constexpr uint32_t FLAG_MEMBER_ATTRIBUTES = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;

// The array index that means "the whole value, not an element".
constexpr int32_t ARRAY_INDEX_NO_INDEX = INT32_MIN;

// The reference-counted string record. Its text changes only where an
// append finds the record held by one value alone (RefString_AppendInPlace).
struct RefString {
    char* text;
    int32_t refCount;
    int32_t length;
    // What walks of the text found (String_Walk.h): the kind of text, and a
    // character position a walk reached with its byte offset. All 0 in a new
    // record.
    uint64_t walkChar : 31;
    uint64_t walkByte : 31;
    uint64_t walkKind : 2;

    // No record holds a text longer than STRING_MAX_BYTES (String_Text.h):
    // past it the makers below report and give null, and the constructor
    // an empty record.
    explicit RefString(const char* source);
    // Makes a record that takes over an allocated text; past the limit the
    // text is freed.
    static RefString* Adopt(char* text, uint64_t length);
    // Makes a record with the text's room in its own block: length
    // characters and the terminator, for the caller to write.
    static RefString* Make(uint64_t length);
    // A copy of length characters of text in one block.
    static RefString* Copy(const char* text, size_t length);
    // A new reference to a record of length bytes of text: texts of at most
    // one byte share a record that lives for the whole run, others are copied.
    static RefString* Bytes(const char* text, size_t length);
};
static_assert(sizeof(RefString) == 24);

// Values sit at 4-byte boundaries on the interpreter's packed value stack
// (after a 32-bit integer), so the type asks for no more than that.
#pragma pack(push, 4)
struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* str;
        RefDynamicArrayOfRValue* arr;
        VXObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;
};
#pragma pack(pop)
static_assert(sizeof(RValue) == 16 && alignof(RValue) == 4);

inline uint32_t RValue_Kind(const RValue* v)
{
    return v->kind & KIND_MASK;
}
inline bool RValue_KindOwns(uint32_t kind)
{
    return (KIND_OWNING_MASK >> (kind & 31)) & 1;
}
inline bool RValue_Owns(const RValue* v)
{
    return RValue_KindOwns(v->kind);
}

// The setters write the whole value in one store: a value read back whole
// soon after, as the interpreter's stack and locals are, need not wait for
// several stores to land.
inline void RValue_SetReal(RValue* v, double d)
{
    using Bytes16 = uint64_t __attribute__((vector_size(16)));
    uint64_t bits;
    memcpy(&bits, &d, sizeof(bits));
    const Bytes16 whole = {bits, uint64_t(VALUE_REAL) << 32};
    memcpy(v, &whole, sizeof(whole));
}
inline void RValue_SetUndefined(RValue* v)
{
    using Bytes16 = uint64_t __attribute__((vector_size(16)));
    const Bytes16 whole = {0, uint64_t(VALUE_UNDEFINED) << 32};
    memcpy(v, &whole, sizeof(whole));
}
inline void RValue_SetUnset(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// Gives a cell the member attributes; the value in it keeps its other flags.
inline void RValue_SetMemberFlags(RValue* cell, uint32_t attributes)
{
    cell->flags = (cell->flags & ~FLAG_MEMBER_ATTRIBUTES) | (attributes & FLAG_MEMBER_ATTRIBUTES);
}

// Text of a string value; null for a non-string or an empty record.
inline const char* RValue_Text(const RValue* v)
{
    return RValue_Kind(v) == VALUE_STRING && v->str ? v->str->text : nullptr;
}

// An owning kind, or a pointer that owns its object: what RValue_Free releases.
inline bool RValue_HoldsOwned(const RValue* v)
{
    return RValue_Owns(v) || ((v->kind & KIND_MASK) == VALUE_PTR && (v->flags & FLAG_OWNS_POINTER));
}

// Releases what a value holds; kind and flags stay.
void RValue_FreeOwned(RValue* v);
inline void RValue_Free(RValue* v)
{
    if (RValue_HoldsOwned(v))
        RValue_FreeOwned(v);
}

void RValue_CopyPayload(RValue* dst, const RValue* src);
// The assignment and the copy where either side owns a reference; values
// that own nothing are copied inline by RValue_Assign and RValue_Copy.
RValue* RValue_AssignOwning(RValue* dst, const RValue* src);
void RValue_CopyOwning(RValue* dst, const RValue* src);
inline RValue* RValue_Assign(RValue* dst, const RValue* src)
{
    if (dst == src)
        return dst;
    if (RValue_Owns(dst) || RValue_Owns(src))
        return RValue_AssignOwning(dst, src);
    *dst = *src;
    return dst;
}
void* RValue_AssignFrom(RValue* dst, const RValue* src);
inline void RValue_Copy(RValue* dst, const RValue* src)
{
    if (RValue_Owns(dst) || RValue_Owns(src)) {
        RValue_CopyOwning(dst, src);
        return;
    }
    *dst = *src;
}

// The string makers leave the value undefined for a text past the limit, after the report.
void RValue_SetString(RValue* v, const char* text);
void RValue_CreateString(RValue* v, const char* text);
void RValue_SetStringFromRecord(RValue* v, const RefString* record);
// Takes over an allocated text as the value's new string record.
void RValue_SetStringAdopt(RValue* v, char* text);

void RValue_NewStruct(RValue* v);
void RValue_NewMethodObject(RValue* v);

// A compiled script body: (self, other, result, argument count, arguments).
using CompiledScriptFunction = RValue& (*)(VXObjectBase* self, VXObjectBase* other, RValue& result, int argc,
                                           RValue** args);
void RValue_NewMethod(RValue* v, CompiledScriptFunction function, VXObjectBase* boundSelf);

// A count changes on the main thread alone, by a plain load and store. The
// collector's freeing thread only reads it: a record it holds alone it frees,
// one the main thread still holds it leaves to the main thread. Atomic loads
// and stores keep that read defined without a locked instruction.
void RefString_Release(RefString* record);
inline void RefString_AddRef(RefString* record)
{
    std::atomic_ref<int32_t> count(record->refCount);
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

char* String_Duplicate(const char* text);
// Null (reported) when the joined text would pass the limit.
char* String_Concat(const char* a, const char* b);
size_t String_LengthBounded(const char* text, size_t max);
extern const char* const g_EmptyText;

// Compound operators of compiled code; each works in place on its left side.
RValue* RValue_AddAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_SubAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_MulAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_DivAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_AddIntAssign(RValue* lhs, int64_t n);
RValue* RValue_SubInt(RValue* dst, const RValue* src, int64_t n);
RValue* RValue_MulInt(RValue* dst, const RValue* src, int64_t n);
RValue* RValue_DivReal(RValue* dst, const RValue* src, double d);
RValue* RValue_RepeatString(RValue* lhs, const RValue* rhs);
void RValue_OperatorTypeError(const char* op, const RValue* lhs, const RValue* rhs);

const uint8_t* RValue_FromTypedValue(RValue* dst, int type, const void* data);

void* Code_Alloc(uint64_t size);
void* Code_Realloc(void* block, uint64_t size);
void Mem_Free(void* block);

// A {data, size} byte block of the runtime's growable text buffers.
struct MemBlock {
    void* data;
    int64_t size;
};
void MemBlock_Release(MemBlock* block);

// The object whose code is running: arrays take it as their owner.
extern VXObjectBase* g_pCurrentSelf;
