// The colour and alpha of an instance's slots by name.
#include <algorithm>

#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonQueries.h"
#include "Files/Animation/Slot.h"
#include "Files/Graphics/Graphics_Draw.h"

namespace {

// Reads and writes slot colours and alpha by slot name, converting between float channels and a
// packed integer with red in the lowest byte. A missing skeleton, name or slot makes the setters
// do nothing and the getters return a fixed value.
constexpr int32_t kMissingSlotColour = -1;

Slot* FindSlot(const SkeletonInstance* record, const char* name)
{
    return record->skeleton && name ? Skeleton_FindSlot(record->skeleton, name) : nullptr;
}

uint32_t ChannelByte(float value)
{
    return Colour_AlphaToByte(value);
}

float ChannelOf(uint32_t colour, int32_t shift)
{
    // For 0xFF8000, shift 0 gives 0, shift 8 gives 128 / 255, about 0.502, and shift 16 gives 1.
    return float((colour >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

float SkeletonInstance_GetSlotAlpha(const SkeletonInstance* record, const char* name)
{
    const Slot* slot = FindSlot(record, name);
    return slot ? slot->colour.a : 1.0f;
}

void SkeletonInstance_SetSlotAlpha(SkeletonInstance* record, const char* name, float alpha)
{
    if (Slot* slot = FindSlot(record, name))
        slot->colour.a = alpha;
}

int32_t SkeletonInstance_GetSlotColour(const SkeletonInstance* record, const char* name)
{
    const Slot* slot = FindSlot(record, name);
    if (!slot)
        return kMissingSlotColour;
    const SkeletonColour& c = slot->colour;
    // The top byte is fixed at 0xFF, so the slot's real alpha comes only from
    // SkeletonInstance_GetSlotAlpha.
    return int32_t(0xFF000000u | ChannelByte(c.b) << 16 | ChannelByte(c.g) << 8 | ChannelByte(c.r));
}

void SkeletonInstance_SetSlotColour(SkeletonInstance* record, const char* name, uint32_t colour)
{
    Slot* slot = FindSlot(record, name);
    if (!slot)
        return;
    // Alpha is left as it was; the top byte of the colour is ignored.
    slot->colour.r = ChannelOf(colour, 0);
    slot->colour.g = ChannelOf(colour, 8);
    slot->colour.b = ChannelOf(colour, 16);
}
