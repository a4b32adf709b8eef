/*
 * Keeps the items in one array whose first count slots are in use, with spare slots up to
 * capacity. Methods that add items make room first and raise the count only once that has worked.
 * A nested map or list is an index with mark bits in the item's kind: DsList_AddNested sets them
 * and has the list adopt the structure under its serial, and Clear releases it under the same
 * serial. The DsList functions at the end reach lists by table index.
 */
#include "Files/Support/DS/Support_DSList.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/MergeSort.h"

namespace {

constexpr int32_t kDSListGrowth = 16;

}  // namespace

CDS_List::~CDS_List()
{
    Clear();
    MemoryManager_Free(items);
}

// A failed growth leaves the count as it was, which is how DsList_AddNested sees that nothing was
// added. A capacity of 64 grows by 16, one of 800 by 100.
void CDS_List::Add(const RValue* value)
{
    // Grows by an eighth, at least by 16.
    if (count == capacity && !DsValues_Grow(this, std::max(capacity / 8, kDSListGrowth), DS_KIND_LIST))
        return;
    DS_Store(&items[count], value, &proxy, DS_KIND_LIST, this);
    ++count;
}

void CDS_List::Insert(int32_t position, const RValue* value)
{
    if (position < 0 || position > count)
        return;
    if (count == capacity && !DsValues_Grow(this, kDSListGrowth, DS_KIND_LIST))
        return;
    memmove(&items[position + 1], &items[position], uint64_t(count - position) * sizeof(RValue));
    // After the move this slot still has the bits of the item now one place up. Unset, it gives up
    // that copy, so the payload has one owner when the new value is stored.
    RValue_SetUnset(&items[position]);
    DS_Store(&items[position], value, &proxy, DS_KIND_LIST, this);
    ++count;
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= count)
        return;
    RValue_Free(&items[position]);
    memmove(&items[position], &items[position + 1], uint64_t(count - position - 1) * sizeof(RValue));
    // The last slot repeats the item that moved down, so it is zeroed without a free. Deleting
    // position 1 of 4 moves two items and zeroes slot 3.
    memset(&items[count - 1], 0, sizeof(RValue));
    --count;
}

void CDS_List::Replace(int32_t position, const RValue* value)
{
    if (position < 0 || position >= count)
        return;
    DS_Store(&items[position], value, &proxy, DS_KIND_LIST, this);
}

bool CDS_List::Set(int32_t position, const RValue* value, RValue* out)
{
    if (position < 0) {
        Error_Print("DS_LIST index is negative (%d)\n", position);
        return false;
    }
    if (position >= DS_MAX_ITEMS) {
        Error_Print("DS_LIST index %d is past the largest list size (%d)\n", position, DS_MAX_ITEMS);
        return false;
    }
    if (position >= count) {
        // Position 40 at a capacity of 32 asks for 40 + 1 + 16 = 57 slots, and the count becomes
        // 41.
        if (position + 1 >= capacity && !DsValues_Reserve(this, position + 1 + kDSListGrowth, DS_KIND_LIST))
            return false;
        count = position + 1;
    }
    // The old value is copied out before the store overwrites it.
    if (out)
        DS_CopyOut(out, &items[position]);
    DS_Store(&items[position], value, &proxy, DS_KIND_LIST, this);
    return true;
}

RValue* CDS_List::Get(int32_t position) const
{
    return position >= 0 && position < count ? &items[position] : nullptr;
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (RValue_Compare(&items[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

void CDS_List::Sort(bool ascending)
{
    if (count < 2)
        return;
    auto* scratch = static_cast<RValue*>(LX_ALLOC(uint64_t(count) * sizeof(RValue), false));
    if (!scratch) {
        Error_Print("Unable to sort a ds_list of %d items", count);
        return;
    }
    // Descending order flips the comparison's sign, so the test stays a strict one and equal items
    // give 0 either way.
    const int direction = ascending ? 1 : -1;
    MergeSort(items, scratch, count, [direction](const RValue& a, const RValue& b) {
        return RValue_Compare(&a, &b, g_DsPrecision, false) * direction < 0;
    });
    MemoryManager_Free(scratch);
}

void CDS_List::Shuffle()
{
    // Eight swaps an item, counted in 64 bits so that a large count cannot overflow. An empty list
    // makes no swap and draws no random number.
    const int64_t swaps = int64_t(count) * 8;
    for (int64_t i = 0; i < swaps; ++i) {
        const uint32_t a = Random_Int(count);
        const uint32_t b = Random_Int(count);
        const RValue held = items[a];
        items[a] = items[b];
        items[b] = held;
    }
}

void CDS_List::Clear()
{
    DsMutexGuard guard;
    DsNestedScope nested(this);
    for (int32_t i = 0; i < count; ++i) {
        // The release comes while the mark is still on the item. The marks are then stripped, so
        // that the free sees a plain kind.
        DsNested_Release(&items[i], serial);
        items[i].kind &= ~DS_MARKS;
        RValue_Free(&items[i]);
        RValue_SetUndefined(&items[i]);
    }
    count = 0;
    DSProxy_Detach(&proxy);
}

void CDS_List::Copy(const CDS_List* source)
{
    if (!source) {
        Clear();
        return;
    }
    if (source == this)
        return;
    // The copy below covers the source's capacity, so slots past it are freed here: with
    // capacities of 16 and 64, slots 16 to 63.
    for (int32_t i = source->capacity; i < capacity; ++i)
        RValue_Free(&items[i]);
    if (!DsValues_CopyFrom(this, source, source->capacity, DS_KIND_LIST, this))
        return;
    count = source->count;
}

void CDS_List::MarkValues() const
{
    DsValues_Mark(this, 0, count);
}

CDS_List* DsList_Get(int32_t index)
{
    CDS_List* list = DS_List(index);
    if (!list)
        DS_ReportMissing();
    return list;
}

int32_t DsList_Create()
{
    // One guard spans finding the free index and filling its slot, so no other holder of the mutex
    // can take it in between.
    DsMutexGuard guard;
    auto* list = new CDS_List();
    const int32_t index = DsList_NewIndex();
    if (index < 0) {
        delete list;
        return -1;
    }
    g_DsTables[DS_KIND_LIST].slots[index] = list;
    return index;
}

void DsList_AddInt64(int32_t list, int64_t value)
{
    CDS_List* target = DsList_Get(list);
    if (!target)
        return;
    RValue number;
    number.v64 = value;
    number.flags = 0;
    number.kind = VALUE_INT64;
    target->Add(&number);
}

void DsList_AddMap(int32_t list, int32_t map)
{
    DsMutexGuard guard;
    CDS_List* target = DsList_Get(list);
    if (!target)
        return;
    DsList_AddNested(target, map, DS_MARK_MAP);
}

void DsList_AddNested(CDS_List* list, int32_t index, uint32_t mark)
{
    RValue marked;
    RValue_SetReal(&marked, double(index));
    const int32_t before = list->count;
    list->Add(&marked);
    if (list->count == before)
        return;
    // The mark goes on the stored item, and the adoption follows it, as it reads the item.
    list->items[before].kind |= mark;
    DsNested_Adopt(&list->items[before], list->serial);
}

void DsList_Clear(int32_t list)
{
    // Held across the lookup and the clear, so the list cannot be destroyed between them under the
    // mutex. Clear locks it again on the same thread.
    DsMutexGuard guard;
    if (CDS_List* target = DsList_Get(list))
        target->Clear();
}
