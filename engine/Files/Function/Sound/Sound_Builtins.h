// The sound family's builtin bodies, registered in table order by
// Audio_InitBuiltins.
#pragma once

#include "Files/Code/Builtin.h"

// True (the builtin returns at once) while "-noaudio" is given.
bool SoundBuiltin_NoAudio();

// These bodies are declared outside any unnamed namespace, so a row table in another file can name
// them, unlike the bodies in Sound_Buffer.cpp and Sound_Emitter.cpp. The parameter types must stay
// the same in declaration and definition: a definition with other types would be a separate
// overload, and a table using the declared one would fail to link.
void F_AudioPlaySound(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioPlaySoundOn(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioPlaySoundAt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
// Parameter names are not part of a function's type, so a definition may leave argc or args
// unnamed when it does not use them and still match.
void F_AudioStopSound(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioPauseSound(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioResumeSound(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioPauseAll(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioResumeAll(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioIsPlaying(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioIsPaused(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundIsPlayable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioGetType(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioChannelNum(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundGain(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundPitch(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioStopAll(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundLength(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundGetGain(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundGetPitch(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundSetTrackPosition(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
void F_AudioSoundGetTrackPosition(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
// A body added here also needs a row in a table before script can call it by name; the declaration
// alone registers nothing.
void F_AudioGroupSetGain(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args);
