// The builtins of sync groups, streams, buffer sounds, play queues and recording.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_Builtins.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Lumbrix/CommandLine.h"

namespace {

// Passes script calls for buffer sounds, sync groups, streams, play queues and recording to the
// audio engine. The functions stand outside the unnamed namespace, so other files can refer to
// them by name. Sync groups are created and joined through Audio_ functions, then started, paused,
// resumed, stopped and destroyed directly on g_OggAudio by the same group number. Apart from
// stopping a recording, the functions do nothing while "-noaudio" is given. The flag below marks
// the sync group display in the debug overlay flags.
constexpr int32_t kRuntimeSyncGroupDebugFlag = 32;

}  // namespace

void F_AudioCreateBufferSound(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    // The six integers are passed in script order, with no range check at this level; the number
    // that comes back is the script's answer.
    Result_SetReal(result,
                   Audio_CreateBufferSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                           Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

void F_AudioFreeBufferSound(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_FreeBufferSound(Arg_GetInt32(args, 0)));
}

void F_AudioCreateSyncGroup(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The argument is read as a real and compared with zero, so 0.5 and 1 count as true, while 0,
    // -1 and NaN count as false.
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
    // The returned number goes to the script unchanged, unlike the start, pause, resume and stop
    // calls, which report nothing.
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
    // The group number goes straight to g_OggAudio; unlike the is-playing query below, this one
    // does not ask whether sound is on.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, g_OggAudio.GetSyncGroupPosition(Arg_GetInt32(args, 0)));
}

void F_AudioSyncGroupDebug(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    const int32_t group = Arg_GetInt32(args, 0);
    // The whole field is assigned, not one bit, so flags set before are lost. Group 3 gives 32,
    // and -1 gives 0, which turns the overlay flags off.
    g_CommandLine.debugOverlayFlags = group == -1 ? 0 : kRuntimeSyncGroupDebugFlag;
    // This runs for -1 too, so g_OggAudio is told that no group is chosen as well as the flags
    // being cleared.
    g_OggAudio.SetDebugSyncGroup(group);
}

void F_AudioSyncGroupIsPlaying(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // && binds tighter than ?:, so both conditions together choose 1.0 or 0.0. While sound is off
    // the answer is 0.0 and g_OggAudio is not asked.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_IsOn() && g_OggAudio.IsSyncGroupPlaying(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioCreateStream(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The only argument in this file read as a string; the number returned is what the script
    // later passes to destroy the stream.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_CreateStream(Arg_GetString(args, 0)));
}

void F_AudioDestroyStream(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_DestroyStream(Arg_GetInt32(args, 0)));
}

void F_AudioCreatePlayQueue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result,
                       Audio_CreatePlayQueue(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_AudioFreePlayQueue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_FreePlayQueue(Arg_GetInt32(args, 0)));
}

void F_AudioQueueSound(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All four arguments are read as integers, the offsets and lengths of a script included, so
    // nothing reaches the queue as a real.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result,
                       Audio_QueueSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                        Arg_GetInt32(args, 3)));
}

void F_AudioStartRecording(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_StartRecording(Arg_GetInt32(args, 0)));
}

void F_AudioStopRecording(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // There is no "-noaudio" check here, so the call reaches Audio_StopRecording and sets result
    // in that mode too, unlike starting a recording.
    Result_SetReal(result, Audio_StopRecording(Arg_GetInt32(args, 0)));
}

void F_AudioGetRecorderCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_EnumerateRecordingDevices());
}

void F_AudioGetRecorderInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The answer is stored as a plain number, whatever Audio_GetRecorderInfo uses it for.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_GetRecorderInfo(Arg_GetInt32(args, 0)));
}
