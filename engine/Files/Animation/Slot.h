// Slots: where a bone shows one attachment, with a colour and, when the slot
// data has one, a dark colour.
#pragma once

#include "Files/Animation/SkeletonColour.h"

struct Attachment;
struct Bone;
struct SlotData;

struct Slot {
    SlotData* data;
    Bone* bone;
    SkeletonColour colour;
    bool hasDarkColour;
    SkeletonColour darkColour;
    // Not held: the skeleton data's skins or the caller keep it alive.
    Attachment* attachment;
};

void Slot_SetAttachment(Slot* slot, Attachment* attachment);
