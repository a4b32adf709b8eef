// The builtins of playing sounds: the three play calls and everything that
// acts on sounds by id: stopping, pausing, gains, pitches, lengths, names and
// track positions.
#include <cmath>

#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Sound/Sound_NoAudio.h"
#include "Files/Function/Sound/Sound_Rows.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Platform/ErrorPrint.h"

namespace {

// Turns script play calls into an AudioPlayRequest and passes calls about sounds, by id, to the
// Audio_ functions. The three play calls share one path: check the argument count, build a request
// from the required arguments, let Play_ReadOptions overwrite single fields, then start it with
// Audio_PlaySound and return its number. The other functions are thin: read arguments, make one
// call, store the answer if there is one. The rows are split over several tables because the
// registrar places other files' rows between them.
bool Play_IsUndefined(const RValue* args, int index)
{
    return args[index].kind == VALUE_UNDEFINED;
}

// A pitch that is no number is refused: the sound plays at the request's own.
void Play_ReadPitch(AudioPlayRequest* request, const char* caller, float pitch)
{
    // The test has to be explicit, because NaN fails every ordered comparison and would slip
    // through a range check.
    if (std::isnan(pitch)) {
        Console_Printf("%s: pitch %g is not a number, the sound plays at pitch %g\n", caller, double(pitch),
                       double(request->pitch));
        // Returning here leaves request->pitch as the request was built, which is the value just
        // printed.
        return;
    }
    // NaN alone is held back; zero, negative and infinite pitches are passed on as given.
    request->pitch = pitch;
}

// Gain, offset, pitch and mask from args[first...]; the plain play skips
// undefined values, the others take them as they come.
void Play_ReadOptions(AudioPlayRequest* request, const char* caller, int argc, RValue* args, int first,
                      bool skipUndefined)
{
    // The count is tested first, so args[index] is not touched beyond the end. With first = 3 and
    // five arguments, indexes 3 and 4 are read, while 5 > 5 fails and the pitch keeps its default.
    const auto wanted = [&](int index) { return argc > index && !(skipUndefined && Play_IsUndefined(args, index)); };
    if (wanted(first))
        request->gain = Arg_GetFloat(args, first);
    if (wanted(first + 1))
        request->startOffset = Arg_GetFloat(args, first + 1);
    // The pitch goes through its own reader because it can be refused; caller is needed only for
    // that message.
    if (wanted(first + 2))
        Play_ReadPitch(request, caller, Arg_GetFloat(args, first + 2));
    // The mask depends on the count alone: an undefined value here is converted even when
    // skipUndefined is set.
    if (argc > first + 3)
        request->listenerMask = Arg_GetUInt32(args, first + 3);
}

void F_AudioPlaySound(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    // The row accepts any number of arguments, so the count must be checked before args[0] to
    // args[2] are read. On failure result stays untouched and nothing plays.
    if (argc < 3) {
        Error_Print("audio_play_sound requires at least 3 arguments");
        return;
    }
    AudioPlayRequest request = Audio_MakeRequest(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetBool(args, 2));
    // Seven is three required arguments plus four options. A longer call still plays, but with
    // none of its options: with eight arguments even the gain at index 3 is ignored.
    if (argc <= 7)
        Play_ReadOptions(&request, "audio_play_sound", argc, args, 3, true);
    Result_SetReal(result, Audio_PlaySound(request));
}

// Follows the plain play call with one more required argument, so its options start at index 4.
// The flag comes before the number here (args[2], then args[3]), the reverse of the plain call.
void F_AudioPlaySoundOn(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    if (argc < 4) {
        Error_Print("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayRequest request = Audio_MakeRequestOn(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetBool(args, 2),
                                                   Arg_GetFloat(args, 3));
    // Four required arguments plus four options make eight. With false, an undefined gain is not
    // skipped but goes to Arg_GetFloat, so a script cannot use undefined as a placeholder as it
    // can in audio_play_sound.
    if (argc <= 8)
        Play_ReadOptions(&request, "audio_play_sound_on", argc, args, 4, false);
    Result_SetReal(result, Audio_PlaySound(request));
}

void F_AudioPlaySoundAt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    if (argc < 9) {
        Error_Print("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    // Declared at function level so that the array is still alive when Audio_PlaySound runs.
    float position[6];
    // The six numbers follow the sound id: i = 0 reads args[1] and i = 5 reads args[6], which
    // leaves args[7] and args[8] for the flag and the number after them.
    for (int i = 0; i < 6; ++i)
        position[i] = Arg_GetFloat(args, 1 + i);
    AudioPlayRequest request = Audio_MakeRequestAt(Arg_GetInt32(args, 0), Arg_GetBool(args, 7), Arg_GetFloat(args, 8),
                                                   position);
    // Nine required arguments plus four options make thirteen, with the options at indexes 9 to
    // 12.
    if (argc <= 13)
        Play_ReadOptions(&request, "audio_play_sound_at", argc, args, 9, false);
    Result_SetReal(result, Audio_PlaySound(request));
}

void F_AudioStopSound(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_StopSound(Arg_GetInt32(args, 0));
}

void F_AudioPauseSound(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_PauseSound(Arg_GetInt32(args, 0));
}

void F_AudioResumeSound(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_ResumeSound(Arg_GetInt32(args, 0));
}

// Takes no id and reads no argument, which is why its row can state a count of 0.
void F_AudioPauseAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SoundBuiltin_NoAudio())
        Audio_PauseAll();
}

void F_AudioResumeAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SoundBuiltin_NoAudio())
        Audio_ResumeAll();
}

