// rollback_get_input's struct: a player's synchronised block read back by
// label, with the mock entries read from the local devices.
#include <string>

#include "Files/Code/Result.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/IO_Main.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_InputCodes.h"
#include "multiplayer/Rollback_InputState.h"

namespace {

// The members of the struct being filled: when entries share a label, the
// first non-zero value stays.
struct InputMembers {
    // Not owned: the struct belongs to the result that Rollback_GetInputStruct fills.
    VXObjectBase* object;

    // Finds or makes the member's slot, then writes only if the slot does not already hold a
    // non-zero real. A zero gives way, so with two keys on one label, the first up (0) and the
    // second down (1), the member ends as 1.
    void Set(const std::string& label, float value)
    {
        RValue* cell = object->GetSlot(Variable_FindOrAllocSlot(object, label.c_str()));
        if (RValue_Kind(cell) == VALUE_REAL && cell->real != 0.0)
            return;
        RValue_Free(cell);
        RValue_SetReal(cell, double(value));
    }
};

// Bits count from the low end of each byte: position 10 is bit 2 of byte 1.
bool BitAt(const InputBuffer& block, int32_t position)
{
    return (block.Data()[position / 8] >> (position % 8)) & 1;
}

// The edges come from comparing the two bits: now 1 and before 0 gives pressed, now 0 and before 1
// gives released, equal bits give neither. Each of the three members goes through Set, so the
// first-non-zero rule holds for each by itself.
void SetButton(InputMembers& members, const InputDefinition& entry, bool now, bool before)
{
    members.Set(entry.label, now ? 1.0f : 0.0f);
    members.Set(entry.pressedLabel, now && !before ? 1.0f : 0.0f);
    members.Set(entry.releasedLabel, !now && before ? 1.0f : 0.0f);
}

// Walks the definitions in order with a running bit position, since an entry's place depends on
// the widths of those before it. The id indexes the vectors unchecked, so the caller must have
// tested its range.
void ReadBlock(InputMembers& members, int32_t playerId)
{
    const RollbackInputState& state = g_RollbackInputs;
    const InputBuffer& current = state.currentInputs[size_t(playerId)];
    const InputBuffer& previous = state.previousInputs[size_t(playerId)];
    const int32_t capacity = int32_t(current.Size() * 8);
    int32_t position = 0;
    for (const InputDefinition& entry : state.definitions) {
        // An entry that would run past the block ends the walk, as the entries after it would
        // start later still. With 16 bits of capacity, a one-bit entry at position 15 fits and one
        // at 16 does not.
        if (position + Rollback_InputWidth(entry.keyCode) > capacity)
            break;
        switch (Rollback_InputSource(entry.keyCode)) {
        case ROLLBACK_SOURCE_ROOM_X:
        case ROLLBACK_SOURCE_ROOM_Y:
            // The signed cast lets a room coordinate be negative; the window coordinates below go
            // without it.
            members.Set(entry.label, float(int32_t(Rollback_ReadInputBits(current.Data(), &position, entry.keyCode))));
            break;
        case ROLLBACK_SOURCE_WINDOW_X:
        case ROLLBACK_SOURCE_WINDOW_Y:
            members.Set(entry.label, float(Rollback_ReadInputBits(current.Data(), &position, entry.keyCode)));
            break;
        case ROLLBACK_SOURCE_PAD_ANALOGUE:
            // Stored in steps of 1/250: 125 reads back as 0.5, 250 as 1.
            members.Set(entry.label, float(Rollback_ReadInputBits(current.Data(), &position, entry.keyCode)) / 250.0f);
            break;
        case ROLLBACK_SOURCE_PAD_AXIS:
            // Maps 0 to 500 onto -1 to 1: 0 gives -1, 250 gives 0, 500 gives 1.
            members.Set(entry.label,
                        float(Rollback_ReadInputBits(current.Data(), &position, entry.keyCode)) / 500.0f * 2.0f - 1.0f);
            break;
        default:
            // Both blocks are read at one position, so the two must share a layout. BitAt does not
            // move the position, unlike Rollback_ReadInputBits, hence the step by hand.
            SetButton(members, entry, BitAt(current, position), BitAt(previous, position));
            ++position;
            break;
        }
    }
}

void SetBools(VXObjectBase* object, const InputDefinition& entry, bool down, bool pressed, bool released)
{
    object->AddBool(entry.label.c_str(), down, 0);
    object->AddBool(entry.pressedLabel.c_str(), pressed, 0);
    object->AddBool(entry.releasedLabel.c_str(), released, 0);
}

// Runs after ReadBlock and writes straight to the struct rather than through InputMembers, so a
// mock's value is not held back by a non-zero one already there.
void ApplyMock(VXObjectBase* object, const InputDefinition& entry)
{
    const GamepadDevice* pad = Gamepad_Get(ROLLBACK_PAD_SLOT);
    const int32_t code = entry.keyCode;
    switch (Rollback_InputSource(code)) {
    case ROLLBACK_SOURCE_MOUSE_BUTTON:
        SetBools(object, entry, IO_MouseButtonDown(code, ROLLBACK_MOUSE_DEVICE),
                 IO_MouseButtonPressed(code, ROLLBACK_MOUSE_DEVICE),
                 IO_MouseButtonReleased(code, ROLLBACK_MOUSE_DEVICE));
        return;
    case ROLLBACK_SOURCE_PAD_BUTTON: {
        // With no gamepad the entry adds nothing, and the members ReadBlock set under its labels
        // stay as they were.
        if (!pad)
            return;
        const int32_t button = Gamepad_MapButtonConstant(ROLLBACK_PAD_SLOT, code);
        SetBools(object, entry, Gamepad_ButtonDown(pad, button), Gamepad_ButtonPressed(pad, button),
                 Gamepad_ButtonReleased(pad, button));
        return;
    }
    case ROLLBACK_SOURCE_PAD_ANALOGUE:
        if (pad)
            object->AddReal(entry.label.c_str(),
                            Gamepad_ButtonValue(pad, Gamepad_MapButtonConstant(ROLLBACK_PAD_SLOT, code)), 0);
        return;
    case ROLLBACK_SOURCE_PAD_AXIS:
        if (pad)
            object->AddReal(entry.label.c_str(),
                            Gamepad_AxisValue(pad, Gamepad_MapAxisConstant(ROLLBACK_PAD_SLOT, code)), 0);
        return;
    case ROLLBACK_SOURCE_ROOM_X:
        object->AddReal(entry.label.c_str(), Rollback_MouseRoomX(), 0);
        return;
    case ROLLBACK_SOURCE_ROOM_Y:
        object->AddReal(entry.label.c_str(), Rollback_MouseRoomY(), 0);
        return;
    case ROLLBACK_SOURCE_WINDOW_X:
        object->AddReal(entry.label.c_str(), IO_DeviceRawX(ROLLBACK_MOUSE_DEVICE), 0);
        return;
    case ROLLBACK_SOURCE_WINDOW_Y:
        object->AddReal(entry.label.c_str(), IO_DeviceRawY(ROLLBACK_MOUSE_DEVICE), 0);
        return;
    default:
        // Codes above 255, the wheel's among them, read as not held.
        SetBools(object, entry, IO_KeyDown(code), IO_KeyPressed(code), IO_KeyReleased(code));
        return;
    }
}

}  // namespace

// The struct goes into the result before the id is checked, so an id out of range leaves an empty
// struct there.
void Rollback_GetInputStruct(RValue* result, int32_t playerId, bool applyMocks)
{
    VXObjectBase* object = Result_SetNewStruct(*result);
    const RollbackInputState& state = g_RollbackInputs;
    if (playerId < 0 || playerId >= state.playersWithInput) {
        Error_Print("Input player_id %d is out of range.", playerId);
        return;
    }
    InputMembers members{object};
    ReadBlock(members, playerId);
    if (!applyMocks)
        return;
    const auto mocks = state.mockDefinitions.find(playerId);
    if (mocks == state.mockDefinitions.end())
        return;
    for (const InputDefinition& entry : mocks->second)
        ApplyMock(object, entry);
}
