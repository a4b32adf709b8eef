// Source properties: the float, vector and integer setters with their ranges,
// and the getters.
#include <cmath>
#include <cstdint>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"

namespace {

// False for NaN as for any value outside.
bool SourceProperty_InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

bool SourceProperty_NotNegative(float value)
{
    // NaN fails this comparison too, so the setters refuse it.
    return value >= 0.0f;
}

// Truncated; saturated where a float does not fit.
uint32_t SourceProperty_Frames(float value)
{
    // The negated test catches NaN as well as zero and negatives, none of which may reach the
    // conversion below.
    if (!(value > 0.0f))
        return 0;
    // The constant rounds to 4294967296 as a float, one more than the largest uint32_t. The next
    // smaller float, 4294967040, does fit, so the conversion below stays in range.
    if (value >= 4294967295.0f)
        return UINT32_MAX;
    return uint32_t(value);
}

int32_t SourceProperty_Truncate(float value)
{
    // NaN fails both limit tests below and converting it to an integer is undefined, so it needs
    // its own answer.
    if (std::isnan(value))
        return 0;
    // This constant rounds up to 2147483648 as a float, so the test also has to catch equality.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// Paused counts as playing because the source still holds a position worth reporting; in the other
// states the offset getters give 0.
bool SourceProperty_Playing(const VXALSource* source)
{
    return source->state == AL_PLAYING || source->state == AL_PAUSED;
}

// The setter's code: AL_NO_ERROR when stored.
uint32_t SourceProperty_SetFloat(VXALSource* source, uint32_t key, float value)
{
    // Each case checks its range before it stores, so a refused value leaves the property as it
    // was.
    switch (key) {
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
        if (!SourceProperty_InRange(value, 0.0f, 360.0f))
            return AL_INVALID_VALUE;
        (key == AL_CONE_INNER_ANGLE ? source->coneInnerAngle : source->coneOuterAngle) = value;
        return AL_NO_ERROR;
    case AL_PITCH:
        if (!SourceProperty_NotNegative(value))
            return AL_INVALID_VALUE;
        // Zero is accepted but raised to 0.001, which keeps the pitch factor above zero. AL_PITCH
        // then reads back 0.001, not 0.
        source->pitch = value < 0.001f ? 0.001f : value;
        return AL_NO_ERROR;
    case AL_GAIN:
        if (!SourceProperty_NotNegative(value))
            return AL_INVALID_VALUE;
        // Goes to gain, while the getter reads appliedGain, so a new value is not seen through
        // AL_GAIN until a mix has applied it.
        source->gain = value;
        return AL_NO_ERROR;
    case AL_MIN_GAIN:
    case AL_MAX_GAIN:
    case AL_CONE_OUTER_GAIN:
        if (!SourceProperty_InRange(value, 0.0f, 1.0f))
            return AL_INVALID_VALUE;
        (key == AL_MIN_GAIN ? source->minGain : key == AL_MAX_GAIN ? source->maxGain : source->coneOuterGain) = value;
        return AL_NO_ERROR;
    case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR:
    case AL_MAX_DISTANCE:
        if (!SourceProperty_NotNegative(value))
            return AL_INVALID_VALUE;
        (key == AL_REFERENCE_DISTANCE   ? source->referenceDistance
             : key == AL_ROLLOFF_FACTOR ? source->rolloffFactor
                                        : source->maxDistance) = value;
        return AL_NO_ERROR;
    case AL_SEC_OFFSET:
        if (!SourceProperty_NotNegative(value))
            return AL_INVALID_VALUE;
        // Seconds become frames through the current buffer's rate: 0.5 s at 44100 Hz gives frame
        // 22050. Without a buffer there is no rate, so the value is dropped and no error is set.
        if (source->currentBuffer)
            source->positionInBuffer = SourceProperty_Frames(value * float(source->currentBuffer->frequency));
        return AL_NO_ERROR;
    case AL_SAMPLE_OFFSET:
        if (!SourceProperty_NotNegative(value))
            return AL_INVALID_VALUE;
        // Already in frames, so this works without a buffer. The result is not compared with the
        // buffer's length.
        source->positionInBuffer = SourceProperty_Frames(value);
        return AL_NO_ERROR;
    case AL_BYTE_OFFSET:
        // The value is checked but not stored, and both getters answer 0 for this key.
        return SourceProperty_NotNegative(value) ? AL_NO_ERROR : AL_INVALID_VALUE;
    case AL_SOURCE_DOPPLER_FACTOR:
        if (!SourceProperty_InRange(value, 0.0f, 1.0f))
            return AL_INVALID_VALUE;
        source->dopplerFactor = value;
        return AL_NO_ERROR;
    default:
        return AL_INVALID_ENUM;
    }
}

uint32_t SourceProperty_SetInteger(VXALContext* context, VXALSource* source, uint32_t key, uint32_t value)
{
    switch (key) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        // These two keys take exactly 0 or 1, unlike AL_SOURCE_FLAT below, where any non-zero
        // value means true.
        if (value > 1)
            return AL_INVALID_VALUE;
        (key == AL_LOOPING ? source->looping : source->sourceRelative) = value != 0;
        return AL_NO_ERROR;
    case AL_BUFFER: {
        // The buffer can be changed only before the first play or after a stop. Playing and paused
        // sources keep theirs, so a position never lands in a buffer swapped under it.
        if (source->state != AL_INITIAL && source->state != AL_STOPPED)
            return AL_INVALID_VALUE;
        // Zero and unknown names alike give null, which detaches the current buffer and is not an
        // error.
        VXALBuffer* buffer = AL_FindBuffer(context, value);
        source->currentBuffer = buffer;
        if (buffer) {
            // Play begins at the buffer's own start offset, which need not be frame 0.
            source->positionInBuffer = buffer->startOffset;
        } else {
            source->buffersProcessed = 0;
            source->positionInBuffer = 0;
        }
        return AL_NO_ERROR;
    }
    case AL_SOURCE_DISTANCE_MODEL:
        source->distanceModel = value;
        return AL_NO_ERROR;
    case AL_SOURCE_FLAT:
        source->flat = value != 0;
        return AL_NO_ERROR;
    default:
        return AL_INVALID_ENUM;
    }
}

// False for a key that is not a float key.
bool SourceProperty_GetFloat(const VXALSource* source, uint32_t key, float* value)
{
    // value is written only for a key that is known, so the caller's variable is untouched when
    // this returns false.
    switch (key) {
    case AL_CONE_INNER_ANGLE:
        *value = source->coneInnerAngle;
        return true;
    case AL_CONE_OUTER_ANGLE:
        *value = source->coneOuterAngle;
        return true;
    case AL_PITCH:
        *value = source->pitch;
        return true;
    // Gives the gain of the last mix, not the one last set.
    case AL_GAIN:
        *value = source->appliedGain;
        return true;
    case AL_MIN_GAIN:
        *value = source->minGain;
        return true;
    case AL_MAX_GAIN:
        *value = source->maxGain;
        return true;
    case AL_REFERENCE_DISTANCE:
        *value = source->referenceDistance;
        return true;
    case AL_ROLLOFF_FACTOR:
        *value = source->rolloffFactor;
        return true;
    case AL_CONE_OUTER_GAIN:
        *value = source->coneOuterGain;
        return true;
    case AL_MAX_DISTANCE:
        *value = source->maxDistance;
        return true;
    case AL_SOURCE_DOPPLER_FACTOR:
        *value = source->dopplerFactor;
        return true;
    case AL_SEC_OFFSET:
        *value = AL_SourceSecOffset(source);
        return true;
    case AL_SAMPLE_OFFSET:
        *value = SourceProperty_Playing(source) ? float(source->positionInBuffer) : 0.0f;
        return true;
    case AL_BYTE_OFFSET:
        *value = 0.0f;
        return true;
    default:
        return false;
    }
}

// False for a key that is not an integer key.
bool SourceProperty_GetInteger(const VXALSource* source, uint32_t key, int32_t* value)
{
    switch (key) {
    case AL_SOURCE_RELATIVE:
        *value = source->sourceRelative ? 1 : 0;
        return true;
    case AL_LOOPING:
        *value = source->looping ? 1 : 0;
        return true;
    // Tells only whether a buffer is attached, as 1 or 0; it does not give the buffer's name.
    case AL_BUFFER:
        *value = source->currentBuffer ? 1 : 0;
        return true;
    case AL_SOURCE_STATE:
        *value = int32_t(source->state);
        return true;
    case AL_BUFFERS_QUEUED:
        *value = source->buffersQueued;
        return true;
    case AL_BUFFERS_PROCESSED:
        *value = source->buffersProcessed;
        return true;
    case AL_SOURCE_TYPE:
        *value = int32_t(source->sourceType);
        return true;
    case AL_SOURCE_DISTANCE_MODEL:
        *value = int32_t(source->distanceModel);
        return true;
    // Handled here and not through the truncated float keys because a float cannot hold each frame
    // number above 16777216: 16777217 would come back one less.
    case AL_SAMPLE_OFFSET:
        *value = SourceProperty_Playing(source) ? int32_t(source->positionInBuffer) : 0;
        return true;
    case AL_BYTE_OFFSET:
        *value = 0;
        return true;
    default:
        return false;
    }
}

// The float keys that alGetSourcei gives truncated.
bool SourceProperty_IsTruncatedKey(uint32_t key)
{
    // Pitch and the gain keys are absent, so alGetSourcei answers them with AL_INVALID_ENUM.
    switch (key) {
    case AL_CONE_INNER_ANGLE:
    case AL_CONE_OUTER_ANGLE:
    case AL_REFERENCE_DISTANCE:
    case AL_ROLLOFF_FACTOR:
    case AL_MAX_DISTANCE:
    case AL_SEC_OFFSET:
    case AL_SOURCE_DOPPLER_FACTOR:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Takes no lock of its own, so the caller must hold the context's lock while the position and
// buffer are read.
float AL_SourceSecOffset(const VXALSource* source)
{
    const VXALBuffer* buffer = source->currentBuffer;
    // The rate test guards the division below. With a rate of 44100, position 22050 gives 0.5
    // seconds.
    if (!SourceProperty_Playing(source) || !buffer || buffer->frequency <= 0)
        return 0.0f;
    return float(source->positionInBuffer) / float(buffer->frequency);
}

void alSourcef(uint32_t name, uint32_t key, float value)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source)
        return;
    const uint32_t code = SourceProperty_SetFloat(source, key, value);
    if (code != AL_NO_ERROR)
        AL_SetError(locked.Context(), code);
}

void alSource3f(uint32_t name, uint32_t key, float x, float y, float z)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source)
        return;
    // Picks the array first so that one test covers an unknown key and nothing is written for it.
    // The components are stored without a range check.
    float* vector = key == AL_POSITION ? source->position
        : key == AL_DIRECTION          ? source->direction
        : key == AL_VELOCITY           ? source->velocity
                                       : nullptr;
    if (!vector) {
        AL_SetError(locked.Context(), AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alSourcei(uint32_t name, uint32_t key, uint32_t value)
{
    ALContextLock locked;
    if (!locked)
        return;
    VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source)
        return;
    const uint32_t code = SourceProperty_SetInteger(locked.Context(), source, key, value);
    if (code != AL_NO_ERROR)
        AL_SetError(locked.Context(), code);
}

void alGetSourcef(uint32_t name, uint32_t key, float* value)
{
    ALContextLock locked;
    if (!locked)
        return;
    const VXALSource* source = AL_FindSource(locked.Context(), name);
    // The name is checked before the pointer, so a call wrong in both ways records
    // AL_INVALID_NAME. The setters above return at this point without storing a code.
    if (!source) {
        AL_SetError(locked.Context(), AL_INVALID_NAME);
        return;
    }
    if (!value) {
        AL_SetError(locked.Context(), AL_INVALID_VALUE);
        return;
    }
    if (!SourceProperty_GetFloat(source, key, value))
        AL_SetError(locked.Context(), AL_INVALID_ENUM);
}

void alGetSourcei(uint32_t name, uint32_t key, int32_t* value)
{
    ALContextLock locked;
    if (!locked)
        return;
    const VXALSource* source = AL_FindSource(locked.Context(), name);
    if (!source) {
        AL_SetError(locked.Context(), AL_INVALID_NAME);
        return;
    }
    if (!value) {
        AL_SetError(locked.Context(), AL_INVALID_VALUE);
        return;
    }
    // Integer keys come first; only a key they do not know is tried as a float.
    if (SourceProperty_GetInteger(source, key, value))
        return;
    // The float goes through a local, so value changes only on success. A time offset of 1.9
    // seconds is returned as 1.
    float real = 0.0f;
    if (SourceProperty_IsTruncatedKey(key) && SourceProperty_GetFloat(source, key, &real)) {
        *value = SourceProperty_Truncate(real);
        return;
    }
    AL_SetError(locked.Context(), AL_INVALID_ENUM);
}