void F_AudioIsPlaying(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_IsPlaying(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioIsPaused(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_IsPaused(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

// Asks the same question as audio_exists but without the "-noaudio" check, so a script gets 1.0 or
// 0.0 in that mode too, where audio_exists leaves result alone.
void F_AudioSoundIsPlayable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Audio_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_AudioGetType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_GetType(Arg_GetInt32(args, 0)));
}

void F_AudioChannelNum(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The count is read with Arg_GetSize, not with Arg_GetInt32 as the ids are.
    if (!SoundBuiltin_NoAudio())
        Audio_SetChannelCount(Arg_GetSize(args, 0));
}

void F_AudioSoundGain(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_SoundSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_AudioSoundPitch(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_SoundSetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_AudioStopAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    if (!SoundBuiltin_NoAudio())
        Audio_StopAll(false);
}

void F_AudioSoundLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_SoundLength(Arg_GetInt32(args, 0)));
}

void F_AudioSoundGetGain(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_SoundGetGain(Arg_GetInt32(args, 0)));
}

void F_AudioSoundGetPitch(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_SoundGetPitch(Arg_GetInt32(args, 0)));
}

void F_AudioGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (SoundBuiltin_NoAudio())
        return;
    const char* name = Audio_GetName(Arg_GetInt32(args, 0));
    // A null name is replaced by this text, so the script receives an ordinary string and not an
    // undefined value.
    Result_SetString(result, name ? name : "<undefined>");
}

void F_AudioSoundSetTrackPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Audio_SetTrackPos(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_AudioSoundGetTrackPosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!SoundBuiltin_NoAudio())
        Result_SetReal(result, Audio_GetTrackPos(Arg_GetInt32(args, 0)));
}

// These functions check argc themselves, so the rows accept any count. The other rows of this file
// state fixed counts, which their functions rely on.
const BuiltinRow kSoundPlayRows[] = {
    {"audio_play_sound", F_AudioPlaySound, BUILTIN_ANY_ARGUMENTS, 0},
    {"audio_play_sound_on", F_AudioPlaySoundOn, BUILTIN_ANY_ARGUMENTS, 0},
    {"audio_play_sound_at", F_AudioPlaySoundAt, BUILTIN_ANY_ARGUMENTS, 0},
};

// Kept apart from the play rows because the registrar adds the falloff rows between the two.
// Merging the tables would shift the index of later rows.
const BuiltinRow kSoundControlRows[] = {
    {"audio_stop_sound", F_AudioStopSound, 1, 0},     {"audio_pause_sound", F_AudioPauseSound, 1, 0},
    {"audio_resume_sound", F_AudioResumeSound, 1, 0}, {"audio_pause_all", F_AudioPauseAll, 0, 0},
    {"audio_resume_all", F_AudioResumeAll, 0, 0},     {"audio_is_playing", F_AudioIsPlaying, 1, 0},
    {"audio_is_paused", F_AudioIsPaused, 1, 0},       {"audio_exists", F_AudioExists, 1, 0},
};

// A table of one row, since the availability row must come before it and the master gain rows
// after it.
const BuiltinRow kSoundPlayableRows[] = {
    {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1, 0},
};

const BuiltinRow kSoundTypeRows[] = {
    {"audio_get_type", F_AudioGetType, 1, 0},
};

// Stands between the emitter mix rows and the music rows in registration order.
const BuiltinRow kSoundChannelRows[] = {
    {"audio_channel_num", F_AudioChannelNum, 1, 0},
};

// Stopping every sound sits between pitch and length on purpose: the place in the table sets the
// row's index, so sorting by topic would change which function compiled code reaches.
const BuiltinRow kSoundGainRows[] = {
    {"audio_sound_gain", F_AudioSoundGain, 3, 0},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 0},
    {"audio_stop_all", F_AudioStopAll, 0, 0},
    {"audio_sound_length", F_AudioSoundLength, 1, 0},
};

const BuiltinRow kSoundTrackRows[] = {
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 0},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 0},
    {"audio_get_name", F_AudioGetName, 1, 0},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 0},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 0},
};

}  // namespace

// A const object at namespace scope is private to its file by default. The extern declarations in
// Sound_Rows.h give these spans external linkage, so that include must stay for the registrar to
// link.
const std::span<const BuiltinRow> g_SoundPlayRows = kSoundPlayRows;
const std::span<const BuiltinRow> g_SoundControlRows = kSoundControlRows;
const std::span<const BuiltinRow> g_SoundPlayableRows = kSoundPlayableRows;
const std::span<const BuiltinRow> g_SoundTypeRows = kSoundTypeRows;
const std::span<const BuiltinRow> g_SoundChannelRows = kSoundChannelRows;
const std::span<const BuiltinRow> g_SoundGainRows = kSoundGainRows;
const std::span<const BuiltinRow> g_SoundTrackRows = kSoundTrackRows;
