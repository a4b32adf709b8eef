// The rollback inputs: the script's list of labelled key codes fixes one
// block of input bits per player and frame; the local player's devices are
// packed into it each simulated frame, the back end synchronises the blocks
// of all players, and rollback_get_input reads a player's block back as a
// struct of labels. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Files/Code/Value/RValue.h"
#include "multiplayer/InputBuffer.h"

class VXObjectBase;

// The capacity of one player's block in the back ends' input records.
constexpr int32_t ROLLBACK_MAX_INPUT_BITS = 240;

struct InputDefinition {
    InputDefinition(std::string name, int32_t code)
        : label(std::move(name)), keyCode(code), pressedLabel(label + "_pressed"), releasedLabel(label + "_released")
    { }
    std::string label;
    int32_t keyCode;
    // The members of a button's edges, named once.
    std::string pressedLabel;
    std::string releasedLabel;
};

// Replaces the definition list from a struct of labels and key codes (a real
// or an array of reals each); refused, keeping the old list, when the struct
// is empty or the list would take no bits or more than 240.
void Rollback_DefineInput(VXObjectBase* definition);
// The twelve defaults when no list is defined.
void Rollback_DefineDefaultInputs();
// Replaces a player's mock list: inputs read from the local devices.
void Rollback_DefineMockInput(int32_t playerId, VXObjectBase* definition);
// Bytes of one player's block.
int32_t Rollback_GetInputSize();

// Sizes every block for the players; new sizes start zero-filled.
void Rollback_SetUpInputBuffers(int32_t players);
// The local block filled from the devices.
const InputBuffer& Rollback_PackLocalInput();
// The blocks of all players for this frame and for the frame before, player
// i at byte i times the input size.
InputBuffer& Rollback_GetSyncedInputs();
InputBuffer& Rollback_GetPreviousSyncedInputs();
// Once the back end has filled the synchronised blocks: each player's
// current and previous block, then this frame's blocks become the previous.
void Rollback_CopySyncedInputs();
// The value of a code at the bit position, which moves past it.
uint32_t Rollback_ReadInputBits(const uint8_t* block, int32_t* position, int32_t keyCode);
// A new struct of the player's inputs: label, label_pressed and
// label_released for buttons and keys, the value for the others; with
// applyMocks the player's mock entries read the local devices instead.
void Rollback_GetInputStruct(RValue* result, int32_t playerId, bool applyMocks);
// Empties the definitions and mocks and frees every block.
void Rollback_ResetInputs();
// Frees every block, keeping the definitions and mocks for the next game.
void Rollback_FreeInputBlocks();
