/*
 * Keeps emitters in a table indexed by their id and passes their settings on to the AL sources of
 * the voices playing on them. A make takes the lowest free slot from a two-level bitmap and a free
 * marks the slot there again, so table and bitmap have to change together. Falloff, gain, pitch
 * and listener mask are stored and written to the sources at once, while position and velocity are
 * only stored and reach the sources in Audio_TickEmitters. The tick also drops finished voices,
 * leaving null entries in the voice list that the next added voice fills.
 */
#include "Files/Sound/Audio_Emitter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Platform/ErrorPrint.h"

cOwningArrayDelete<CEmitter*> g_AudioEmitters;

CEmitter* Audio_GetEmitter(int32_t id)
{
    if (id < 0 || uint64_t(id) >= g_AudioEmitters.length)
        return nullptr;
    return g_AudioEmitters.data[id];
}

void Audio_EmitterAddVoice(CEmitter* emitter, CNoise* voice)
{
    // The first null or inactive entry is reused, so the list grows only when each entry holds an
    // active voice. The voice's own emitter pointer is not set here, though
    // Audio_EmitterRemoveVoice goes by it.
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
        // The entry is nulled rather than closed up, so the other voices keep their indices and a
        // loop over the list by index is not upset. Code that walks the list has to expect nulls.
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
    // Model 0 is AL_NONE and the others count up from 0xD000: model 1 gives 0xD001,
    // AL_INVERSE_DISTANCE, and model 2 gives 0xD002, its clamped form.
    return model == 0 ? 0 : 0xD000 + model;
}

int32_t Audio_GetEmitterStats(int32_t* lastIndex, int32_t* length)
{
    int32_t filled = 0;
    *lastIndex = -1;
    for (uint64_t i = 0; i < g_AudioEmitters.length; ++i) {
        // Inactive emitters count as filled, because Audio_FreeEmitter leaves the record in its
        // slot.
        if (!g_AudioEmitters.data[i])
            continue;
        ++filled;
        *lastIndex = int32_t(i);
    }
    *length = int32_t(g_AudioEmitters.length);
    return filled;
}

namespace {

constexpr uint64_t kEmitterGrowth = 8;

// The table's empty and inactive slots, a bit each, and a bit for each word
// of them that has one: a make finds the first in table order without
// walking the live slots before it.
struct EmitterFreeSlots {
    // Slot s is bit s % 64 of words[s / 64]. Slot 70 is bit 6 of words[1], and bit 1 of summary[0]
    // tells that words[1] has a free slot.
    std::vector<uint64_t> words;
    std::vector<uint64_t> summary;
};
EmitterFreeSlots g_EmitterFree;

void Emitter_MarkFree(uint64_t slot)
{
    const uint64_t word = slot / 64;
    if (word >= g_EmitterFree.words.size()) {
        // Both vectors grow with zeroed words, so a slot reads as used until it is marked free.
        g_EmitterFree.words.resize(word + 1);
        g_EmitterFree.summary.resize(word / 64 + 1);
    }
    g_EmitterFree.words[word] |= uint64_t(1) << (slot % 64);
    g_EmitterFree.summary[word / 64] |= uint64_t(1) << (word % 64);
}

void Emitter_MarkUsed(uint64_t slot)
{
    const uint64_t word = slot / 64;
    g_EmitterFree.words[word] &= ~(uint64_t(1) << (slot % 64));
    // The summary bit goes only with the word's last free slot. Emitter_FirstFree relies on this:
    // a set summary bit over a zero word would make it return a slot that is not free.
    if (g_EmitterFree.words[word] == 0)
        g_EmitterFree.summary[word / 64] &= ~(uint64_t(1) << (word % 64));
}

// The first free slot, -1 when none.
int64_t Emitter_FirstFree()
{
    for (size_t s = 0; s < g_EmitterFree.summary.size(); ++s) {
        if (const uint64_t words = g_EmitterFree.summary[s]) {
            // The lowest set bit is the lowest slot. With summary[0] at 2 and words[1] at 0x40,
            // word is 1 and the result is 64 + 6 = 70.
            const size_t word = s * 64 + size_t(std::countr_zero(words));
            return int64_t(word * 64 + size_t(std::countr_zero(g_EmitterFree.words[word])));
        }
    }
    return -1;
}

// Brings a new or reused record to its defaults, so that nothing of a slot's earlier use carries
// over. The voice list is emptied without touching the voices themselves, and the record stays
// inactive until the caller sets the flag.
void Emitter_Reset(CEmitter* emitter)
{
    emitter->x = emitter->y = emitter->z = 0.0f;
    emitter->vx = emitter->vy = emitter->vz = 0.0f;
    emitter->active = false;
    emitter->falloffReference = 100.0f;
    emitter->falloffMaximum = 100000.0f;
    emitter->falloffFactor = 1.0f;
    emitter->gain = 1.0f;
    emitter->pitch = 1.0f;
    emitter->listenerMask = g_AudioDefaultListenerMask;
    emitter->voices.SetLength(0);
}

// Tests that sound is on and the slot is filled, not that the emitter is active. The setters
// therefore still write to a freed record, and callers for whom that matters test active
// themselves.
CEmitter* Emitter_Live(int32_t id)
{
    return Audio_IsOn() ? Audio_GetEmitter(id) : nullptr;
}

// A voice whose stop countdown is running does not count as live, so gain, pitch and mask changes
// pass it by. The index test keeps the lookup in g_AudioSources inside the pool.
bool Emitter_VoiceIsLive(const CNoise* voice)
{
    return voice && voice->active && voice->stopCountdown == 0 && voice->sourceIndex >= 0 &&
        voice->sourceIndex < g_AudioSourceCount;
}

template <typename Act>
void Emitter_ForLiveVoices(CEmitter* emitter, Act act)
{
    for (uint64_t i = 0; i < emitter->voices.length; ++i) {
        CNoise* voice = emitter->voices.data[i];
        if (Emitter_VoiceIsLive(voice))
            act(voice, g_AudioSources[voice->sourceIndex]);
    }
}

}  // namespace

