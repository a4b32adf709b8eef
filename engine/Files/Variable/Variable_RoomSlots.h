// Reading and writing a field of one of the room's eight background slots or
// eight views: the index picks the slot (any other index, none included,
// means 0); without a room reads give -1 and writes do nothing.
#pragma once

#include "Files/Code/Value/RValue.h"
#include "Files/Room/Room.h"
#include "Files/Variable/Variable_Rows.h"

constexpr int32_t ROOM_SLOTS = 8;
static_assert(ROOM_BACKGROUNDS == ROOM_SLOTS && ROOM_VIEWS == ROOM_SLOTS);

inline int32_t Variable_SlotIndex(int32_t arrayIndex)
{
    return arrayIndex >= 0 && arrayIndex < ROOM_SLOTS ? arrayIndex : 0;
}

template <typename Slot>
Slot* Variable_RoomSlot(int32_t arrayIndex);

template <>
inline RoomBackground* Variable_RoomSlot<RoomBackground>(int32_t arrayIndex)
{
    return Room_Current ? &Room_Current->backgrounds[Variable_SlotIndex(arrayIndex)] : nullptr;
}

template <>
inline RoomView* Variable_RoomSlot<RoomView>(int32_t arrayIndex)
{
    return Room_Current ? &Room_Current->views[Variable_SlotIndex(arrayIndex)] : nullptr;
}

// How each kind of field is written: floats as float, integers rounded, flags rounded above 0.5.
inline void Variable_StoreField(float* field, double x)
{
    *field = float(x);
}
inline void Variable_StoreField(int32_t* field, double x)
{
    *field = Variable_Round(x);
}
inline void Variable_StoreField(bool* field, double x)
{
    *field = Variable_RoundedFlag(x);
}

template <typename Slot, typename T, T Slot::*Field>
bool Variable_GetSlotField(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    const Slot* slot = Variable_RoomSlot<Slot>(arrayIndex);
    RValue_SetReal(out, slot ? double(slot->*Field) : -1.0);
    return true;
}

template <typename Slot, typename T, T Slot::*Field>
bool Variable_SetSlotField(VXObjectBase*, int32_t arrayIndex, const RValue* value)
{
    const double x = Variable_Real(value);
    if (Slot* slot = Variable_RoomSlot<Slot>(arrayIndex))
        Variable_StoreField(&(slot->*Field), x);
    return true;
}
