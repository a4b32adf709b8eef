// The rollback settings that script code makes before a game is created,
// and the ones it may change while a session runs. Game thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class VXObjectBase;

// False, after the builtin's refusal, once a game has been created or joined.
bool Rollback_BeforeCreation(const char* builtin);

void Rollback_UseManualStart();
// Preferences are in use; a value becomes the default preferences, unless
// its encoding is too long for them.
void Rollback_UsePlayerPrefs(const RValue* defaults);
// After creation only the object index already defined is accepted; a null
// layer keeps the layer.
void Rollback_DefinePlayer(int32_t objectIndex, const char* layer);
// A value other than a struct is ignored.
void Rollback_DefineInputs(const RValue* definition);
// The refusal after creation is the caller's: it comes before the player id is read.
void Rollback_DefineMockInputs(int32_t player, const RValue* definition);

// Stored, and handed to a running session's back end.
void Rollback_SetInputFrameDelay(int32_t frames);
void Rollback_SetExtraNetworkLatency(int32_t milliseconds);
void Rollback_SetRandomInput(bool random);
void Rollback_SetDisplayEvents(bool display);
// False, after its report, in a peer-to-peer session not yet connected.
bool Rollback_ChatAllowed();
