/*
 * Turns touch points into keyboard and mouse button input through a table of rectangles. An update
 * gathers the touches into a 32-bit mask of hit slots, compares it with the mask of the update
 * before, and adds pressed, held or released flags to the frame input. Updates do nothing until
 * the slots exist. Deleting and clearing only zero a slot's flags, which makes it free again.
 * Saving writes the table word by word, and loading reads all of it into a local copy before the
 * live table changes.
 */
#include "Files/Input/VirtualKeys.h"

#include <algorithm>
#include <cmath>

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Input/IO_State.h"
#include "Platform/MemoryManager.h"

VirtualKeyTable g_VirtualKeys;

namespace {

// Only the low 32 slots have a bit in the hit mask.
constexpr int32_t kVirtualKeyHitBits = 32;
constexpr uint32_t kVirtualKeyTouchDown = 0x80000000u;

void VirtualKey_WindowToGui(float x, float y, float* guiX, float* guiY)
{
    // Until a conversion is installed, window pixels serve as GUI coordinates.
    if (g_VirtualKeys.windowToGui) {
        g_VirtualKeys.windowToGui(x, y, guiX, guiY);
        return;
    }
    *guiX = x;
    *guiY = y;
}

// A GUI position truncated to a whole one, as the keys' edges are, and kept
// in double: whatever scale the game gave the GUI, one past 32 bits is past
// every key (NaN hits none).
uint32_t VirtualKey_HitsOf(double guiX, double guiY)
{
    uint32_t hits = 0;
    const int32_t slots = std::min(g_VirtualKeys.count, kVirtualKeyHitBits);
    for (int32_t i = 0; i < slots; ++i) {
        const VirtualKey& key = g_VirtualKeys.slots[i];
        // Left and top belong to the key, right and bottom do not: a key from 10 to 20 is hit at
        // 10 and 19 but not at 20, so neighbours sharing an edge are not both hit. Overlapping
        // keys are.
        if ((key.flags & VIRTUAL_KEY_IN_USE) && guiX >= key.left && guiX < key.right && guiY >= key.top &&
            guiY < key.bottom)
            hits |= 1u << i;
    }
    return hits;
}

// Each touch is used by one update only.
uint32_t VirtualKey_TakeTouchHits()
{
    uint32_t hits = 0;
    for (IOTouchPoint& touch : g_IOTouchFrame) {
        if (!(touch.flags & kVirtualKeyTouchDown))
            continue;
        float guiX = 0.0f;
        float guiY = 0.0f;
        VirtualKey_WindowToGui(float(touch.x), float(touch.y), &guiX, &guiY);
        // Truncation goes toward zero, so a touch at -0.5 counts as 0 and hits a key whose left
        // edge is 0.
        hits |= VirtualKey_HitsOf(std::trunc(double(guiX)), std::trunc(double(guiY)));
        // Cleared even when no key was hit; the touch counts again only once its flags are set
        // anew.
        touch.flags = 0;
    }
    return hits;
}

// Set only, never cleared: the flags add to the keyboard's and the mouse's.
void VirtualKey_SetEdge(uint8_t* pressed, uint8_t* held, uint8_t* released, int32_t index, bool hit, bool changed)
{
    // A touch held for three updates gives pressed, held, held, and released in the fourth. The
    // first update sets pressed without held.
    if (hit && changed)
        pressed[index] = 1;
    else if (hit)
        held[index] = 1;
    else if (changed)
        released[index] = 1;
}

void VirtualKey_Apply(const VirtualKey& key, bool hit, bool changed)
{
    IOFrameInput& f = g_IOFrame;
    // A nonzero key number rules the button out, even when it is out of range and therefore does
    // nothing.
    if (key.key != 0) {
        if (key.key > 0 && key.key < IO_KEY_COUNT)
            VirtualKey_SetEdge(f.keyPressed, f.keyHeld, f.keyReleased, key.key, hit, changed);
        return;
    }
    // Buttons count from 1 and the flag arrays from 0, so button 1 sets index 0.
    if (key.button >= 1 && key.button <= IO_MOUSE_BUTTONS)
        VirtualKey_SetEdge(f.mousePressed, f.mouseHeld, f.mouseReleased, key.button - 1, hit, changed);
}

void VirtualKey_WriteWord(IBuffer* buffer, int32_t type, int32_t value)
{
    RValue v;
    RValue_SetReal(&v, double(value));
    buffer->Write(type, &v);
}

}  // namespace

void IO_VirtualKeyCreateSlots()
{
    // Frees an earlier table first, so that a repeated call does not leak it.
    IO_VirtualKeyFreeSlots();
    const uint64_t size = sizeof(VirtualKey) * VIRTUAL_KEY_SLOTS;
    auto* slots = static_cast<VirtualKey*>(MemoryManager_Alloc(size, __FILE__, __LINE__, true));
    // The memory comes cleared, so every slot starts free; only the id, equal to the index, needs
    // setting.
    for (int32_t i = 0; i < VIRTUAL_KEY_SLOTS; ++i)
        slots[i].id = int16_t(i);
    g_VirtualKeys.slots = slots;
    g_VirtualKeys.count = VIRTUAL_KEY_SLOTS;
}

