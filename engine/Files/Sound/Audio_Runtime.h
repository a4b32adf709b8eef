// Sound sources made at run time: sync groups, streams from Ogg files and
// buffer sounds taken from buffers.
#pragma once

#include <cstdint>

struct cAudio_Sound;

int32_t Audio_CreateSyncGroup(bool loop);
// The Ogg manager's answer, or -1 when the sound cannot join a group.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);

// 300000 + slot, or -1 when no such file can be read.
int32_t Audio_CreateStream(const char* name);
// 1, or -1 for an id outside the streams or an empty slot.
int32_t Audio_DestroyStream(int32_t id);

// 100000 + slot, or -1 (reported) for bad arguments or data the AL layer refuses.
int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t dataType, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
// 1 when a buffer sound was freed, else 0.
int32_t Audio_FreeBufferSound(int32_t id);
// The buffer sound's record, taken out of the table with its hold on the
// buffer (its slot empty again); null for an id that names none.
cAudio_Sound* Audio_TakeBufferSound(int32_t id);
