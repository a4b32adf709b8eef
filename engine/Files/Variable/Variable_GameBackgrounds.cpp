// The room's background colour and its eight legacy background slots.
#include <cmath>

#include "Files/Background/Background_Table.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Variable/Variable_RoomSlots.h"

namespace {

// The cast to uint32_t keeps a colour with its top bit set from reading as negative: a stored -1
// reads as 4294967295. A result of -1 therefore means only that there is no current room.
bool Variable_Get_background_color(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current ? double(uint32_t(Room_Current->colour)) : -1.0);
    return true;
}

// A colour may use all 32 bits.
bool Variable_Set_background_color(VXObjectBase*, int32_t, const RValue* value)
{
    // The value goes through 64 bits because colours from 2147483648 up do not fit in an int32_t.
    // It is rounded first, so 2.6 gives 3; 4294967295 ends up stored as -1, which the getter turns
    // back.
    const uint32_t colour = uint32_t(Real_ToInt64(std::nearbyint(Variable_Real(value))));
    // Without a current room the value is dropped and the write still counts as done.
    if (Room_Current)
        Room_Current->colour = int32_t(colour);
    return true;
}

// Has three results: 1 or 0 for the room's flag, and -1 when there is no current room.
bool Variable_Get_background_showcolor(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current ? (Room_Current->showColour ? 1.0 : 0.0) : -1.0);
    return true;
}

bool Variable_Set_background_showcolor(VXObjectBase*, int32_t, const RValue* value)
{
    const bool show = Variable_RoundedFlag(Variable_Real(value));
    if (Room_Current)
        Room_Current->showColour = show;
    return true;
}

// The size of the background resource that the slot shows; 0 when it has none.
template <bool Width>
bool Variable_GetBackgroundSize(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    const RoomBackground* slot = Variable_RoomSlot<RoomBackground>(arrayIndex);
    // A slot that cannot be had reads as -1, which differs from the 0 of a slot whose background
    // does not exist.
    if (!slot) {
        RValue_SetReal(out, -1.0);
        return true;
    }
    const int32_t index = slot->index;
    // Existence is tested first, so the size functions are asked only about a background that
    // exists. Width is a template argument, so each of the two rows has its own choice built in.
    const int32_t size = !Background_Exists(index) ? 0
        : Width                                    ? Background_GetWidth(index)
                                                   : Background_GetHeight(index);
    RValue_SetReal(out, size);
    return true;
}

// Binds the getter and the setter to the same member, so a row cannot read one field and write
// another. T has to be the member's exact type: float for x, int32_t for index; otherwise the row
// does not compile.
template <typename T, T RoomBackground::*Field>
constexpr BuiltinVariableRow SlotRow(const char* name)
{
    return {name, Variable_GetSlotField<RoomBackground, T, Field>, Variable_SetSlotField<RoomBackground, T, Field>};
}

// Both spellings of a colour name share their functions, so a value written through one is read
// through the other. Width and height have no setter because they come from the background
// resource, not from the slot.
constexpr BuiltinVariableRow kVariableGameBackgroundsRows[] = {
    {"background_color", Variable_Get_background_color, Variable_Set_background_color},
    {"background_showcolor", Variable_Get_background_showcolor, Variable_Set_background_showcolor},
    {"background_colour", Variable_Get_background_color, Variable_Set_background_color},
    {"background_showcolour", Variable_Get_background_showcolor, Variable_Set_background_showcolor},
    SlotRow<bool, &RoomBackground::visible>("background_visible"),
    SlotRow<bool, &RoomBackground::foreground>("background_foreground"),
    SlotRow<int32_t, &RoomBackground::index>("background_index"),
    SlotRow<float, &RoomBackground::x>("background_x"),
    SlotRow<float, &RoomBackground::y>("background_y"),
    {"background_width", Variable_GetBackgroundSize<true>, nullptr},
    {"background_height", Variable_GetBackgroundSize<false>, nullptr},
    SlotRow<bool, &RoomBackground::htiled>("background_htiled"),
    SlotRow<bool, &RoomBackground::vtiled>("background_vtiled"),
    SlotRow<float, &RoomBackground::xscale>("background_xscale"),
    SlotRow<float, &RoomBackground::yscale>("background_yscale"),
    SlotRow<float, &RoomBackground::hspeed>("background_hspeed"),
    SlotRow<float, &RoomBackground::vspeed>("background_vspeed"),
    SlotRow<int32_t, &RoomBackground::blend>("background_blend"),
    SlotRow<float, &RoomBackground::alpha>("background_alpha"),
};

}  // namespace

BuiltinVariableRows VariableRows_GameBackgrounds()
{
    return RowsOf(kVariableGameBackgroundsRows);
}
