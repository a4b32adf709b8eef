// The builtins of emitters and the listener: where they are and how they
// move, falloff, gains and pitches, the master gain, and listener masks.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Listener.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Platform/ErrorPrint.h"

namespace {

// Null for a bad id, an empty slot or with sound off.
const CEmitter* Emitter_Read(const RValue* args)
{
    // Audio_IsOn is asked first, so with sound off the id is not even converted.
    return Audio_IsOn() ? Audio_GetEmitter(Arg_GetInt32(args, 0)) : nullptr;
}

// The member pointer picks the field, so one body serves all eight emitter getters. There are two
// ways of having no emitter to read: with "-noaudio" the result is left untouched, while a missing
// emitter or sound being off gives neutral.
void Emitter_Get(RValue& result, const RValue* args, float CEmitter::*field, double neutral)
{
    if (SoundBuiltin_NoAudio())
        return;
    const CEmitter* emitter = Emitter_Read(args);
    Result_SetReal(result, emitter ? double(emitter->*field) : neutral);
}

void F_AudioListenerPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // This form has no listener argument, so the coordinates start at args 0;
    // audio_listener_set_position starts them at 1.
    if (!SoundBuiltin_NoAudio())
        Audio_ListenerSetPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_AudioListenerVelocity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_ListenerSetVelocity(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_AudioListenerOrientation(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    float orientation[6];
    // The loop reads the six numbers in script order, which separate arguments of one call would
    // not guarantee.
    for (int i = 0; i < 6; ++i)
        orientation[i] = Arg_GetFloat(args, i);
    Audio_ListenerSetOrientation(orientation);
}

void F_AudioEmitterPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_EmitterSetPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                 Arg_GetFloat(args, 3));
}

void F_AudioEmitterVelocity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_EmitterSetVelocity(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                 Arg_GetFloat(args, 3));
}

void F_AudioEmitterCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // With "-noaudio" no emitter is made and no id is written to the result.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_CreateEmitter());
}

void F_AudioEmitterFree(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_FreeEmitter(Arg_GetInt32(args, 0));
}

void F_AudioFalloffSetModel(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_SetFalloffModel(Arg_GetInt32(args, 0));
}

void F_AudioMasterGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same setting as audio_set_master_gain changes, but without a listener index in front.
    if (!SoundBuiltin_NoAudio())
        Audio_SetMasterGain(Arg_GetFloat(args, 0));
}

void F_AudioEmitterExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_EmitterExists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

// The game hears of a gain or pitch it gave that is no finite number; a
// sequence's audio track, which sets its emitter's every step, does not.
bool Emitter_TakesValue(const RValue* args, const char* builtin, const char* what, float CEmitter::*field)
{
    // Converted before the emitter is looked up, because a conversion may run script code that
    // could free emitters; after the lookup the pointer is used with no further conversion.
    const float value = Arg_GetFloat(args, 1);
    const CEmitter* emitter = Emitter_Read(args);
    // A missing emitter passes too: there is no present value to print, and the call goes on to
    // the setter as usual.
    if (!emitter || std::isfinite(value))
        return true;
    // For an infinite gain on an emitter whose gain is 0.5 this prints "audio_emitter_gain: gain
    // inf is not a finite number, the gain stays 0.5".
    Console_Printf("%s: %s %g is not a finite number, the %s stays %g\n", builtin, what, double(value), what,
                   double(emitter->*field));
    // False keeps the caller from calling the setter, which is what makes the message's "stays"
    // true.
    return false;
}

void F_AudioEmitterGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The tests run from left to right, so with "-noaudio" no value is checked and no message
    // printed.
    if (!SoundBuiltin_NoAudio() && Emitter_TakesValue(args, "audio_emitter_gain", "gain", &CEmitter::gain))
        Audio_EmitterSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_AudioEmitterPitch(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The word and the member pointer must name the same field, since the message prints both the
    // word and that field's value.
    if (!SoundBuiltin_NoAudio() && Emitter_TakesValue(args, "audio_emitter_pitch", "pitch", &CEmitter::pitch))
        Audio_EmitterSetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_AudioEmitterFalloff(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                Arg_GetFloat(args, 3));
}

