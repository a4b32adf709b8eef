#include "Files/Sound/Audio_Voice.h"

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/DUVodiDO/AL.h"

void Audio_StopVoice(CNoise*, bool) { }

void Audio_ReleaseVoice(CNoise*) { }

void Audio_StopGroupVoices(int32_t) { }

float Audio_EmitterGain(const CEmitter*)
{
    return 1.0f;
}

int32_t Audio_EmitterCounts(int32_t* lastIndex, int32_t* length)
{
    *lastIndex = -1;
    *length = 0;
    return 0;
}

bool Audio_GroupIsIdle(int32_t group)
{
    for (uint64_t i = 0; i < g_AudioVoices.length; ++i) {
        const CNoise* voice = g_AudioVoices.data[i];
        if (!voice || !voice->active)
            continue;
        const cAudio_Sound* sound = Audio_GetSound(voice->soundId);
        if (sound && sound->group == group)
            return false;
    }
    return true;
}

void Audio_FreeSoundBuffer(cAudio_Sound* sound)
{
    if (!sound || sound->alBuffer <= 0 || !alIsBuffer(uint32_t(sound->alBuffer)))
        return;
    const uint32_t name = uint32_t(sound->alBuffer);
    alDeleteBuffers(1, &name);
    sound->alBuffer = -1;
}