int32_t Audio_CreateEmitter()
{
    if (!Audio_IsOn())
        return -1;
    int64_t slot = Emitter_FirstFree();
    if (slot < 0) {
        // The table grows by 8 slots; its block doubles, so that a growth moves
        // nothing most of the time.
        const uint64_t length = g_AudioEmitters.length;
        // With 16 slots in a block of 16, a make asks for room for 32, and the later growth from
        // 24 to 32 slots then reserves nothing.
        if (length + kEmitterGrowth > g_AudioEmitters.capacity &&
            !g_AudioEmitters.Reserve(std::max(2 * g_AudioEmitters.capacity, length + kEmitterGrowth)))
            return -1;
        if (!g_AudioEmitters.SetLength(length + kEmitterGrowth))
            return -1;
        for (uint64_t i = length; i < g_AudioEmitters.length; ++i)
            Emitter_MarkFree(i);
        // No older slot was free, so the first new one is the lowest. It was marked free with the
        // other seven, and both paths take their slot through Emitter_MarkUsed below.
        slot = int64_t(length);
    }
    Emitter_MarkUsed(uint64_t(slot));
    // A freed slot still has its record, which is used again; only an empty one needs an
    // allocation.
    if (!g_AudioEmitters.data[slot])
        g_AudioEmitters.data[slot] = new CEmitter();
    CEmitter* emitter = g_AudioEmitters.data[slot];
    Emitter_Reset(emitter);
    emitter->active = true;
    return int32_t(slot);
}

void Audio_FreeEmitter(int32_t id)
{
    CEmitter* emitter = Emitter_Live(id);
    // A second free of the same id ends here, so it cannot stop voices or mark the slot again.
    if (!emitter || !emitter->active)
        return;
    for (uint64_t i = 0; i < emitter->voices.length; ++i) {
        CNoise* voice = emitter->voices.data[i];
        if (Emitter_VoiceIsLive(voice))
            Audio_StopSound(voice->instanceId);
    }
    emitter->active = false;
    Emitter_MarkFree(uint64_t(id));
}

void Audio_ResetEmitters()
{
    // The bitmap has to go with the table: a bit left behind would let Audio_CreateEmitter hand
    // out a slot past the table's end.
    g_AudioEmitters.SetLength(0);
    g_EmitterFree.words.clear();
    g_EmitterFree.summary.clear();
}

bool Audio_EmitterExists(int32_t id)
{
    const CEmitter* emitter = Emitter_Live(id);
    return emitter && emitter->active;
}

void Audio_EmitterSetPosition(int32_t id, float x, float y, float z)
{
    if (CEmitter* emitter = Emitter_Live(id)) {
        emitter->x = x;
        emitter->y = y;
        emitter->z = z;
    }
}

