// The index of the table's addresses, by page: the objects that start in a
// page of 4 KiB are the bits of one cache line, a bit for each 8 bytes, as
// objects start on 8 at least. Objects made one after another share pages,
// so that making and freeing them touch the line just touched; an index of
// sparse objects costs at most a line and a word for each page that holds
// one. Pages are found by open addressing with linear probing over their
// numbers alone, at most half full, an empty slot's page being 0. The index
// grows in steps: a table twice the size takes the new pages, and every
// change moves a few slots of the old one into it, so that no one change
// moves them all. A look-up only compares the address with those the index
// holds: it is never followed. A table lies in segments of 2^16 slots, each
// below the size at which a block takes huge pages: the pages of a grown
// table are first written at random, and one fault a huge page would stall
// one change for all of them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/MemoryManager.h"

bool g_GCAddressIndexOn = false;

namespace {

static_assert(alignof(VXObjectBase) >= 8);

constexpr int kPageShift = 12;
constexpr uint64_t kSmallest = 256;
// A page of the old table gone since its move began: look-ups pass over it.
constexpr uint64_t kGone = ~uint64_t(0);
// Old slots moved by each change: the old table is empty before the new one
// is half full, as each change adds at most one page.
constexpr uint64_t kMovedEachChange = 4;

constexpr int kSegmentShift = 16;
constexpr uint64_t kSegmentMask = (uint64_t(1) << kSegmentShift) - 1;

struct alignas(64) PageBits {
    uint64_t words[8];
};

struct Segment {
    uint64_t* pages;
    PageBits* bits;
};

struct Table {
    Segment* segments = nullptr;
    uint64_t segmentCount = 0;
    uint64_t mask = 0;
    int shift = 64;
    uint64_t count = 0;

