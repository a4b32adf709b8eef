// Shared fixtures of the rollback tests: a toy game behind the session
// listener whose state is a running hash of the inputs of every frame, and
// the debug console and error print collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/lib/SessionListener.h"
#include "multiplayer/lib/Sync.h"

namespace rollbacktest {

// The toy game's state after a frame with these inputs.
inline uint64_t Mix(uint64_t state, const uint8_t* inputs, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        state = (state ^ inputs[i]) * 0x100000001B3ull;
    return state + 1;
}

// Saves and loads its state as 8 bytes, and simulates a frame on the inputs
// the Sync gives for it.
class ToyGame : public SessionListener {
public:
    explicit ToyGame(int32_t bytes) : inputBytes(bytes) { }
    ~ToyGame() override { EXPECT_EQ(liveBlocks, 0) << "every saved block is released"; }

    bool SaveGameState(uint8_t** state, int32_t* size, uint8_t** instanceList, int32_t* instanceListSize) override
    {
        *state = static_cast<uint8_t*>(malloc(sizeof(value)));
        memcpy(*state, &value, sizeof(value));
        *size = int32_t(sizeof(value));
        *instanceList = static_cast<uint8_t*>(malloc(1));
        *instanceListSize = 1;
        liveBlocks += 2;
        ++saves;
        return true;
    }
    bool LoadGameState(const uint8_t* state, int32_t size, const uint8_t*, int32_t) override
    {
        EXPECT_EQ(size, int32_t(sizeof(value)));
        memcpy(&value, state, sizeof(value));
        ++loads;
        return true;
    }
    bool LogGameState(const char*, const uint8_t*, int32_t) override { return false; }
    bool CompareGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
    void FreeBuffer(void* block) override
    {
        free(block);
        --liveBlocks;
    }
    bool AdvanceFrame() override
    {
        ++resimulated;
        Step();
        return true;
    }
    bool OnEvent(const SessionEvent&) override { return true; }
    bool ReadyToStart() override { return true; }

    // One frame on the inputs the Sync gives for the current frame.
    void Step()
    {
        std::vector<uint8_t> inputs(static_cast<size_t>(inputBytes));
        sync->InputsForCurrentFrame(inputs.data(), inputBytes);
        value = Mix(value, inputs.data(), inputBytes);
        sync->AdvanceFrameCounter();
    }

    Sync* sync = nullptr;
    int32_t inputBytes;
    uint64_t value = 0;
    int32_t saves = 0;
    int32_t loads = 0;
    int32_t resimulated = 0;
    int32_t liveBlocks = 0;
};

inline GameInput MakeInput(int32_t generation, int32_t frame, std::vector<uint8_t> bytes)
{
    GameInput input;
    input.Reset(bytes.data(), int32_t(bytes.size()));
    input.generation = generation;
    input.frame = frame;
    return input;
}

inline std::vector<std::string> g_Errors;

inline void CollectError(const char* message)
{
    g_Errors.emplace_back(message);
}

}  // namespace rollbacktest