void IO_VirtualKeyFreeSlots()
{
    MemoryManager_Free(g_VirtualKeys.slots);
    g_VirtualKeys.slots = nullptr;
    g_VirtualKeys.count = 0;
}

void IO_VirtualKeyUpdate()
{
    if (!g_VirtualKeys.slots)
        return;
    const uint32_t hits = VirtualKey_TakeTouchHits();
    // With slots 0 and 1 hit before (3) and slots 1 and 2 now (6), the changes are 5: slot 0 is
    // released, slot 1 held and slot 2 pressed.
    const uint32_t changes = hits ^ g_VirtualKeys.previousHits;
    for (int32_t i = 0; i < g_VirtualKeys.count; ++i) {
        const VirtualKey& key = g_VirtualKeys.slots[i];
        if (!(key.flags & VIRTUAL_KEY_IN_USE))
            continue;
        // Slots from 32 on get an empty bit and so cause no input; shifting by 32 or more would be
        // undefined.
        const uint32_t bit = i < kVirtualKeyHitBits ? 1u << i : 0u;
        VirtualKey_Apply(key, (hits & bit) != 0, (changes & bit) != 0);
    }
    g_VirtualKeys.previousHits = hits;
}

VirtualKey* IO_VirtualKeyFindFree()
{
    if (!g_VirtualKeys.slots)
        return nullptr;
    for (int32_t i = 0; i < g_VirtualKeys.count; ++i) {
        // All flags must be zero, so a slot that is only shown is not free. Nothing is reserved
        // here: until the caller sets flags, the next search returns the same slot.
        if (g_VirtualKeys.slots[i].flags == 0)
            return &g_VirtualKeys.slots[i];
    }
    return nullptr;
}

void IO_VirtualKeyDelete(int32_t slot)
{
    if (g_VirtualKeys.slots && slot >= 0 && slot < g_VirtualKeys.count)
        g_VirtualKeys.slots[slot].flags = 0;
}

void IO_VirtualKeyClearAll()
{
    for (int32_t i = 0; g_VirtualKeys.slots && i < g_VirtualKeys.count; ++i)
        g_VirtualKeys.slots[i].flags = 0;
}

void IO_SaveVirtualKeys(IBuffer* buffer)
{
    VirtualKey_WriteWord(buffer, BUFFER_S32, VIRTUAL_KEY_SAVE_MARK);
    // Without a table the count is 0 and no slots follow.
    VirtualKey_WriteWord(buffer, BUFFER_S32, g_VirtualKeys.count);
    for (int32_t i = 0; g_VirtualKeys.slots && i < g_VirtualKeys.count; ++i) {
        const VirtualKey& key = g_VirtualKeys.slots[i];
        // The order and widths here must match ReadVirtualKeys, or saved states stop loading
        // correctly.
        VirtualKey_WriteWord(buffer, BUFFER_S16, key.flags);
        VirtualKey_WriteWord(buffer, BUFFER_S16, key.id);
        for (const int32_t word : {key.left, key.top, key.right, key.bottom, key.width, key.height, key.reserved[0],
                                   key.reserved[1], key.key, key.button})
            VirtualKey_WriteWord(buffer, BUFFER_S32, word);
    }
}

namespace {

// The saved table into keys (the slots the table has) and its count; false
// when the section is not the table or is not whole.
bool ReadVirtualKeys(IBuffer* buffer, VirtualKey (&keys)[VIRTUAL_KEY_SLOTS], int32_t* saved)
{
    BufferItemReader in{buffer};
    if (in.S32() != VIRTUAL_KEY_SAVE_MARK || !in.whole)
        return false;
    // Two 16-bit and ten 32-bit words a slot; the table has no more slots than it has.
    *saved = in.Count(2 * 2 + 10 * 4);
    for (int32_t i = 0; i < *saved; ++i) {
        VirtualKey key{};
        key.flags = in.S16();
        key.id = in.S16();
        for (int32_t* word : {&key.left, &key.top, &key.right, &key.bottom, &key.width, &key.height, &key.reserved[0],
                              &key.reserved[1], &key.key, &key.button})
            *word = in.S32();
        // Slots past the table's size are still read, so that the buffer ends up behind the
        // section: of 130 saved slots, 128 are kept.
        if (i < VIRTUAL_KEY_SLOTS)
            keys[i] = key;
    }
    return in.whole;
}

}  // namespace

bool IO_SkipVirtualKeys(IBuffer* buffer)
{
    VirtualKey keys[VIRTUAL_KEY_SLOTS] = {};
    int32_t saved = 0;
    return ReadVirtualKeys(buffer, keys, &saved);
}

bool IO_LoadVirtualKeys(IBuffer* buffer)
{
    VirtualKey keys[VIRTUAL_KEY_SLOTS] = {};
    int32_t saved = 0;
    // A failed read leaves the live table as it was.
    if (!ReadVirtualKeys(buffer, keys, &saved))
        return false;
    if (!g_VirtualKeys.slots)
        IO_VirtualKeyCreateSlots();
    // The count follows the save: after loading 40 slots, the search and the hit test see only
    // those 40.
    g_VirtualKeys.count = std::min(saved, VIRTUAL_KEY_SLOTS);
    for (int32_t i = 0; i < g_VirtualKeys.count; ++i)
        g_VirtualKeys.slots[i] = keys[i];
    return true;
}
