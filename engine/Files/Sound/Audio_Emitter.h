// Emitters: numbered points in space that voices play on, each with its own
// falloff, gain, pitch and listener mask.
#pragma once

#include <cstdint>

#include "Files/Platform/cArray.h"

struct CNoise;

struct CEmitter {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    bool active = false;
    float falloffReference = 100.0f;
    float falloffMaximum = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    // Not owned: the voices playing on the emitter.
    cArray<CNoise*> voices;
};

extern cOwningArrayDelete<CEmitter*> g_AudioEmitters;

// Null for an id outside the table or an empty slot.
CEmitter* Audio_GetEmitter(int32_t id);
void Audio_EmitterAddVoice(CEmitter* emitter, CNoise* voice);
void Audio_EmitterRemoveVoice(CNoise* voice);
float Audio_EmitterPitch(const CEmitter* emitter);
// The filled emitter slots, the highest filled index (-1 for none) and the
// table length.
int32_t Audio_GetEmitterStats(int32_t* lastIndex, int32_t* length);
// The AL distance model of a falloff model number, -1 for an unknown number.
int32_t Audio_FalloffALModel(int32_t model);

// The first inactive slot (an empty one on the way filled), else the table
// grows by 8; -1 with sound off.
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t id);
// Empties the table.
void Audio_ResetEmitters();
bool Audio_EmitterExists(int32_t id);
void Audio_EmitterSetPosition(int32_t id, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t id, float vx, float vy, float vz);
void Audio_EmitterSetFalloff(int32_t id, float reference, float maximum, float factor);
// A gain that is no finite number, or a pitch below 0 or that is no finite
// number, leaves the emitter's as it is.
void Audio_EmitterSetGain(int32_t id, float gain);
void Audio_EmitterSetPitch(int32_t id, float pitch);
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask);
// Stores the number; an unknown one is logged and leaves the AL model.
void Audio_SetFalloffModel(int32_t model);
// Drops the voices that no longer play and moves the others with their emitter.
void Audio_TickEmitters();