void Audio_EmitterSetVelocity(int32_t id, float vx, float vy, float vz)
{
    if (CEmitter* emitter = Emitter_Live(id)) {
        emitter->vx = vx;
        emitter->vy = vy;
        emitter->vz = vz;
    }
}

void Audio_EmitterSetFalloff(int32_t id, float reference, float maximum, float factor)
{
    CEmitter* emitter = Emitter_Live(id);
    if (!emitter)
        return;
    emitter->falloffReference = reference;
    emitter->falloffMaximum = maximum;
    emitter->falloffFactor = factor;
    for (uint64_t i = 0; i < emitter->voices.length; ++i) {
        const CNoise* voice = emitter->voices.data[i];
        if (!Audio_VoiceIsPlaying(voice) || voice->sourceIndex < 0 || voice->sourceIndex >= g_AudioSourceCount)
            continue;
        const uint32_t source = g_AudioSources[voice->sourceIndex];
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        // AL keeps an error until it is read, so one test covers the three calls above. Reading it
        // for each voice keeps one voice's error from being reported for the next.
        if (alGetError() != AL_NO_ERROR)
            Console_Printf("Error updating audio emitter %d\n", int(id));
    }
}

void Audio_EmitterSetGain(int32_t id, float gain)
{
    CEmitter* emitter = Emitter_Live(id);
    // Infinite, it makes the silence past the falloff's end no number, heard at full gain.
    if (!emitter || !std::isfinite(gain))
        return;
    // A negative gain becomes silence. The test above has to come first, since std::max returns
    // its first argument when that is not a number.
    emitter->gain = std::max(gain, 0.0f);
    Emitter_ForLiveVoices(
        emitter, [](CNoise* voice, uint32_t source) { alSourcef(source, AL_GAIN, Audio_VoiceEffectiveGain(voice)); });
}

void Audio_EmitterSetPitch(int32_t id, float pitch)
{
    CEmitter* emitter = Emitter_Live(id);
    // Not a number, the AL sources would keep the pitches they had; infinite,
    // the voices' pitches would be no number either.
    if (!emitter || pitch < 0.0f || !std::isfinite(pitch))
        return;
    // Stored before the walk, so that the voices' effective pitches are worked out after the
    // change. Unlike a negative gain, a negative pitch was refused above; 0 is accepted.
    emitter->pitch = pitch;
    Emitter_ForLiveVoices(
        emitter, [](CNoise* voice, uint32_t source) { alSourcef(source, AL_PITCH, Audio_VoiceEffectivePitch(voice)); });
}

void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask)
{
    CEmitter* emitter = Emitter_Live(id);
    if (!emitter)
        return;
    emitter->listenerMask = int32_t(mask);
    Emitter_ForLiveVoices(emitter, [mask](CNoise* voice, uint32_t source) {
        // The voice keeps its own copy of the mask, which has to match the one on its source.
        voice->listenerMask = int32_t(mask);
        alSourceMask(source, mask);
    });
}

void Audio_SetFalloffModel(int32_t model)
{
    if (!Audio_IsOn())
        return;
    g_AudioFalloffModel = model;
    const int32_t alModel = Audio_FalloffALModel(model);
    if (alModel < 0) {
        Console_Printf("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(uint32_t(alModel));
}

void Audio_TickEmitters()
{
    for (uint64_t e = 0; e < g_AudioEmitters.length; ++e) {
        CEmitter* emitter = g_AudioEmitters.data[e];
        if (!emitter || !emitter->active)
            continue;
        for (uint64_t i = 0; i < emitter->voices.length; ++i) {
            CNoise* voice = emitter->voices.data[i];
            if (!voice)
                continue;
            // A voice that no longer plays stays attached while its stop countdown runs. After
            // that the link is cut on both sides, in the voice and in the list, so neither points
            // at the other.
            if (!Audio_VoiceIsPlaying(voice) && voice->stopCountdown == 0) {
                voice->active = false;
                voice->hardStopped = false;
                voice->emitter = nullptr;
                emitter->voices.data[i] = nullptr;
                continue;
            }
            // A voice without a source in the pool stays in the list; it just has nothing to move.
            if (voice->sourceIndex < 0 || voice->sourceIndex >= g_AudioSourceCount)
                continue;
            const uint32_t source = g_AudioSources[voice->sourceIndex];
            alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
            alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
            if (alGetError() != AL_NO_ERROR)
                Console_Printf("Error updating audio emitter %d\n", int(e));
        }
    }
}
