// The references of the array builtins: the pointer value array_get hands
// out for writing, and the pointer to a variable's cell that compiled code
// passes for an array argument. Neither reaches memory that is no longer its
// target.
//
// An element reference names its array and index, not the cell's address:
// the game may keep it while the array is resized or freed. Its pointer word
// is an odd number, which no value's address is, mapped to the array and the
// index while the array lives; the element is found in the array as it then
// stands. A reference whose array died, or whose index the array no longer
// reaches, names nothing.
//
// A pointer to a cell lives for one builtin call. The builtin pins it while
// it converts its other arguments, and follows it after them: a conversion
// that frees or moves the cell (removes the member, resizes or frees the
// array) breaks the pin, and the reference then names nothing.
#pragma once

#include <cstdint>

#include "Files/Code/Value/Array.h"

// Set on an array while element references name it.
constexpr uint32_t ARRAY_FLAG_REFERENCED = 0x2;

inline bool ElementReference_Is(const RValue* v)
{
    return v->kind == VALUE_PTR && (reinterpret_cast<uintptr_t>(v->ptr) & 1) != 0;
}

// Makes result a reference to element index of array; one element has one
// reference word for as long as its array lives.
void ElementReference_Set(RValue* result, RefDynamicArrayOfRValue* array, int32_t index);
// The element's cell in its array as it now stands; null when the reference
// names nothing.
RValue* ElementReference_Cell(const RValue* reference);
// The array is dying: its references name nothing from now on.
void ElementReference_ForgetArray(RefDynamicArrayOfRValue* array);
// Makes result, a pointer into an array's block as RValue_GetIndexed leaves
// it for writing, an element reference; any other value stays as it is.
void ElementReference_FromPointer(RValue* result, RefDynamicArrayOfRValue* array);

// Pins on cells; the count is what the releasers test inline.
extern int32_t g_ReferencePinCount;
void ReferencePin_BreakWithin(const void* first, uint64_t bytes);

// Cells that are freed or about to move: pins on them break.
inline void Reference_CellsReleased(const RValue* first, int64_t count)
{
    if (g_ReferencePinCount > 0 && first && count > 0)
        ReferencePin_BreakWithin(first, uint64_t(count) * sizeof(RValue));
}

// A pointer value (the whole kind word) followed once to the value it names,
// at once: an element reference that names nothing gives v itself.
RValue* Array_FollowReference(RValue* v);

struct ReferencePin {
    const void* cell;
    bool broken;
};

// A builtin's by-reference argument (null when the call passed none): made
// before the builtin converts any other argument, followed after them.
class ReferenceArg {
public:
    explicit ReferenceArg(RValue* arg);
    ~ReferenceArg();
    ReferenceArg(const ReferenceArg&) = delete;
    ReferenceArg& operator=(const ReferenceArg&) = delete;

    // The value the argument names now, as Array_FollowReference follows it;
    // a cell pointer whose pin broke gives the argument itself, which no
    // builtin takes for an array, and no argument null.
    RValue* Follow() const;

private:
    RValue* m_arg;
    ReferencePin m_pin{nullptr, false};
};
