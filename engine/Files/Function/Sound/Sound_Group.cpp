// The builtins of audio groups: loading and unloading them, their progress
// and names, and stopping and fading what they play.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Voice.h"

namespace {

// Carries script calls about audio groups to the audio group set and to the list of voices. Nearly
// every function here takes a group number from args[0], passes it on and stores the answer as a
// number or a string; stopping a group is the exception, as it walks g_AudioVoices itself. While
// "-noaudio" is given, the functions return before reading an argument and leave result as the
// caller set it. The table at the end binds script names to functions.
void F_AudioGroupLoad(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, AudioGroupSet_Load(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGroupUnload(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, AudioGroupSet_Unload(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGroupIsLoaded(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, AudioGroupSet_IsLoaded(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGroupLoadProgress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, AudioGroupSet_GetProgress(Arg_GetInt32(args, 0)));
}

void F_AudioGroupName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetString(result, AudioGroupSet_GetName(Arg_GetInt32(args, 0)));
}

void F_AudioGroupStopAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The second test keeps the voice list from being walked while sound is off.
    if (SoundBuiltin_NoAudio() || !Audio_IsOn())
        return;
    const int32_t group = Arg_GetInt32(args, 0);
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        // An empty slot, an inactive voice and a sound id that finds no sound all end as a null
        // sound, so one test below skips all three.
        const cAudio_Sound* sound = voice && voice->active ? Audio_GetSound(voice->soundId) : nullptr;
        // The group belongs to the sound, not to the voice. With active voices on sounds of groups
        // 1, 2 and 1, an argument of 1 stops the first and the third.
        if (sound && sound->group == group)
            Audio_StopVoice(voice, false);
    }
}

void F_AudioGroupSetGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_GroupSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// The functions index args without looking at argc, so the count in a row must cover the highest
// index read: setting the gain reads args[2], hence 3.
const BuiltinRow kSoundGroupRows[] = {
    {"audio_group_load", F_AudioGroupLoad, 1, 0},
    {"audio_group_unload", F_AudioGroupUnload, 1, 0},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
    {"audio_group_name", F_AudioGroupName, 1, 0},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_SoundGroupRows = kSoundGroupRows;
