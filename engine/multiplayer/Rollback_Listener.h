// The engine's session listener: saves and loads the game state of a frame,
// prints and compares saved states, simulates a frame through the frame
// driver, turns session events into the scripts' rollback events and
// creates the player objects when the game starts.
#pragma once

#include <cstdint>

#include "multiplayer/lib/SessionListener.h"

class VXObjectBase;

namespace Rollback {

class LXSessionListener : public SessionListener {
public:
    // A saved state: the frame (u64), the instance section, the previous
    // synchronised inputs and the 72-byte random state.
    bool SaveGameState(uint8_t** state, int32_t* size, uint8_t** instanceList, int32_t* instanceListSize) override;
    bool LoadGameState(const uint8_t* state, int32_t size, const uint8_t* instanceList,
                       int32_t instanceListSize) override;
    // Prints the state on the debug console; the name only labels it.
    bool LogGameState(const char* fileName, const uint8_t* state, int32_t size) override;
    bool CompareGameStates(const uint8_t* first, int32_t firstSize, const uint8_t* second, int32_t secondSize) override;
    void FreeBuffer(void* block) override;
    bool AdvanceFrame() override;
    bool OnEvent(const SessionEvent& event) override;
    // Every player of the player-objects map has an avatar larger than 1 by 1.
    bool ReadyToStart() override;
};

}  // namespace Rollback

// The frame, the instances, the input bytes and the random state of a saved
// state, on the debug console.
void Rollback_StateSummary(const uint8_t* state, int32_t size);
// Only a player with a record has a status.
void Rollback_SetPlayerStatus(int32_t player, const char* status);
// One instance of the player object per entry of the player-objects map, on
// the player layer or "Instances", with the player's variables, its
// pre-create and create events run.
void Rollback_CreatePlayerObjects();
// Fills the struct with "num_players", "player_id" and "first_start", makes
// it the event parameter and runs other event 77 on every instance.
void Rollback_RunStartEvent(VXObjectBase* param, bool firstStart);
