// The row tables of the sound family's binding files, each one run of the
// family's registration order, in that order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_SoundMciRows;
// The listener's and an emitter's position and velocity, the listener's orientation.
extern const std::span<const BuiltinRow> g_SoundPositionRows;
// Whether sound is on.
extern const std::span<const BuiltinRow> g_SoundSystemRows;
// Making and freeing emitters.
extern const std::span<const BuiltinRow> g_SoundEmitterRows;
// The three play calls.
extern const std::span<const BuiltinRow> g_SoundPlayRows;
extern const std::span<const BuiltinRow> g_SoundFalloffRows;
// Stopping, pausing and resuming sounds, and whether they play, pause or exist.
extern const std::span<const BuiltinRow> g_SoundControlRows;
extern const std::span<const BuiltinRow> g_SoundAvailableRows;
extern const std::span<const BuiltinRow> g_SoundPlayableRows;
// The master gain, then whether an emitter exists.
extern const std::span<const BuiltinRow> g_SoundMasterGainRows;
extern const std::span<const BuiltinRow> g_SoundTypeRows;
// An emitter's gain, pitch and falloff.
extern const std::span<const BuiltinRow> g_SoundEmitterMixRows;
extern const std::span<const BuiltinRow> g_SoundChannelRows;
// The deprecated music calls.
extern const std::span<const BuiltinRow> g_SoundMusicRows;
// A sound's gain and pitch, stopping every sound, a sound's length.
extern const std::span<const BuiltinRow> g_SoundGainRows;
// An emitter's fields read back; the listener by number: its place, data and master gain.
extern const std::span<const BuiltinRow> g_SoundListenerRows;
// A sound's gain and pitch read back, its name and its track position.
extern const std::span<const BuiltinRow> g_SoundTrackRows;
extern const std::span<const BuiltinRow> g_SoundGroupRows;
// Buffer sounds, play queues and recording.
extern const std::span<const BuiltinRow> g_SoundBufferRows;
// Listener masks of sounds, emitters and the default; the listeners' info and count.
extern const std::span<const BuiltinRow> g_SoundListenerMaskRows;
// Sync groups and streams.
extern const std::span<const BuiltinRow> g_SoundStreamRows;
extern const std::span<const BuiltinRow> g_SoundDebugRows;