void F_AudioEmitterGetGain(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing emitter reads as gain 0, that is, silent.
    Emitter_Get(result, args, &CEmitter::gain, 0.0);
}

void F_AudioEmitterGetPitch(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The neutral pitch is 1, which leaves the playing speed unchanged; 0 would not be neutral
    // here.
    Emitter_Get(result, args, &CEmitter::pitch, 1.0);
}

void F_AudioEmitterGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing emitter reads as 0 on each axis, the same as one at the origin;
    // audio_emitter_exists can tell them apart.
    Emitter_Get(result, args, &CEmitter::x, 0.0);
}

void F_AudioEmitterGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Emitter_Get(result, args, &CEmitter::y, 0.0);
}

void F_AudioEmitterGetZ(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Emitter_Get(result, args, &CEmitter::z, 0.0);
}

void F_AudioEmitterGetVx(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing emitter reads as standing still.
    Emitter_Get(result, args, &CEmitter::vx, 0.0);
}

void F_AudioEmitterGetVy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Emitter_Get(result, args, &CEmitter::vy, 0.0);
}

void F_AudioEmitterGetVz(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Emitter_Get(result, args, &CEmitter::vz, 0.0);
}

void F_AudioListenerSetPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The only listener is number 0; a call for another number does nothing and reports nothing.
    // With the listener in args 0, the coordinates move up to args 1 to 3.
    if (!SoundBuiltin_NoAudio() && Arg_GetInt32(args, 0) == 0)
        Audio_ListenerSetPosition(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_AudioListenerSetVelocity(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio() && Arg_GetInt32(args, 0) == 0)
        Audio_ListenerSetVelocity(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_AudioListenerSetOrientation(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Leaves before the six numbers are converted when the listener is not number 0.
    if (SoundBuiltin_NoAudio() || Arg_GetInt32(args, 0) != 0)
        return;
    float orientation[6];
    // Reads args 1 to 6, since args 0 is the listener; hence the 7 in this builtin's row.
    for (int i = 0; i < 6; ++i)
        orientation[i] = Arg_GetFloat(args, i + 1);
    Audio_ListenerSetOrientation(orientation);
}

void F_AudioListenerGetData(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // For a listener other than 0 the data is not asked for, and script gets -1.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Arg_GetInt32(args, 0) == 0 ? Audio_ListenerGetData() : -1);
}

void F_AudioSetMasterGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio() && Arg_GetInt32(args, 0) == 0)
        Audio_SetMasterGain(Arg_GetFloat(args, 1));
}

void F_AudioGetMasterGain(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Another listener's gain reads as 0, where the data and info queries answer -1.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Arg_GetInt32(args, 0) == 0 ? Audio_GetMasterGain() : 0.0);
}

void F_AudioSoundGetListenerMask(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    // Voices are searched only while sound is on; otherwise the null leads to the default below.
    const CNoise* voice = Audio_IsOn() ? Audio_FindVoice(Arg_GetInt32(args, 0)) : nullptr;
    // The mask is stored signed, so it is made unsigned before it is widened: a stored -1 reads as
    // 4294967295, not as -1. Without a voice the answer is 1, the lowest bit alone.
    Result_SetReal(result, voice ? double(uint32_t(voice->listenerMask)) : 1.0);
}

void F_AudioSoundSetListenerMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio() || !Audio_IsOn())
        return;
    // Read before the voice is found: reading a struct runs script code, which
    // may stop the sound or free every voice (audio_channel_num).
    const int32_t id = Arg_GetInt32(args, 0);
    const uint32_t mask = Arg_GetUInt32(args, 1);
    CNoise* voice = Audio_FindVoice(id);
    // The conversions above may themselves have ended the sound, so a voice that is not found is a
    // normal case and is passed over silently.
    if (!voice)
        return;
    // Stored even when the voice has no source at the moment, so the getter returns the new mask
    // either way.
    voice->listenerMask = int32_t(mask);
    // The index is checked at both ends before it is used on the source table: with 32 sources, -1
    // and 32 are both skipped, and only the voice's own field changes.
    if (voice->sourceIndex >= 0 && voice->sourceIndex < g_AudioSourceCount)
        alSourceMask(g_AudioSources[voice->sourceIndex], mask);
}