    uint64_t Capacity() const { return segments ? mask + 1 : 0; }
    uint64_t& PageAt(uint64_t slot) const { return segments[slot >> kSegmentShift].pages[slot & kSegmentMask]; }
    PageBits& BitsAt(uint64_t slot) const { return segments[slot >> kSegmentShift].bits[slot & kSegmentMask]; }
};

// The table in use and, while it grows, the one it grew from, moved from its slot `g_Moved` on.
Table g_Table;
Table g_Old;
uint64_t g_Moved = 0;
// The slot of the table in use last found: the page there is the page the
// next change most likely touches. Right while it still holds that page.
uint64_t g_LastSlot = 0;

uint64_t AddressOf(const VXObjectBase* object)
{
    return uint64_t(reinterpret_cast<uintptr_t>(object));
}

uint64_t& WordOf(PageBits& bits, uint64_t address)
{
    return bits.words[(address >> 9) & 7];
}

uint64_t BitOf(uint64_t address)
{
    return uint64_t(1) << ((address >> 3) & 63);
}

// Every bit of the page number reaches the top bits that choose the slot.
uint64_t SlotOf(const Table& table, uint64_t page)
{
    page ^= page >> 33;
    page *= 0xFF51AFD7ED558CCDull;
    page ^= page >> 33;
    page *= 0xC4CEB9FE1A85EC53ull;
    page ^= page >> 33;
    return page >> table.shift;
}

// The slot holding the page, or the empty one where its probe ends.
uint64_t Probe(const Table& table, uint64_t page)
{
    uint64_t i = SlotOf(table, page);
    for (uint64_t held; (held = table.PageAt(i)) != 0 && held != page;)
        i = (i + 1) & table.mask;
    return i;
}

// The page's slot in the table, or -1. Page 0, whose number marks an
// empty slot, holds no object.
int64_t Find(const Table& table, uint64_t page)
{
    if (!table.segments || page == 0)
        return -1;
    const uint64_t i = Probe(table, page);
    return table.PageAt(i) == page ? int64_t(i) : -1;
}

uint64_t Place(Table* table, uint64_t page, const PageBits& bits)
{
    const uint64_t i = Probe(*table, page);
    table->PageAt(i) = page;
    table->BitsAt(i) = bits;
    ++table->count;
    return i;
}

// Backward-shift removal: each page after the hole whose probe passes over
// it moves into it, so that no look-up stops short.
void Erase(Table* table, uint64_t hole)
{
    --table->count;
    for (uint64_t i = (hole + 1) & table->mask; table->PageAt(i) != 0; i = (i + 1) & table->mask) {
        const uint64_t home = SlotOf(*table, table->PageAt(i));
        // Stays when its home lies cyclically in (hole, i].
        if (((i - home) & table->mask) < ((i - hole) & table->mask))
            continue;
        table->PageAt(hole) = table->PageAt(i);
        table->BitsAt(hole) = table->BitsAt(i);
        hole = i;
    }
    table->PageAt(hole) = 0;
}

void Free(Table* table)
{
    for (uint64_t s = 0; table->segments && s < table->segmentCount; ++s) {
        MemoryManager_Free(table->segments[s].pages);
        MemoryManager_Free(table->segments[s].bits);
    }
    MemoryManager_Free(table->segments);
    *table = Table{};
}

// The bits of a slot are written whole when a page takes it: only the page numbers start zeroed.
bool Make(Table* table, uint64_t slots)
{
    const uint64_t each = std::min(slots, kSegmentMask + 1);
    table->segmentCount = slots / each;
    table->segments = static_cast<Segment*>(LX_ALLOC(table->segmentCount * sizeof(Segment), true));
    if (!table->segments)
        return false;
    for (uint64_t s = 0; s < table->segmentCount; ++s) {
        Segment& segment = table->segments[s];
        segment.pages = static_cast<uint64_t*>(LX_ALLOC(each * sizeof(uint64_t), true));
        segment.bits = static_cast<PageBits*>(LX_ALLOC_ALIGNED(each * sizeof(PageBits), alignof(PageBits), false));
        if (!segment.pages || !segment.bits) {
            Free(table);
            return false;
        }
    }
    table->mask = slots - 1;
    table->shift = 64 - std::countr_zero(slots);
    table->count = 0;
    return true;
}

// Moves old slots up to the one before `end` (or all that are left). A
// slot moved is gone from the old table: once its page has left the grown
// one, the look-ups that pass on to the old table must not find it there.
void MoveOld(uint64_t end)
{
    if (!g_Old.segments)
        return;
    end = std::min(end, g_Old.Capacity());
    for (; g_Moved < end; ++g_Moved) {
        uint64_t& page = g_Old.PageAt(g_Moved);
        if (page == 0 || page == kGone)
            continue;
        Place(&g_Table, page, g_Old.BitsAt(g_Moved));
        page = kGone;
        --g_Old.count;
    }
    if (g_Moved == g_Old.Capacity())
        Free(&g_Old);
}

// A table twice the size takes over; false, the index dropped, without the memory for it.
bool Grow()
{
    // The old table is empty long before this; were it not, it goes first.
    MoveOld(UINT64_MAX);
    Table grown;
    if (!Make(&grown, std::max(kSmallest, 2 * g_Table.Capacity()))) {
        GC_ForgetAddresses();
        return false;
    }
    g_Old = g_Table;
    g_Table = grown;
    g_Moved = 0;
    return true;
}

// The page's slot in the table in use, or -1.
int64_t FindInUse(uint64_t page)
{
    if (g_LastSlot < g_Table.Capacity() && g_Table.PageAt(g_LastSlot) == page && page != 0)
        return int64_t(g_LastSlot);
    const int64_t found = Find(g_Table, page);
    if (found >= 0)
        g_LastSlot = uint64_t(found);
    return found;
}

// The page's bits, taken into the table in use when the old one held them.
PageBits* FindForChange(uint64_t page)
{
    const int64_t found = FindInUse(page);
    if (found >= 0)
        return &g_Table.BitsAt(uint64_t(found));
    const int64_t old = Find(g_Old, page);
    if (old < 0)
        return nullptr;
    // Left in place, so that the move of the old table's slots in order passes none.
    g_Old.PageAt(uint64_t(old)) = kGone;
    --g_Old.count;
    g_LastSlot = Place(&g_Table, page, g_Old.BitsAt(uint64_t(old)));
    return &g_Table.BitsAt(g_LastSlot);
}

bool Add(uint64_t address)
{
    const uint64_t page = address >> kPageShift;
    if (PageBits* bits = FindForChange(page)) {
        WordOf(*bits, address) |= BitOf(address);
        return true;
    }
    if (2 * (g_Table.count + 1) > g_Table.Capacity() && !Grow())
        return false;
    PageBits bits{};
    WordOf(bits, address) = BitOf(address);
    g_LastSlot = Place(&g_Table, page, bits);
    return true;
}

bool Empty(const PageBits& bits)
{
    return std::all_of(std::begin(bits.words), std::end(bits.words), [](uint64_t word) { return word == 0; });
}

void Remove(uint64_t address)
{
    const uint64_t page = address >> kPageShift;
    Table* table = &g_Table;
    int64_t slot = FindInUse(page);
    if (slot < 0) {
        table = &g_Old;
        slot = Find(g_Old, page);
    }
    if (slot < 0)
        return;
    PageBits& bits = table->BitsAt(uint64_t(slot));
    uint64_t& word = WordOf(bits, address);
    word &= ~BitOf(address);
    if (word != 0 || !Empty(bits))
        return;
    if (table == &g_Table) {
        Erase(table, uint64_t(slot));
        return;
    }
    g_Old.PageAt(uint64_t(slot)) = kGone;
    --g_Old.count;
}

// The live objects of the table, in one walk; false without the memory for them.
bool IndexTable()
{
    const GCObjectTable& table = g_GC.table;
    if (!Make(&g_Table, kSmallest))
        return false;
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (table.objects[i] && !Add(AddressOf(table.objects[i])))
            return false;
        // Nothing waits on this walk: what grows moves at once.
        MoveOld(UINT64_MAX);
    }
    return true;
}

