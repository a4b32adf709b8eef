// What a pointer value may be followed as. Pointer values reach game code
// from ptr(), buffer addresses, textures, handles, loads and array_get for
// writing, and what one holds is a word to print and compare. The engine
// follows only two of them, each to a cell it made and still holds:
// - an element reference (Array_Reference.h): an odd word, through its
//   table, to the element its array holds now;
// - a variable's cell that compiled code passes a builtin by reference
//   (CellReference), its address, while the reference lives and its cell
//   has been neither freed nor moved.
// Both carry FLAG_REFERENCE, which travels with the value through every copy
// and store, and which nothing else has: not a ptr() of a number or a text,
// whatever its bits, nor a word read from bytes (a ds text, a game state, a
// buffer), which may equal a reference of this run and keeps its word. Any
// pointer value without the flag names nothing: a ptr() of an address, a
// buffer address kept past its buffer, a texture. Their words carry the
// reference tag, which no address has, so a reference prints apart from
// every address. No pointer value names an object or code: member access, a
// call's self and with find nothing in one, and a getter or setter never
// calls one.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// The reference tag: bit 62 set and bit 63 clear, above every address of
// the process.
constexpr uint64_t POINTER_REFERENCE_TAG = uint64_t(1) << 62;

inline bool PointerValue_IsReference(const RValue* v)
{
    return v->kind == VALUE_PTR && (v->flags & FLAG_REFERENCE) != 0;
}

RValue* PointerValue_CellOf(const RValue* v);

// The cell a pointer value (the whole kind word) names now; null for any
// other value and for a pointer value that names nothing.
inline RValue* PointerValue_Cell(const RValue* v)
{
    return PointerValue_IsReference(v) ? PointerValue_CellOf(v) : nullptr;
}

// Makes out the pointer value of a word read from bytes, with the kind word
// read (its marks kept): the word as it was, a reference of nothing.
inline void PointerValue_SetFromBytes(RValue* out, uint64_t word, uint32_t kind)
{
    out->v64 = int64_t(word);
    out->flags = 0;
    out->kind = kind;
}

struct ReferencePin {
    const void* cell;
    bool broken;
};

// Pins on cells; the count is what the releasers test inline.
extern int32_t g_ReferencePinCount;
void ReferencePin_BreakWithin(const void* first, uint64_t bytes);

// Cells that are freed or about to move: pins on them break.
inline void Reference_CellsReleased(const RValue* first, int64_t count)
{
    if (g_ReferencePinCount > 0 && first && count > 0)
        ReferencePin_BreakWithin(first, uint64_t(count) * sizeof(RValue));
}

void ReferencePin_BreakInObject(const VXObjectBase* object);

// An object the collector found dead and hands to its freeing thread: pins
// are the main thread's, so those on the object's cells break now.
inline void Reference_ObjectReleased(const VXObjectBase* object)
{
    if (g_ReferencePinCount > 0)
        ReferencePin_BreakInObject(object);
}

// A variable's cell that compiled code passes a builtin by reference, made
// before the call's other arguments are converted: the builtin follows
// Value() after them, to the cell while it stays where it was. A
// conversion that frees or moves the cell (removes the member, resizes or
// frees the array, drops the last reference to the struct and collects)
// breaks the pin, and the value then names nothing.
class CellReference {
public:
    explicit CellReference(RValue* cell);
    ~CellReference();
    CellReference(const CellReference&) = delete;
    CellReference& operator=(const CellReference&) = delete;

    const RValue& Value() const { return m_value; }

private:
    ReferencePin m_pin;
    RValue m_value;
};
