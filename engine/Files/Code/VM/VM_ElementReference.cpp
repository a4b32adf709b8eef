/*
 * Swaps an owning value in place for a reference to its copy in a new array.
 */
#include "Files/Code/VM/VM_ElementReference.h"

#include "Files/Code/GC/GC.h"

void VMElement_Hold(RValue* value)
{
    if (VMElement_NamesArray(value) || !RValue_HoldsOwned(value))
        return;
    RefDynamicArrayOfRValue* holder = Array_Create();
    GCRootScope root(holder);
    if (!Array_Resize(holder, 1)) {
        // Without a cell the value is given up as undefined, so what remains still owns nothing.
        RValue_Free(value);
        RValue_SetUndefined(value);
        return;
    }
    RValue_Copy(&holder->items[0], value);
    RValue_Free(value);
    value->ptr = holder;
    value->flags = 0;
    value->kind = VM_KIND_HELD;
}
