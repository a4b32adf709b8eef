// The current context, its creation and destruction, the error word and the
// lookups by name.
#include "Files/Sound/DUVodiDO/AL_Context.h"

#include <atomic>
#include <mutex>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Platform/MemoryManager.h"

namespace {

// Replaced only under g_ALContextSwitch, but loaded without it by alcGetCurrentContext and
// ContextLock_Current.
std::atomic<VXALContext*> g_ALCurrentContext{nullptr};
// Held by a device thread from finding the current context to locking it, and
// by alcDestroyContext while it takes the context away.
std::mutex g_ALContextSwitch;
// Plain in the layer's shape, atomic so that every thread may write it.
std::atomic<uint32_t> g_ALErrorWord{AL_NO_ERROR};

// Returns the context locked, or null with nothing locked. It does not take g_ALContextSwitch
// itself, so a caller outside the mixer must not overlap alcDestroyContext.
VXALContext* ContextLock_Current()
{
    VXALContext* context = g_ALCurrentContext.load();
    if (context)
        Mutex_Lock(&context->lock);
    return context;
}

VXALContext* ContextLock_CurrentForMixer()
{
    // Taken before the context's lock and released on return, while that lock stays held. A thread
    // holding a context's lock must therefore not call alcMakeContextCurrent or alcDestroyContext,
    // or the two could wait on each other.
    std::lock_guard<std::mutex> guard(g_ALContextSwitch);
    return ContextLock_Current();
}

void Context_FreeRecords(VXALContext* context)
{
    auto freeSources = [](VXALSource* source) {
        while (source) {
            VXALSource* next = source->next;
            delete source;
            source = next;
        }
    };
    // Deleted sources are kept in freeSources, so both lists are freed.
    freeSources(context->sourcesHead);
    freeSources(context->freeSources);
    for (VXALBuffer* buffer = context->buffersHead; buffer;) {
        VXALBuffer* next = buffer->next;
        if (buffer->flags & kALBufferOwnsData)
            MemoryManager_Free(const_cast<uint8_t*>(buffer->data));
        MemoryManager_Free(buffer->debugName);
        delete buffer;
        buffer = next;
    }
}

}  // namespace

ALContextLock::ALContextLock() : m_context(ContextLock_Current()) { }

// Takes over a lock already held; the destructor releases it.
ALContextLock::ALContextLock(VXALContext* context) : m_context(context) { }

ALContextLock::~ALContextLock()
{
    if (m_context)
        Mutex_Unlock(&m_context->lock);
}

ALMixerLock::ALMixerLock() : ALContextLock(ContextLock_CurrentForMixer()) { }

void AL_SetError(VXALContext* context, uint32_t code)
{
    // A later error replaces an unread one; a null context sets only the global word.
    g_ALErrorWord = code;
    if (context)
        context->lastError = code;
}

uint32_t alGetError()
{
    // Reads and clears in one step, so an error stored by another thread in between is not lost.
    return g_ALErrorWord.exchange(AL_NO_ERROR);
}

VXALSource* AL_FindSource(VXALContext* context, uint32_t name)
{
    const auto found = context->sourcesByName.find(name);
    return found == context->sourcesByName.end() ? nullptr : found->second;
}

VXALBuffer* AL_FindBuffer(VXALContext* context, uint32_t name)
{
    const auto found = context->buffersByName.find(name);
    return found == context->buffersByName.end() ? nullptr : found->second;
}

VXALContext* alcCreateContext(ALCdevice_struct* device)
{
    auto* context = new (std::nothrow) VXALContext{};
    if (!context)
        return nullptr;
    context->device = device;
    // The listener starts with Y up, facing negative Z.
    context->listenerUp[1] = 1.0f;
    context->listenerAt[2] = -1.0f;
    context->listenerGain = 1.0f;
    context->dopplerFactor = 1.0f;
    context->dopplerVelocity = 1.0f;
    context->speedOfSound = 343.3f;
    context->playMask = 1;
    // Counting from 1 leaves 0 as no valid name.
    context->nextSourceName = 1;
    context->nextBufferName = 1;
    Mutex_Init(&context->lock, "ALC");
    return context;
}

void alcDestroyContext(VXALContext* context)
{
    if (!context)
        return;
    {
        std::lock_guard<std::mutex> guard(g_ALContextSwitch);
        VXALContext* expected = context;
        // Clears the current context only if it is this one, so destroying another leaves it in
        // place.
        g_ALCurrentContext.compare_exchange_strong(expected, nullptr);
    }
    // A mix that found it current before has it locked: wait for its end.
    Mutex_Lock(&context->lock);
    Mutex_Unlock(&context->lock);
    AL_StartupForget(context);
    Context_FreeRecords(context);
    Mutex_Destroy(&context->lock);
    delete context;
}

// Null is allowed and leaves no current context, so the buffer calls, which test their
// ALContextLock, then do nothing.
bool alcMakeContextCurrent(VXALContext* context)
{
    std::lock_guard<std::mutex> guard(g_ALContextSwitch);
    g_ALCurrentContext = context;
    return true;
}

VXALContext* alcGetCurrentContext()
{
    return g_ALCurrentContext.load();
}
