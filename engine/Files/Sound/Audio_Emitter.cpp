#include "Files/Sound/Audio_Emitter.h"

#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/Audio_Voice.h"

cOwningArrayDelete<CEmitter*> g_AudioEmitters;

CEmitter* Audio_GetEmitter(int32_t id)
{
    if (id < 0 || uint64_t(id) >= g_AudioEmitters.length)
        return nullptr;
    return g_AudioEmitters.data[id];
}

void Audio_EmitterAddVoice(CEmitter* emitter, CNoise* voice)
{
    cArray<CNoise*>& list = emitter->voices;
    for (uint64_t i = 0; i < list.length; ++i) {
        if (!list.data[i] || !list.data[i]->active) {
            list.data[i] = voice;
            return;
        }
    }
    list.SetLength(list.length + 1);
    list.data[list.length - 1] = voice;
}

void Audio_EmitterRemoveVoice(CNoise* voice)
{
    CEmitter* emitter = voice->emitter;
    if (!emitter)
        return;
    cArray<CNoise*>& list = emitter->voices;
    for (uint64_t i = 0; i < list.length; ++i) {
        if (list.data[i] == voice) {
            voice->emitter = nullptr;
            list.data[i] = nullptr;
            return;
        }
    }
}

float Audio_EmitterGain(const CEmitter* emitter)
{
    return emitter ? emitter->gain : 1.0f;
}

float Audio_EmitterPitch(const CEmitter* emitter)
{
    return emitter ? emitter->pitch : 1.0f;
}

int32_t Audio_FalloffALModel(int32_t model)
{
    if (model < 0 || model > 8)
        return -1;
    return model == 0 ? 0 : 0xD000 + model;
}

int32_t Audio_GetEmitterStats(int32_t* lastIndex, int32_t* length)
{
    int32_t filled = 0;
    *lastIndex = -1;
    for (uint64_t i = 0; i < g_AudioEmitters.length; ++i) {
        if (!g_AudioEmitters.data[i])
            continue;
        ++filled;
        *lastIndex = int32_t(i);
    }
    *length = int32_t(g_AudioEmitters.length);
    return filled;
}
