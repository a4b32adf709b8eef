// Per-period gains of a source: distance attenuation by the source's own
// model, the cone, the gain limits and the listener gain, doppler, panning.
#include <cmath>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"

namespace {

// Works out how loud a source is on each output channel and how its pitch is shifted for one
// period. Source and listener are first brought into the listener's frame; distance attenuation,
// cone, gain limits and listener gain then make one effective gain, which is spread over the
// outputs by direction through the device's panning table. Nothing here is stored in the source,
// so the caller keeps the results, and the panning table must have been built before.
constexpr float kSourceGainsPi = 3.1415927f;

struct SourceGainsVector {
    float x;
    float y;
    float z;
};

SourceGainsVector SourceGains_Load(const float* v)
{
    return {v[0], v[1], v[2]};
}

float SourceGains_Dot(SourceGainsVector a, SourceGainsVector b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// In double: the squares of far but finite positions overflow a float.
float SourceGains_Length(SourceGainsVector v)
{
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return float(std::sqrt(x * x + y * y + z * z));
}

// A zero vector stays zero.
SourceGainsVector SourceGains_Normalise(SourceGainsVector v)
{
    const float length = SourceGains_Length(v);
    if (length <= 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

SourceGainsVector SourceGains_Cross(SourceGainsVector a, SourceGainsVector b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The listener's frame: right, up and backwards.
struct SourceGainsFrame {
    SourceGainsVector right;
    SourceGainsVector up;
    SourceGainsVector at;
};

// The at vector points ahead and its sign is turned, so in the result x grows to the right, y up
// and -z ahead. Looking along (0, 0, -1), a point at (0, 0, -5) stays at z = -5.
SourceGainsVector SourceGains_Map(const SourceGainsFrame& frame, SourceGainsVector w)
{
    return {SourceGains_Dot(frame.right, w), SourceGains_Dot(frame.up, w), -SourceGains_Dot(frame.at, w)};
}

// With r 1, f 1 and distance 4 the gain is 1 / 4. A divisor of zero or less gives full gain
// instead.
float SourceGains_Inverse(float r, float f, float distance)
{
    const float v = r + f * (distance - r);
    return r > 0.0f && v > 0.0f ? r / v : 1.0f;
}

float SourceGains_Linear(float r, float m, float f, float distance)
{
    if (m == r)
        return 1.0f;
    // With r 10, m 110 and f 1, distance 60 gives 0.5. A distance under r gives more than 1 here
    // unless the caller has clamped it.
    return 1.0f - f * ((distance < m ? distance : m) - r) / (m - r);
}

float SourceGains_Exponent(float r, float f, float distance)
{
    if (!(distance > 0.0f && r > 0.0f))
        return 1.0f;
    return float(std::pow(double(distance) / double(r), -double(f)));
}

// The fade-out factor of the two fade models: 0 at the max distance.
double SourceGains_Fade(float r, float m, float clamped)
{
    // With r 10, m 110 and clamped 60 this is 0.5 to the power 60 / 110, about 0.69; at r it is 1.
    // Callers check first that r is above 0 and below m, which keeps both divisors above zero.
    return std::pow((double(m) - double(clamped)) / (double(m) - double(r)), double(clamped) / double(m));
}

float SourceGains_Attenuation(const VXALSource* source, float distance)
{
    const float r = source->referenceDistance;
    const float m = source->maxDistance;
    const float f = source->rolloffFactor;
    // Raised to r first and then lowered to m, so m wins when r is larger; the clamped models
    // catch that case and answer 1.
    float clamped = distance > r ? distance : r;
    clamped = clamped < m ? clamped : m;
    switch (source->distanceModel) {
    case AL_INVERSE_DISTANCE:
        return SourceGains_Inverse(r, f, distance);
    case AL_INVERSE_DISTANCE_CLAMPED:
        return r > m ? 1.0f : SourceGains_Inverse(r, f, clamped);
    case AL_LINEAR_DISTANCE:
        return SourceGains_Linear(r, m, f, distance);
    case AL_LINEAR_DISTANCE_CLAMPED:
        return r > m ? 1.0f : SourceGains_Linear(r, m, f, clamped);
    case AL_EXPONENT_DISTANCE:
        return SourceGains_Exponent(r, f, distance);
    case AL_EXPONENT_DISTANCE_CLAMPED:
        return r > m ? 1.0f : SourceGains_Exponent(r, f, clamped);
    case AL_INVERSE_DISTANCE_CLAMPED_FADE: {
        const float v = r + f * (clamped - r);
        if (!(r < m && r > 0.0f && v > 0.0f))
            return 1.0f;
        return float(SourceGains_Fade(r, m, clamped) * (double(r) / double(v)));
    }
    case AL_EXPONENT_DISTANCE_CLAMPED_FADE:
        if (!(r < m && r > 0.0f))
            return 1.0f;
        return float(SourceGains_Fade(r, m, clamped) * std::pow(double(clamped) / double(r), -double(f)));
    default:
        return 1.0f;
    }
}

float SourceGains_Cone(const VXALSource* source, SourceGainsVector direction, SourceGainsVector toListener)
{
    // The angle off the axis is compared with the cone angles as they stand, so an inner angle of
    // 30 reaches 30 degrees to each side.
    const float angle = std::acos(SourceGains_Dot(direction, toListener)) * 180.0f / kSourceGainsPi;
    const float inner = source->coneInnerAngle;
    const float outer = source->coneOuterAngle;
    if (angle >= inner && angle <= outer) {
        // A cone whose two angles meet has no ramp between them.
        if (outer <= inner)
            return 1.0f;
        // Inner 30, outer 90 and outer gain 0.2 give 1 - 0.8 x 0.5 = 0.6 at 60 degrees.
        return 1.0f + (source->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    }
    if (angle > outer)
        return source->coneOuterGain;
    return 1.0f;
}

float SourceGains_Doppler(const VXALSource* source, const VXALContext* context, SourceGainsVector sourceVelocity,
                          SourceGainsVector listenerVelocity, SourceGainsVector toListener)
{
    const float factor = source->dopplerFactor * context->dopplerFactor;
    if (factor == 0.0f)
        return 1.0f;
    const float w = context->speedOfSound * context->dopplerVelocity;
    const float limit = w / factor;
    // At the limit the divisor below would reach zero, so faster speeds are held 1 short of it.
    auto clamp = [limit](float v) {
        if (v >= limit)
            return limit - 1.0f;
        if (v <= -limit)
            return 1.0f - limit;
        return v;
    };
    const float vs = clamp(SourceGains_Dot(sourceVelocity, toListener));
    const float vl = clamp(SourceGains_Dot(listenerVelocity, toListener));
    // Speeds are taken along the line from source to listener. With w 343 and factor 1, a source
    // closing at 34.3 gives 343 / 308.7, about 1.11; a listener moving away at 34.3 gives 0.9.
    const float pitch = (w - factor * vl) / (w - factor * vs);
    // A velocity that is not a number would stop the source where it is.
    return std::isfinite(pitch) && pitch > 0.0f ? pitch : 1.0f;
}

void SourceGains_Pan(const ALCdevice_struct* device, SourceGainsVector position, float distance, float reference,
                     float gain, bool panning, ALuGains* out)
{
    // A reference distance that is not a number leaves the distance.
    const float length = reference > distance ? reference : distance;
    float x = position.x;
    float z = position.z;
    if (length > 0.0f) {
        x /= length;
        z /= length;
    }
    const int32_t row = ALu_PanningIndex(-z, x);
    const float direct = std::sqrt(x * x + z * z);
    // Inside the reference distance the vector is shorter than 1, and the missing part is spread
    // evenly. At 5 to the right with a reference of 10 on stereo, ambient is 0.5 / 1.414 = 0.354,
    // so right gets 0.854 of the gain and left 0.354. Height is left out of x and z, so a source
    // overhead is spread too.
    const float ambient = (1.0f - direct) / std::sqrt(float(device->outputChannels));
    for (float& g : out->gains)
        g = 0.0f;
    for (int32_t k = 0; k < device->outputChannels && k < kALChannelCount; ++k) {
        const int32_t channel = device->channelIds[k];
        if (channel == kALChannelLowFrequency || !panning)
            out->gains[k] = gain;
        else
            out->gains[k] = (direct * device->panningTable[row][channel] + ambient) * gain;
    }
}

}  // namespace

void ALu_CalcSourceGains(const VXALSource* source, const VXALContext* context, const ALCdevice_struct* device,
                         float gain, ALuGains* out, bool panning)
{
    SourceGainsVector position = SourceGains_Load(source->position);
    SourceGainsVector direction = SourceGains_Load(source->direction);
    SourceGainsVector sourceVelocity = SourceGains_Load(source->velocity);
    SourceGainsVector listenerVelocity{0.0f, 0.0f, 0.0f};
    // A relative source is already in the listener's frame, and the listener counts as still.
    if (!source->sourceRelative) {
        SourceGainsFrame frame;
        frame.at = SourceGains_Normalise(SourceGains_Load(context->listenerAt));
        frame.up = SourceGains_Normalise(SourceGains_Load(context->listenerUp));
        frame.right = SourceGains_Normalise(SourceGains_Cross(frame.at, frame.up));
        const float* listener = context->listenerPosition;
        position = SourceGains_Map(frame,
                                   {position.x - listener[0], position.y - listener[1], position.z - listener[2]});
        direction = SourceGains_Map(frame, direction);
        sourceVelocity = SourceGains_Map(frame, sourceVelocity);
        listenerVelocity = SourceGains_Map(frame, SourceGains_Load(context->listenerVelocity));
    }
    const SourceGainsVector toListener = SourceGains_Normalise({-position.x, -position.y, -position.z});
    direction = SourceGains_Normalise(direction);
    const float distance = SourceGains_Length(position);

    const float attenuation = SourceGains_Attenuation(source, distance) * gain;
    float limited = SourceGains_Cone(source, direction, toListener) * attenuation;
    // The upper limit comes first, so minGain wins if the two cross. The listener gain is applied
    // after both and can take the result under minGain.
    limited = limited < source->maxGain ? limited : source->maxGain;
    limited = limited > source->minGain ? limited : source->minGain;
    const float effective = limited * context->listenerGain;

    for (float& g : out->gains)
        g = 0.0f;
    // Distance and cone still count for a flat source; it just skips doppler and panning.
    if (source->flat) {
        out->pitchFactor = 1.0f;
        for (int32_t k = 0; k < device->outputChannels && k < kALChannelCount; ++k)
            out->gains[k] = effective;
        return;
    }
    // A position no distance can be taken of (a coordinate that is not a
    // number, or one beyond a float) is heard nowhere: the source plays on
    // silent at its own pitch, to its end.
    if (!std::isfinite(distance)) {
        out->pitchFactor = 1.0f;
        return;
    }
    out->pitchFactor = SourceGains_Doppler(source, context, sourceVelocity, listenerVelocity, toListener);
    SourceGains_Pan(device, position, distance, source->referenceDistance, effective, panning, out);
}
