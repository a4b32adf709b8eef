/*
 * Runs the `with` loops of compiled code over a null-terminated list that is walked backwards.
 * Begin saves self and other, then turns the target into a list: special numbers and object values
 * give a single visit, while the remaining numbers go to the runtime service. Next steps the
 * cursor down until it meets the null sentinel, and End frees the list and restores the saved
 * pair.
 */
#include "Files/Code/VM/WithIterator.h"

#include "Files/Code/RuntimeServices.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// A list holding only the sentinel: one visit, to the instance already in self.
void SingleVisit(WithIterator* it)
{
    // The block must come back cleared, because its one cell is the null that ends the walk.
    it->list = static_cast<VXObjectBase**>(LX_ALLOC(sizeof(VXObjectBase*), true));
    it->cursor = it->list + 1;
}

int32_t BeginNumber(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t n)
{
    // Self already holds the right instance here, so only other changes.
    if (n == -1 || n == -6) {
        SingleVisit(it);
        *other = it->savedSelf;
        return 1;
    }
    if (n == -2) {
        SingleVisit(it);
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    }
    if (n == -4 || n == -5 || n == -7)
        return -1;
    if (n < 0 && n != -3)
        return 0;
    return g_RuntimeServices.beginWith(it, self, other, n);
}

}  // namespace

int32_t WithIterator_Begin(WithIterator* it, VXObjectBase** self, VXObjectBase** other, const RValue* target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    // Cleared before the switch, so Next returns false after a Begin that selects nothing.
    it->list = nullptr;
    it->cursor = nullptr;
    switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return BeginNumber(it, self, other, RValue_GetInt32(target));
    case VALUE_OBJECT:
        // A struct value without its object names nothing, as a pointer.
        if (!target->obj)
            break;
        SingleVisit(it);
        *self = target->obj;
        *other = it->savedSelf;
        return 1;
    case VALUE_UNDEFINED:
        return -1;
    default:
        break;
    }
    Error_Print("invalid with reference");
    return 0;
}

bool WithIterator_Next(WithIterator* it, VXObjectBase** self)
{
    if (!it->list)
        return false;
    // Once this reaches the sentinel, Next must not be called again, or the cursor leaves the
    // block.
    --it->cursor;
    if (!*it->cursor)
        return false;
    *self = *it->cursor;
    return true;
}

void WithIterator_End(WithIterator* it, VXObjectBase** self, VXObjectBase** other)
{
    MemoryManager_Free(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
