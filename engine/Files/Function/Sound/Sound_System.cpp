// The builtins of the audio system itself: the MCI command, whether sound is
// on and available, the deprecated music calls and the debug switch; and the
// event that tells the game the system is available.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Register.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"

namespace {

// Answers script calls about the audio system as a whole and posts the event that announces it.
// Availability and the MCI command give fixed answers whatever the command line says, while the
// other builtins do nothing under "-noaudio". The deprecated music calls only print a notice, most
// of them through one helper. The debug switch writes this flag into
// g_CommandLine.debugOverlayFlags, the field the sync group debug call also sets.
constexpr int32_t kSystemAudioDebugFlag = 16;
constexpr int32_t kSystemStatusEvent = 75;

void System_Deprecated(const char* message)
{
    // The message is passed as an argument to "%s" and not as the format, so a percent sign in it
    // would print as it stands.
    if (!SoundBuiltin_NoAudio())
        Console_Printf("%s", message);
}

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

// Gives true without asking Audio_IsOn or checking "-noaudio", so it does not tell whether sound
// is on; audio_system does that. The result is a bool, where audio_system stores a real.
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
    // The check is made here and not left to System_Deprecated, because that helper does not tell
    // its caller whether it printed, and result must stay untouched under "-noaudio".
    if (SoundBuiltin_NoAudio())
        return;
    Console_Printf("audio_music_is_playing :: deprecated function\n");
    Result_SetReal(result, 0.0);
}

void F_AudioMusicGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    System_Deprecated("audio_music_gain :: deprecated function\n");
}

void F_AudioDebug(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The assignment replaces the whole field: 1 stores 16 and drops a sync group flag of 32,
    // while 0 or a negative number clears both.
    if (!SoundBuiltin_NoAudio())
        g_CommandLine.debugOverlayFlags = Arg_GetReal(args, 0) > 0.0 ? kSystemAudioDebugFlag : 0;
}

}  // namespace

void Audio_PostSystemStatusEvent()
{
    // The leading 2 is the number of entries that follow, each written as key, number, text;
    // adding an entry means raising it.
    const int32_t map = DsMap_CreateFromPairs(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
    // The map is passed on by its id and is not destroyed here.
    Async_PostMapEvent(map, kSystemStatusEvent);
}

namespace {

const BuiltinRow kSoundMciRows[] = {
    {"MCI_command", F_MCICommand, 1, 0},
};

const BuiltinRow kSoundSystemRows[] = {
    {"audio_system", F_AudioSystem, 0, 0},
};

const BuiltinRow kSoundAvailableRows[] = {
    {"audio_system_is_available", F_AudioSystemIsAvailable, 0, 0},
};

// The functions ignore their arguments, but the rows keep their counts and places so that scripts
// naming them still find them and later rows keep their index.
const BuiltinRow kSoundMusicRows[] = {
    {"audio_play_music", F_AudioPlayMusic, 2, 0},
    {"audio_stop_music", F_AudioStopMusic, 0, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 0},
    {"audio_music_gain", F_AudioMusicGain, 2, 0},
};

const BuiltinRow kSoundDebugRows[] = {
    {"audio_debug", F_AudioDebug, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_SoundMciRows = kSoundMciRows;
const std::span<const BuiltinRow> g_SoundSystemRows = kSoundSystemRows;
const std::span<const BuiltinRow> g_SoundAvailableRows = kSoundAvailableRows;
const std::span<const BuiltinRow> g_SoundMusicRows = kSoundMusicRows;
const std::span<const BuiltinRow> g_SoundDebugRows = kSoundDebugRows;
