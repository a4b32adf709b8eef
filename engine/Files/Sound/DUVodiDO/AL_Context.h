// What the layer's files share: the current context under its lock, the
// error word and the lookups by name.
#pragma once

#include <cstdint>

#include "Files/Sound/DUVodiDO/AL_Records.h"

// The current context with its mutex held for the scope; empty without one.
class ALContextLock {
public:
    ALContextLock();
    ~ALContextLock();
    ALContextLock(const ALContextLock&) = delete;
    ALContextLock& operator=(const ALContextLock&) = delete;

    VXALContext* Context() const { return m_context; }
    explicit operator bool() const { return m_context != nullptr; }

protected:
    explicit ALContextLock(VXALContext* context);

private:
    VXALContext* m_context;
};

// The same for a device thread: the context cannot be destroyed between
// being found current and being locked.
class ALMixerLock : public ALContextLock {
public:
    ALMixerLock();
};

// Stores a failing call's code in the process-wide word and the context.
void AL_SetError(VXALContext* context, uint32_t code);

// Live sources (the active list) and buffers; null for any other name.
VXALSource* AL_FindSource(VXALContext* context, uint32_t name);
VXALBuffer* AL_FindBuffer(VXALContext* context, uint32_t name);

// Seconds into the current buffer while the source plays or is paused, else 0.
float AL_SourceSecOffset(const VXALSource* source);
