// What the sound manager does to voices and sound buffers on behalf of the
// audio groups and the Ogg manager.
#pragma once

#include <cstdint>

struct CEmitter;
struct CNoise;
struct cAudio_Sound;

// Stopping and releasing voices, and the stop of a group's voices at its
// unload.
void Audio_StopVoice(CNoise* voice, bool hard);
void Audio_ReleaseVoice(CNoise* voice);
void Audio_StopGroupVoices(int32_t group);
// The emitter's factor in a voice's gain, 1 without an emitter.
float Audio_EmitterGain(const CEmitter* emitter);

// True when no active voice plays a sound of the group.
bool Audio_GroupIsIdle(int32_t group);
// Deletes the sound's AL buffer when it still exists.
void Audio_FreeSoundBuffer(cAudio_Sound* sound);
