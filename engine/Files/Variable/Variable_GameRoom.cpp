// The current room: which it is, its size, caption, speed and persistence,
// and its active instances.
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The result of instance_id when there is no instance at the position asked for.
constexpr int32_t kNoone = -4;

// Gives the room that is current now. After a script assigns room, this still reads the old index
// until the requested change has been made.
bool Variable_Get_room(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Run_GetCurrentRoomIndex());
    return true;
}

// The room change is requested here and made after the frame.
bool Variable_Set_room(VXObjectBase*, int32_t, const RValue* value)
{
    Command_GotoRoom(Variable_Round(Variable_Real(value)));
    return true;
}

bool Variable_Get_room_first(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_First());
    return true;
}

bool Variable_Get_room_last(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Last());
    return true;
}

bool Variable_Get_transition_kind(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_GameState.transitionKind);
    return true;
}

// Room transitions are not supported: the kind always falls back to 0.
bool SV_TransitionKind(VXObjectBase*, int32_t, const RValue* value)
{
    // This value stands only while the message is printed; the store after it replaces it before
    // the function returns.
    g_GameState.transitionKind = Variable_Round(Variable_Real(value));
    g_pErrorConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_GameState.transitionKind = 0;
    return true;
}

bool Variable_Get_transition_steps(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, 0.0);
    return true;
}

// The value is not even looked at, and the write counts as done. Reading the variable gives 0
// whatever was assigned.
bool Variable_Set_transition_steps(VXObjectBase*, int32_t, const RValue*)
{
    return true;
}

// An int32 field of the current room: -1 to read without a room, nothing to write.
template <int32_t CRoom::*Field>
bool Variable_GetRoomInt(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current ? Room_Current->*Field : -1);
    return true;
}

// The value is converted and rounded before the room is checked, so the conversion takes place
// even when there is no room to store it in.
template <int32_t CRoom::*Field>
bool Variable_SetRoomInt(VXObjectBase*, int32_t, const RValue* value)
{
    const int32_t x = Variable_Round(Variable_Real(value));
    if (Room_Current)
        Room_Current->*Field = x;
    return true;
}

// A missing room and a room without a caption both read as an empty string, so a script cannot
// tell them apart.
bool Variable_Get_room_caption(VXObjectBase*, int32_t, RValue* out)
{
    const char* caption = Room_Current ? Room_Current->caption : nullptr;
    RValue_SetString(out, caption ? caption : "");
    return true;
}

bool Variable_Set_room_caption(VXObjectBase*, int32_t, const RValue* value)
{
    // Leaves before anything is freed or copied; without a room the write is dropped and counts as
    // done.
    if (!Room_Current)
        return true;
    MemoryManager_Free(Room_Current->caption);
    const char* text = RValue_Text(value);
    // The room keeps a copy of its own, which the next assignment frees, so the caption does not
    // depend on how long the script's string lives. A value that is not a string leaves the
    // caption null, which reads as an empty string.
    Room_Current->caption = RValue_Kind(value) == VALUE_STRING ? String_Duplicate(text ? text : "") : nullptr;
    return true;
}

bool Variable_Get_room_speed(VXObjectBase*, int32_t, RValue* out)
{
    // With g_GameVersion2 set, the speed belongs to the whole game and can be read without a
    // current room. Otherwise it is a field of the room, and -1 means that there is none.
    if (g_GameVersion2)
        RValue_SetReal(out, GameSpeed_GetFPS());
    else
        RValue_SetReal(out, Room_Current ? Room_Current->speed : -1);
    return true;
}

// The test rounds, the store of a room's speed truncates.
bool Variable_Set_room_speed(VXObjectBase*, int32_t, const RValue* value)
{
    const double x = Variable_Real(value);
    // A speed that rounds to less than 1 is refused before either store, so the old speed stays.
    // Returning false makes this an error, unlike the writes in this group that are dropped for
    // want of a room.
    if (Variable_Round(x) < 1) {
        Error_Print("Trying to set the room speed to a value <= 0.");
        return false;
    }
    // Here the number is passed on unrounded and no current room is needed; the other branch
    // writes to the room and does nothing without one.
    if (g_GameVersion2)
        GameSpeed_SetFPS(x);
    else if (Room_Current)
        Room_Current->speed = Real_ToInt32(x);
    return true;
}

bool Variable_Get_room_persistent(VXObjectBase*, int32_t, RValue* out)
{
    // Gives 1 or 0 for the flag, and -1 when there is no current room.
    RValue_SetReal(out, Room_Current ? (Room_Current->persistent ? 1.0 : 0.0) : -1.0);
    return true;
}

bool Variable_Set_room_persistent(VXObjectBase*, int32_t, const RValue* value)
{
    const bool persistent = Variable_RoundedFlag(Variable_Real(value));
    if (Room_Current)
        Room_Current->persistent = persistent;
    return true;
}

bool Variable_Get_instance_count(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current ? Room_Current->activeCount : -1);
    return true;
}

// The instance at that position of the active list, from its head.
bool Variable_Get_instance_id(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    // A negative index or a missing room starts the walk at null, so the loop does not run and the
    // result is kNoone.
    const CInstance* instance = Room_Current && arrayIndex >= 0 ? Room_Current->activeHead : nullptr;
    // Follows the list one link at a time and stops early at its end. With three instances in the
    // list, index 2 takes two steps to the third one, and index 3 runs into null and gives -4. The
    // cost grows with the index: reading positions 0 to 99 in turn takes 4950 steps.
    for (int32_t i = 0; instance && i < arrayIndex; ++i)
        instance = instance->nextInstance;
    RValue_SetReal(out, instance ? instance->id : kNoone);
    return true;
}

// The first and last room and the two instance variables have no setter. The transition variables
// do have one, so assigning to them is accepted although it has no lasting effect.
constexpr BuiltinVariableRow kVariableGameRoomRows[] = {
    {"room", Variable_Get_room, Variable_Set_room},
    {"room_first", Variable_Get_room_first, nullptr},
    {"room_last", Variable_Get_room_last, nullptr},
    {"transition_kind", Variable_Get_transition_kind, SV_TransitionKind},
    {"transition_steps", Variable_Get_transition_steps, Variable_Set_transition_steps},
    {"room_width", Variable_GetRoomInt<&CRoom::width>, Variable_SetRoomInt<&CRoom::width>},
    {"room_height", Variable_GetRoomInt<&CRoom::height>, Variable_SetRoomInt<&CRoom::height>},
    {"room_caption", Variable_Get_room_caption, Variable_Set_room_caption},
    {"room_speed", Variable_Get_room_speed, Variable_Set_room_speed},
    {"room_persistent", Variable_Get_room_persistent, Variable_Set_room_persistent},
    {"instance_count", Variable_Get_instance_count, nullptr},
    {"instance_id", Variable_Get_instance_id, nullptr},
};

}  // namespace

BuiltinVariableRows VariableRows_GameRoom()
{
    return RowsOf(kVariableGameRoomRows);
}
