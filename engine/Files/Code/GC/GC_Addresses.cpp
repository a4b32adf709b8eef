// The index of the table's addresses: open addressing with linear probing,
// at most half full, an empty slot holding 0. A look-up only compares the
// address with those the table holds: it is never followed.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Platform/MemoryManager.h"

bool g_GCAddressIndexOn = false;

namespace {

constexpr uint64_t kSmallest = 1024;

struct AddressIndex {
    uint64_t* slots = nullptr;
    uint64_t mask = 0;
    int shift = 64;
    uint64_t count = 0;
};

AddressIndex g_Index;

uint64_t AddressOf(const VXObjectBase* object)
{
    return uint64_t(reinterpret_cast<uintptr_t>(object));
}

// Every bit of the address reaches the top bits that choose the slot,
// whatever the allocator's spacing of objects.
uint64_t SlotOf(uint64_t address)
{
    address ^= address >> 33;
    address *= 0xFF51AFD7ED558CCDull;
    address ^= address >> 33;
    address *= 0xC4CEB9FE1A85EC53ull;
    address ^= address >> 33;
    return address >> g_Index.shift;
}

void Place(uint64_t address)
{
    uint64_t i = SlotOf(address);
    while (g_Index.slots[i] != 0)
        i = (i + 1) & g_Index.mask;
    g_Index.slots[i] = address;
}

// A new array of the size for count addresses, with every live one placed;
// false, the index dropped, without the memory for it.
bool Rebuild(uint64_t count)
{
    const uint64_t slots = std::bit_ceil(std::max(kSmallest, 2 * count + 2));
    MemoryManager_Free(g_Index.slots);
    g_Index.slots = static_cast<uint64_t*>(LX_ALLOC(slots * sizeof(uint64_t), true));
    if (!g_Index.slots) {
        GC_ForgetAddresses();
        return false;
    }
    g_Index.mask = slots - 1;
    g_Index.shift = 64 - std::countr_zero(slots);
    g_Index.count = 0;
    const GCObjectTable& table = g_GC.table;
    for (int32_t i = 0; i < table.capacity; ++i) {
        if (table.objects[i]) {
            Place(AddressOf(table.objects[i]));
            ++g_Index.count;
        }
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

// The slot holding the address, or the empty one where its probe ends.
uint64_t Probe(uint64_t address)
{
    uint64_t i = SlotOf(address);
    while (g_Index.slots[i] != 0 && g_Index.slots[i] != address)
        i = (i + 1) & g_Index.mask;
    return i;
}

}  // namespace

void GCAddresses_Add(const VXObjectBase* object)
{
    if (2 * (g_Index.count + 1) > g_Index.mask + 1) {
        // The table holds the new object already.
        Rebuild(g_Index.count + 1);
        return;
    }
    Place(AddressOf(object));
    ++g_Index.count;
}

// Backward-shift removal: each address after the hole whose probe passes
// over it moves into it, so that no look-up stops short.
void GCAddresses_Remove(const VXObjectBase* object)
{
    uint64_t hole = Probe(AddressOf(object));
    if (g_Index.slots[hole] == 0)
        return;
    --g_Index.count;
    for (uint64_t i = (hole + 1) & g_Index.mask; g_Index.slots[i] != 0; i = (i + 1) & g_Index.mask) {
        const uint64_t home = SlotOf(g_Index.slots[i]);
        // Stays when its home lies cyclically in (hole, i].
        if (((i - home) & g_Index.mask) < ((i - hole) & g_Index.mask))
            continue;
        g_Index.slots[hole] = g_Index.slots[i];
        hole = i;
    }
    g_Index.slots[hole] = 0;
}

bool GC_IndexAddresses()
{
    if (g_GCAddressIndexOn)
        return true;
    if (!g_GC.table.objects || !Rebuild(uint64_t(g_GC.table.liveCount)))
        return false;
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
    } else if (const uint64_t held = g_Index.slots[Probe(address)]) {
        found = reinterpret_cast<VXObjectBase*>(uintptr_t(held));
    }
    return found && !GC_IsCondemned(found) ? found : nullptr;
}

void GC_ForgetAddresses()
{
    MemoryManager_Free(g_Index.slots);
    g_Index = AddressIndex{};
    g_GCAddressIndexOn = false;
}
