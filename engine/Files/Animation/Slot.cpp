/*
 * Swaps a slot's attachment pointer without taking or dropping a hold.
 */
#include "Files/Animation/Slot.h"

void Slot_SetAttachment(Slot* slot, Attachment* attachment)
{
    slot->attachment = attachment;
}
