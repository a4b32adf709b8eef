#include "Files/Code/Value/PointerValue.h"

#include <vector>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_Reference.h"
#include "Files/Code/Value/VXObjectBase.h"

namespace {

// The live cell references, the innermost last. Main thread only.
std::vector<ReferencePin*> g_Pins;

// A cell reference's word is its cell's address with the reference tag:
// even, unlike an element reference's.
static_assert(alignof(RValue) % 2 == 0);

}  // namespace

int32_t g_ReferencePinCount = 0;

RValue* PointerValue_CellOf(const RValue* v)
{
    if (ElementReference_Is(v))
        return ElementReference_Cell(v);
    const uintptr_t cell = uintptr_t(uint64_t(v->v64) & ~POINTER_REFERENCE_TAG);
    // The innermost reference to the word decides: a cell freed under an
    // outer call may be another variable's by the time an inner call
    // passes it, and the outer call's broken pin still refuses it after.
    for (auto pin = g_Pins.rbegin(); pin != g_Pins.rend(); ++pin) {
        if (reinterpret_cast<uintptr_t>((*pin)->cell) == cell)
            return (*pin)->broken ? nullptr : reinterpret_cast<RValue*>(cell);
    }
    return nullptr;
}

void ReferencePin_BreakWithin(const void* first, uint64_t bytes)
{
    const auto start = reinterpret_cast<uintptr_t>(first);
    for (ReferencePin* pin : g_Pins) {
        if (reinterpret_cast<uintptr_t>(pin->cell) - start < bytes)
            pin->broken = true;
    }
}

void ReferencePin_BreakInObject(const VXObjectBase* object)
{
    Reference_CellsReleased(object->slots, object->slotCount);
    if (object->members) {
        for (const auto& entry : *object->members)
            Reference_CellsReleased(entry.value, 1);
    }
    if (object->objectKind == OBJECT_KIND_ARRAY) {
        const auto* array = static_cast<const RefDynamicArrayOfRValue*>(object);
        Reference_CellsReleased(array->items, array->capacity);
    }
}

CellReference::CellReference(RValue* cell) : m_pin{cell, false}
{
    m_value.v64 = int64_t(reinterpret_cast<uintptr_t>(cell) | POINTER_REFERENCE_TAG);
    m_value.flags = FLAG_REFERENCE;
    m_value.kind = VALUE_PTR;
    g_Pins.push_back(&m_pin);
    g_ReferencePinCount = int32_t(g_Pins.size());
}

CellReference::~CellReference()
{
    std::erase(g_Pins, &m_pin);
    g_ReferencePinCount = int32_t(g_Pins.size());
}
