#include "Files/Function/Sound/Sound_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Sound/Sound_Builtins.h"

namespace {

const BuiltinRow kAudioRows[] = {
    {"audio_play_sound", F_AudioPlaySound, BUILTIN_ANY_ARGUMENTS, 0},
    {"audio_play_sound_on", F_AudioPlaySoundOn, BUILTIN_ANY_ARGUMENTS, 0},
    {"audio_play_sound_at", F_AudioPlaySoundAt, BUILTIN_ANY_ARGUMENTS, 0},
    {"audio_stop_sound", F_AudioStopSound, 1, 0},
    {"audio_pause_sound", F_AudioPauseSound, 1, 0},
    {"audio_resume_sound", F_AudioResumeSound, 1, 0},
    {"audio_pause_all", F_AudioPauseAll, 0, 0},
    {"audio_resume_all", F_AudioResumeAll, 0, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1, 0},
    {"audio_is_paused", F_AudioIsPaused, 1, 0},
    {"audio_exists", F_AudioExists, 1, 0},
    {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1, 0},
    {"audio_get_type", F_AudioGetType, 1, 0},
    {"audio_channel_num", F_AudioChannelNum, 1, 0},
    {"audio_sound_gain", F_AudioSoundGain, 3, 0},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 0},
    {"audio_stop_all", F_AudioStopAll, 0, 0},
    {"audio_sound_length", F_AudioSoundLength, 1, 0},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 0},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 0},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 0},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 0},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
};

}  // namespace

void Audio_InitBuiltins()
{
    Function_AddRows(kAudioRows);
}
