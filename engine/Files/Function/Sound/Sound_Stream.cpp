// The builtins of sync groups and streams: the sounds the Ogg thread
// decodes as they play.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Lumbrix/CommandLine.h"

namespace {

// Binds the script names of sync groups and streams to functions that are private to this file. A
// group is created first, sounds are added to it by number, and the same number then drives
// playback through g_OggAudio. Streams are created from a string and destroyed by number. While
// "-noaudio" is given, each function returns before reading its arguments, so result keeps what
// the caller put there. The flag below goes into g_CommandLine.debugOverlayFlags, a field that
// audio_debug writes as well.
constexpr int32_t kStreamSyncGroupDebugFlag = 32;

void F_AudioCreateSyncGroup(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Any number above zero counts as true, fractions included: 0.25 passes true, 0 and -2 pass
    // false.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_CreateSyncGroup(Arg_GetReal(args, 0) > 0.0));
}

void F_AudioDestroySyncGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_OggAudio.DestroySyncGroup(Arg_GetInt32(args, 0));
}

void F_AudioPlayInSyncGroup(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_PlayInSyncGroup(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}

void F_AudioStartSyncGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_OggAudio.PlaySyncGroup(Arg_GetInt32(args, 0));
}

void F_AudioPauseSyncGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_OggAudio.PauseSyncGroup(Arg_GetInt32(args, 0));
}

void F_AudioResumeSyncGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_OggAudio.ResumeSyncGroup(Arg_GetInt32(args, 0));
}

void F_AudioStopSyncGroup(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        g_OggAudio.StopSyncGroup(Arg_GetInt32(args, 0));
}

void F_AudioSyncGroupGetTrackPos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, g_OggAudio.GetSyncGroupPosition(Arg_GetInt32(args, 0)));
}

void F_AudioSyncGroupDebug(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    const int32_t group = Arg_GetInt32(args, 0);
    // Assigning the field replaces whatever audio_debug stored there, so the later of the two
    // calls decides what it holds. Group 0 is a real choice and gives 32; only -1 clears the
    // field.
    g_CommandLine.debugOverlayFlags = group == -1 ? 0 : kStreamSyncGroupDebugFlag;
    g_OggAudio.SetDebugSyncGroup(group);
}

void F_AudioSyncGroupIsPlaying(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Audio_IsOn comes first, so with sound off the query ends in 0.0 without reading the argument
    // or touching g_OggAudio.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_IsOn() && g_OggAudio.IsSyncGroupPlaying(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioCreateStream(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_CreateStream(Arg_GetString(args, 0)));
}

void F_AudioDestroyStream(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_DestroyStream(Arg_GetInt32(args, 0)));
}

// The registrar adds this run after the listener mask rows and before the debug row. Compiled code
// calls rows by index, so inserting or moving a row here shifts those behind it.
const BuiltinRow kSoundStreamRows[] = {
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
    {"audio_create_stream", F_AudioCreateStream, 1, 0},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
};

}  // namespace

// The span only refers to the table, which has static storage and so outlives every use of it.
const std::span<const BuiltinRow> g_SoundStreamRows = kSoundStreamRows;
