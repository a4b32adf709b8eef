// Layer effects in the rooms: making the effects the room data names, the
// per-step call of each effect's "step", the room-start and room-end calls,
// and letting go of them all when the game restarts.
#pragma once

#include "Files/Room/Room.h"

struct CLayer;

// At a room start: the owner instance, then every layer of every room hooked up (once).
void EffectsManager_Init();
// Once a step (room null: the current room).
void EffectsManager_Step(CRoom* room);
// At game start and restart.
void EffectsManager_Reset();
// Makes the layer's effect from its effect data, or from an "effect_" or "filter_" name.
void EffectsManager_HookUpLayer(CRoom* room, CLayer* layer);
// Calls the method of that name on every layer's effect (room null: the current room).
void FilterHost_BroadcastEvent(CRoom* room, const char* name, bool visibleOnly);
// Gives layer effects the world's sprites, draw event and camera.
void Layer_InstallEffectServices();
