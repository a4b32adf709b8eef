// Play queues: one voice whose source plays buffer sounds one after another,
// with event 74 for every buffer it has played.
#pragma once

#include <cstdint>

struct CNoise;

// 200000 + slot, or -1 (reported) for a bad format or channel kind.
int32_t Audio_CreatePlayQueue(int32_t dataType, int32_t rate, int32_t channels);
// The queue voice's instance id, or -1.
int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length);
// 1 when a queue was freed, else 0.
int32_t Audio_FreePlayQueue(int32_t queueId);
// Frees the buffer sounds the voice's source has played and posts event 74
// for each, with the shutdown flag.
void Audio_ProcessQueueBuffers(CNoise* voice, int32_t queueId, bool shutdown);
// The queue's own voice while it is still the one the queue took (same slot,
// same instance id), else null: never another sound's.
CNoise* Audio_QueueVoice(int32_t queueId);
// The voice becomes the queue's under its instance id now; a play of the
// queue gives it a new one.
void Audio_QueueHoldVoice(int32_t queueId, const CNoise* voice);
// Shutdown: the buffer sounds still queued on play queues' sources.
void Audio_FreeQueuedSounds();
