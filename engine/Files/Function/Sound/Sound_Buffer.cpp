// The builtins of sounds made from buffers: buffer sounds, the play queues
// that feed buffers to a voice, and recording from capture devices.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/Audio_Runtime.h"

namespace {

// Connects script calls to the audio module's buffer sounds, play queues and recorders. The usual
// path is to test SoundBuiltin_NoAudio, convert the arguments, call one Audio_ function and return
// its value as a real. When that test is true, a body that makes it leaves before converting
// anything and does not write the result. No state is kept here; ids and return values pass
// straight through.
void F_AudioCreateBufferSound(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    // C++ does not fix the order in which the arguments of a call are evaluated, so none of these
    // six conversions may rely on another having run first.
    Result_SetReal(result,
                   Audio_CreateBufferSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                           Arg_GetIndex(args, 3), Arg_GetIndex(args, 4), Arg_GetInt32(args, 5)));
}

void F_AudioFreeBufferSound(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_FreeBufferSound(Arg_GetInt32(args, 0)));
}

void F_AudioCreatePlayQueue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With "-noaudio" the result stays as the caller passed it; no failure value is written.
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
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result,
                       Audio_QueueSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetIndex(args, 2),
                                        Arg_GetIndex(args, 3)));
}

void F_AudioStartRecording(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_StartRecording(Arg_GetInt32(args, 0)));
}

void F_AudioStopRecording(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Audio_StopRecording(Arg_GetInt32(args, 0)));
}

void F_AudioGetRecorderCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The count is whatever the enumeration returns at this call; no number is remembered here
    // between calls.
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_EnumerateRecordingDevices());
}

void F_AudioGetRecorderInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_GetRecorderInfo(Arg_GetInt32(args, 0)));
}

// The third value must cover the highest argument its body reads: audio_create_buffer_sound reads
// args 0 to 5, hence 6.
const BuiltinRow kSoundBufferRows[] = {
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0},
    {"audio_queue_sound", F_AudioQueueSound, 4, 0},
    {"audio_start_recording", F_AudioStartRecording, 1, 0},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
};

}  // namespace

// Stands outside the unnamed namespace, since a name inside it could not be reached from another
// file. The span takes its length from the array, so an added row needs no count changed.
const std::span<const BuiltinRow> g_SoundBufferRows = kSoundBufferRows;