// Without the index: the one walk of the table it saves.
VXObjectBase* WalkFor(uint64_t address)
{
    const GCObjectTable& table = g_GC.table;
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (AddressOf(table.objects[i]) == address)
            return table.objects[i];
    }
    return nullptr;
}

}  // namespace

void GCAddresses_Add(const VXObjectBase* object)
{
    if (g_Old.segments)
        MoveOld(g_Moved + kMovedEachChange);
    Add(AddressOf(object));
}

void GCAddresses_Remove(const VXObjectBase* object)
{
    if (g_Old.segments)
        MoveOld(g_Moved + kMovedEachChange);
    Remove(AddressOf(object));
}

bool GC_IndexAddresses()
{
    if (g_GCAddressIndexOn)
        return true;
    if (!g_GC.table.objects)
        return false;
    if (!IndexTable()) {
        GC_ForgetAddresses();
        return false;
    }
    g_GCAddressIndexOn = true;
    return true;
}

VXObjectBase* GC_FindLiveObject(uint64_t address)
{
    if (address == 0 || !g_GC.table.objects)
        return nullptr;
    VXObjectBase* found = nullptr;
    if (!GC_IndexAddresses()) {
        found = WalkFor(address);
    } else if (address % 8 == 0) {
        const uint64_t page = address >> kPageShift;
        const Table* table = &g_Table;
        int64_t slot = FindInUse(page);
        if (slot < 0) {
            table = &g_Old;
            slot = Find(g_Old, page);
        }
        if (slot >= 0 && (WordOf(table->BitsAt(uint64_t(slot)), address) & BitOf(address)))
            found = reinterpret_cast<VXObjectBase*>(uintptr_t(address));
    }
    return found && !GC_IsCondemned(found) ? found : nullptr;
}

void GC_ForgetAddresses()
{
    Free(&g_Table);
    Free(&g_Old);
    g_Moved = 0;
    g_GCAddressIndexOn = false;
}
