// The listener and the context's distance model.
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

namespace {

void Listener_Set3(float* vector, float x, float y, float z)
{
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

// The setter's code: AL_NO_ERROR when stored.
uint32_t Listener_SetValues(VXALContext* context, uint32_t key, const float* values)
{
    // How many floats are read depends on the key: one for gain, three for position and velocity,
    // six for orientation. The caller's array must be at least that long.
    switch (key) {
    case AL_POSITION:
        Listener_Set3(context->listenerPosition, values[0], values[1], values[2]);
        return AL_NO_ERROR;
    case AL_VELOCITY:
        Listener_Set3(context->listenerVelocity, values[0], values[1], values[2]);
        return AL_NO_ERROR;
    case AL_GAIN:
        // Written as a negated comparison so that NaN is refused along with negative gains. There
        // is no upper limit.
        if (!(values[0] >= 0.0f))
            return AL_INVALID_VALUE;
        context->listenerGain = values[0];
        return AL_NO_ERROR;
    case AL_ORIENTATION:
        // The first three floats are the at vector and the last three the up vector. They are
        // stored as given, without normalising.
        Listener_Set3(context->listenerAt, values[0], values[1], values[2]);
        Listener_Set3(context->listenerUp, values[3], values[4], values[5]);
        return AL_NO_ERROR;
    default:
        return AL_INVALID_ENUM;
    }
}

}  // namespace

void alListener3f(uint32_t key, float x, float y, float z)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALContext* context = locked.Context();
    // Only the two keys made of three floats are taken here; gain and orientation end in
    // AL_INVALID_ENUM.
    if (key == AL_POSITION)
        Listener_Set3(context->listenerPosition, x, y, z);
    else if (key == AL_VELOCITY)
        Listener_Set3(context->listenerVelocity, x, y, z);
    else
        AL_SetError(context, AL_INVALID_ENUM);
}

void alListenerf(uint32_t key, float value)
{
    ALContextLock locked;
    if (!locked)
        return;
    // The key is checked before the address of the single float is passed on, since a vector key
    // would read past it.
    const uint32_t code = key == AL_GAIN ? Listener_SetValues(locked.Context(), key, &value) : AL_INVALID_ENUM;
    if (code != AL_NO_ERROR)
        AL_SetError(locked.Context(), code);
}

void alListenerfv(uint32_t key, const float* values)
{
    ALContextLock locked;
    if (!locked)
        return;
    const uint32_t code = values ? Listener_SetValues(locked.Context(), key, values) : AL_INVALID_VALUE;
    if (code != AL_NO_ERROR)
        AL_SetError(locked.Context(), code);
}

void alDistanceModel(uint32_t model)
{
    ALContextLock locked;
    if (!locked)
        return;
    // AL_NONE is tested apart from the range of the other models. A refused value leaves the
    // current model in place.
    if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_CLAMPED_FADE)) {
        AL_SetError(locked.Context(), AL_INVALID_VALUE);
        return;
    }
    locked.Context()->distanceModel = model;
}
