#include "Files/Code/Value/Array_Access.h"

#include "Files/Code/Result.h"

namespace {

// Element j of the inner array: read, written, or both.
void AccessInnerElement(RValue& result, RValue* inner, VXObjectBase* self, int32_t j, const RValue* value,
                        ArrayAccess2D access)
{
    switch (access) {
    case ArrayAccess2D::Get:
        Array_GetElement(&result, inner, self, j, false, false);
        break;
    case ArrayAccess2D::Set:
        Array_SetElement(inner, value, self, j);
        break;
    case ArrayAccess2D::SetPre:
        Array_SetElement(inner, value, self, j);
        if (!g_ArrayIndexError.failed)
            RValue_Copy(&result, value);
        break;
    case ArrayAccess2D::SetPost:
        Array_GetElement(&result, inner, self, j, false, false);
        Array_SetElement(inner, value, self, j);
        break;
    }
}

}  // namespace

bool Array_Access2D(RValue& result, RValue* container, VXObjectBase* self, int32_t i, int32_t j, const RValue* value,
                    ArrayAccess2D access)
{
    ArrayOwnerScope owner(container->arr);
    const bool write = access != ArrayAccess2D::Get;
    ScopedRValue outer;
    Array_ClearIndexError();
    Array_GetElement(&outer.value, container, self, i, write, write);
    // A write leaves the cell of element i, made just now; a read leaves a
    // copy of the element, which may be any pointer value the game keeps.
    RValue* inner = &outer.value;
    if (outer.value.kind == VALUE_PTR)
        inner = write ? static_cast<RValue*>(outer.value.ptr) : PointerValue_Cell(&outer.value);
    if (!Array_HasStorage(inner))
        return false;
    Array_ClearIndexError();
    AccessInnerElement(result, inner, self, j, value, access);
    return true;
}
