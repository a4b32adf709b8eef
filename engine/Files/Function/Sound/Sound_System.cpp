// The builtins of the audio system itself: its state, names, audio groups,
// the debug switch, the deprecated music calls and the MCI command.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_Builtins.h"
#include "Files/Function/Sound/Sound_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kSystemAudioDebugFlag = 16;
constexpr int32_t kSystemStatusEvent = 75;

void System_Deprecated(const char* message)
{
    if (!SoundBuiltin_NoAudio())
        Console_Printf("%s", message);
}

}  // namespace

void F_MCICommand(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Command strings are never handed to the system: they can open and write files.
    Result_SetString(result, "");
}

void F_AudioSystem(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_IsOn() ? 1.0 : 0.0);
}

void F_AudioSystemIsAvailable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetBool(result, true);
}

void F_AudioPlayMusic(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_play_music :: deprecated function\n");
}

void F_AudioStopMusic(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_stop_music :: deprecated function\n");
}

void F_AudioPauseMusic(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_pause_music :: deprecated function\n");
}

void F_AudioResumeMusic(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_resume_music :: deprecated function\n");
}

void F_AudioMusicIsPlaying(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (SoundBuiltin_NoAudio())
        return;
    Console_Printf("audio_music_is_playing :: deprecated function\n");
    Result_SetReal(result, 0.0);
}

void F_AudioMusicGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_music_gain :: deprecated function\n");
}

void F_AudioGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    const char* name = Audio_GetName(Arg_GetInt32(args, 0));
    Result_SetString(result, name ? name : "<undefined>");
}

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
    if (SoundBuiltin_NoAudio() || !Audio_IsOn())
        return;
    const int32_t group = Arg_GetInt32(args, 0);
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        CNoise* voice = g_AudioVoices.data[i];
        const cAudio_Sound* sound = voice && voice->active ? Audio_GetSound(voice->soundId) : nullptr;
        if (sound && sound->group == group)
            Audio_StopVoice(voice, false);
    }
}

void F_AudioDebug(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_CommandLine.debugOverlayFlags = Arg_GetReal(args, 0) > 0.0 ? kSystemAudioDebugFlag : 0;
}

void Audio_PostSystemStatusEvent()
{
    const int32_t map = DsMap_CreateFromPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
    Async_PostMapEvent(map, kSystemStatusEvent);
}