void F_AudioEmitterGetListenerMask(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    const CEmitter* emitter = Emitter_Read(args);
    // Made unsigned before widening, as for a voice's mask; a missing emitter reads as 1.
    Result_SetReal(result, emitter ? double(uint32_t(emitter->listenerMask)) : 1.0);
}

void F_AudioEmitterSetListenerMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_EmitterSetListenerMask(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

void F_AudioGetListenerMask(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Does not ask Audio_IsOn, so the default can be read while sound is off, although the setter
    // below then ignores a new one.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, double(uint32_t(g_AudioDefaultListenerMask)));
}

void F_AudioSetListenerMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Changes only the default; the listenerMask fields of existing voices and emitters are not
    // touched here.
    if (!SoundBuiltin_NoAudio() && Audio_IsOn())
        g_AudioDefaultListenerMask = int32_t(Arg_GetUInt32(args, 0));
}

void F_AudioGetListenerInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Like audio_listener_get_data, this answers -1 for a listener other than 0.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Arg_GetInt32(args, 0) == 0 ? Audio_ListenerGetInfo() : -1);
}

void F_AudioGetListenerCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // A fixed number that agrees with the tests against listener 0 in this file; supporting more
    // listeners would mean changing both.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, 1.0);
}

// The rows are split over seven tables, each with its own span at the end of the file, so each
// group can be registered on its own. Moving a row to another table changes its place in the order
// of registration.
const BuiltinRow kSoundPositionRows[] = {
    {"audio_listener_position", F_AudioListenerPosition, 3, 0},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 0},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 0},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, 0},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 0},
};

const BuiltinRow kSoundEmitterRows[] = {
    {"audio_emitter_create", F_AudioEmitterCreate, 0, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1, 0},
};

const BuiltinRow kSoundFalloffRows[] = {
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 0},
};

// Holds audio_emitter_exists as well, which the table's name does not suggest.
const BuiltinRow kSoundMasterGainRows[] = {
    {"audio_master_gain", F_AudioMasterGain, 1, 0},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, 0},
};

const BuiltinRow kSoundEmitterMixRows[] = {
    {"audio_emitter_gain", F_AudioEmitterGain, 2, 0},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 0},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 0},
};

// Besides the builtins that take a listener index, this table holds the eight emitter getters. The
// index adds one to the argument count: audio_listener_set_position has 4 where
// audio_listener_position has 3.
const BuiltinRow kSoundListenerRows[] = {
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 0},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 0},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 0},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 0},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 0},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1, 0},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1, 0},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1, 0},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 0},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 0},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 0},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, 0},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, 0},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, 0},
};

const BuiltinRow kSoundListenerMaskRows[] = {
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 0},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 0},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 0},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 0},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 0},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 0},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 0},
};

}  // namespace

// The spans only point at the tables above and copy no rows; the tables have static storage, so
// the spans stay valid for the whole run.
const std::span<const BuiltinRow> g_SoundPositionRows = kSoundPositionRows;
const std::span<const BuiltinRow> g_SoundEmitterRows = kSoundEmitterRows;
const std::span<const BuiltinRow> g_SoundFalloffRows = kSoundFalloffRows;
const std::span<const BuiltinRow> g_SoundMasterGainRows = kSoundMasterGainRows;
const std::span<const BuiltinRow> g_SoundEmitterMixRows = kSoundEmitterMixRows;
const std::span<const BuiltinRow> g_SoundListenerRows = kSoundListenerRows;
const std::span<const BuiltinRow> g_SoundListenerMaskRows = kSoundListenerMaskRows;
