// The rollback inputs' state, shared by their files.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "multiplayer/InputBuffer.h"
#include "multiplayer/Rollback_Input.h"

struct RollbackInputState {
    // Its order fixes the bit positions.
    std::vector<InputDefinition> definitions;
    int32_t inputSize = 0;
    int32_t playersWithInput = 0;
    InputBuffer localInput;
    InputBuffer syncedInputs;
    InputBuffer previousSyncedInputs;
    std::vector<InputBuffer> currentInputs;
    std::vector<InputBuffer> previousInputs;
    std::map<int32_t, std::vector<InputDefinition>> mockDefinitions;
};

extern RollbackInputState g_RollbackInputs;
