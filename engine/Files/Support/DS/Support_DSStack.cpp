/*
 * Values sit in the array inherited from DsValues, and count both marks the live part and names
 * the slot the next push fills.
 */
#include "Files/Support/DS/Support_DSStack.h"

#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"

namespace {

constexpr int32_t kDSStackGrowth = 16;

}  // namespace

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    if (count == capacity && !DsValues_Grow(this, kDSStackGrowth, DS_KIND_STACK))
        return;
    DS_Store(&items[count], value, &proxy, DS_KIND_STACK, this);
    ++count;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (count <= 0)
        return false;
    --count;
    RValue_Free(out);
    *out = items[count];
    // The struct copy has handed the value to out, so the slot is blanked rather than freed.
    RValue_SetUndefined(&items[count]);
    return true;
}

void CDS_Stack::Clear()
{
    DsValues_Free(this, count);
    count = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    // Clearing first would empty the source when a stack is copied onto itself.
    if (source == this)
        return;
    Clear();
    if (!DsValues_CopyFrom(this, source, source->count, DS_KIND_STACK, this))
        return;
    count = source->count;
}

void CDS_Stack::MarkValues() const
{
    DsValues_Mark(this, 0, count);
}
