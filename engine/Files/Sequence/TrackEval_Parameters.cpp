// The parameters a track's parameter tracks drive on its node, by channel,
// and the channel a parameter track's name selects.
#include <cstring>
#include <iterator>

#include "Files/Base/Text_Compare.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"

namespace {

// Several names may share a channel: "rotation" and "image_angle" both give 8 and so drive the
// same field and the same mask bit.
struct ChannelName {
    const char* name;
    int32_t channel;
};

// In the order names are tried.
constexpr ChannelName kChannelNames[] = {
    {"position", 14},
    {"scale", 15},
    {"gain", 5},
    {"pitch", 6},
    {"falloff", 7},
    {"rotation", 8},
    {"blend_add", 9},
    {"blend_multiply", 10},
    {"mask", 12},
    {"subject", 13},
    {"origin", 16},
    {"image_speed", 17},
    {"image_index", 18},
    {"image_angle", 8},
    {"image_blend", 10},
    {"frameSize", 20},
    {"characterSpacing", 21},
    {"lineSpacing", 22},
    {"paragraphSpacing", 23},
    {"frame_size", 20},
    {"character_spacing", 21},
    {"line_spacing", 22},
    {"paragraph_spacing", 23},
};

constexpr int32_t kTextMetricsChannel = 20;  // frameSize; then the three spacings

// One parameter track's values at the head, from its link chain when it has one.
struct ChannelSource {
    CSequenceParameterTrack* track;
    bool linked;
    float head;
    float length;

    // False means the track has no value at the head, and callers must then not rely on the
    // output.
    bool Value(int32_t k, TrackChannelValue* out) const
    {
        return linked ? track->EvaluateLinkedChannel(k, head, length, out)
                      : track->EvaluateChannel(k, head, length, out);
    }
    // Without a value the field keeps what it held before.
    void Real(int32_t k, float& field) const
    {
        TrackChannelValue value;
        if (Value(k, &value))
            field = value.real;
    }
};

// Each byte over 255, divided in double precision.
struct ByteFractions {
    // Indexed by the byte itself, so it needs all 256 entries.
    float of[256];
    ByteFractions()
    {
        for (int32_t i = 0; i < 256; ++i)
            of[i] = float(double(i) / 255.0);
    }
};
// Filled during static initialisation, so Unpack must not be reached from another file's static
// initialiser.
const ByteFractions kByteFractions;

// The components of a packed colour (red in the low byte), from 0 to 1.
void Unpack(uint32_t colour, float* rgba)
{
    for (int32_t i = 0; i < 4; ++i)
        rgba[i] = kByteFractions.of[(colour >> (8 * i)) & 0xFFu];
}

// The frames a graphic or instance key has advanced at the head, integrating
// the image speed track from the key's start; -1 without one.
float SpriteFramePosition(CSequenceBaseTrack* owner, CSequenceBaseTrack* speedTrack, float head, float length)
{
    // An owner that is neither a graphic nor an instance track, or a head outside every key,
    // leaves the index at -1 and skips the integration.
    int32_t index = -1;
    float start = 0.0f;
    IKeyframeStore* store = owner->GetResolvedKeyframeStore();
    if (owner->type == SEQUENCE_TRACK_GRAPHIC) {
        if (auto* graphic = dynamic_cast<CKeyFrameStore<CGraphicTrackKey>*>(store)) {
            index = graphic->FindKeyframeAt(head, length);
            start = index >= 0 ? graphic->keyframes[index]->frame : 0.0f;
        }
    } else if (owner->type == SEQUENCE_TRACK_INSTANCE) {
        if (auto* instances = dynamic_cast<CKeyFrameStore<CInstanceTrackKey>*>(store)) {
            index = instances->FindKeyframeAt(head, length);
            start = index >= 0 ? instances->keyframes[index]->frame : 0.0f;
        }
    }
    float frames = -1.0f;
    // Set back to -1 on failure, since the call was given the address of frames and may have
    // written to it.
    if (index >= 0 && !IntegrateChannel(dynamic_cast<CSequenceRealTrack*>(speedTrack), 0, start, head, &frames))
        frames = -1.0f;
    return frames;
}

// Sets the fields of the channel from the track; false when the channel
// takes nothing from a track of its kind.
bool EvaluateChannel(CSequenceBaseTrack* owner, const ChannelSource& source, int32_t channel, TrackEvalParams& p)
{
    // The return value mostly depends on the kind of track, not on whether it has a value at the
    // head: a real gain track without one leaves the gain alone but still returns true, and the
    // channel counts as driven.
    const bool real = source.track->type == SEQUENCE_TRACK_REAL;
    switch (channel) {
    case 5:
    case 6:
    case 7: {
        // Listed in channel order, so channel 6 picks index 1, the pitch.
        float* fields[] = {&p.gain, &p.pitch, &p.falloff};
        if (real)
            source.Real(0, *fields[channel - 5]);
        return real;
    }
    case 8:
        source.Real(0, p.rotation);
        return true;
    case 9:
    case 10: {
        TrackChannelValue value;
        // Preset to the neutral colour, 0 for add and all ones for multiply. Unlike the real
        // channels, a colour track with no value at the head therefore resets the field instead of
        // keeping it.
        value.colour = channel == 9 ? 0u : 0xFFFFFFFFu;
        source.Value(0, &value);
        Unpack(value.colour, channel == 9 ? p.colourAdd : p.colourMultiply);
        return true;
    }
    case 14:
        source.Real(0, p.posx);
        source.Real(1, p.posy);
        return true;
    case 15:
        source.Real(0, p.scalex);
        source.Real(1, p.scaley);
        return true;
    case 16:
        source.Real(0, p.xorigin);
        source.Real(1, p.yorigin);
        return true;
    case 17:
        if (!real)
            return false;
        source.Real(0, p.imagespeed);
        // Makes GraphicTrack_UpdateSpriteSequence use the position computed below, if it is not
        // negative, instead of the time the head spent in the key.
        p.overrideFlags |= TRACK_OVERRIDE_IMAGE_SPEED;
        p.spriteFramePosition = SpriteFramePosition(owner, source.track, source.head, source.length);
        return true;
    case 18:
        if (!real)
            return false;
        source.Real(0, p.imageindex);
        // With this flag GraphicTrack_UpdateSpriteSequence queues no messages for the sprite's own
        // sequence.
        p.overrideFlags |= TRACK_OVERRIDE_IMAGE_INDEX;
        return true;
    case 20:
        if (real) {
            source.Real(0, p.typed.floats[0]);
            source.Real(1, p.typed.floats[1]);
        }
        return real;
    // Channel 21 goes to slot 2, 22 to slot 3 and 23 to slot 4, because frame size takes slots 0
    // and 1.
    case 21:
    case 22:
    case 23:
        if (real)
            source.Real(0, p.typed.floats[channel - kTextMetricsChannel + 1]);
        return real;
    // The named channels 12 (mask) and 13 (subject) end here as well, so they set no field and no
    // driven bit.
    default:
        return false;
    }
}

bool GivesValues(const CSequenceBaseTrack* track)
{
    return track->type == SEQUENCE_TRACK_REAL || track->type == SEQUENCE_TRACK_COLOUR;
}

// Bool and string tracks give no channel, also at the end of a link.
CSequenceParameterTrack* ValueTrack(CSequenceBaseTrack* track)
{
    if (!GivesValues(track))
        return nullptr;
    // A link is followed to its last track because that is where the values come from; the kind of
    // the first track alone does not settle it.
    if (track->tags && track->GetLinkedTrack() && !GivesValues(track->GetLastLinkedTrack()))
        return nullptr;
    return static_cast<CSequenceParameterTrack*>(track);
}

}  // namespace

// Walks the enabled parameter tracks in sibling order and sets the fields they drive. The driven
// mask and override flags start empty each time, while heldMask carries over between calls so that
// a held channel is evaluated once and then kept. A later track without hold overwrites an earlier
// one on the same channel.
void CSequenceBaseTrack::EvaluateParameters(float head, float length, TrackEvalParams* params, uint32_t inherited)
{
    TrackEvalParams& p = *params;
    // Cleared each time because GraphicTrack_Evaluate adds the sprite's offset on top; a kept
    // origin would grow with every evaluation.
    p.xorigin = 0.0f;
    p.yorigin = 0.0f;
    p.drivenMask = 0;
    p.overrideFlags = 0;
    // A hold survives only while the caller still passes its bit in inherited. The origin is never
    // held, since it was just reset to 0 and skipping its track would leave it there.
    uint32_t held = p.heldMask & inherited & ~TRACK_CHANNEL_BIT_ORIGIN;
    p.heldMask = held;
    for (CSequenceBaseTrack* child = firstChild; child; child = child->nextSibling) {
        if (!SequenceTrack_IsParameter(child) || !child->IsEnabled())
            continue;
        const int32_t channel = child->subType;
        // The modulo keeps the shift below 32, where a larger one would be undefined. Position,
        // channel 14, becomes bit 14.
        const uint32_t bit = 1u << (uint32_t(channel) % 32u);
        // A track without hold releases the channel, so it is evaluated again on each call.
        if (!child->hold) {
            held &= ~bit;
        } else if (held & bit) {
            // Held since an earlier evaluation or by an earlier sibling: the fields keep the value
            // taken then, and this track adds no driven bit.
            continue;
        } else {
            // A holding track gives way to a sibling before it that already drove the channel in
            // this call.
            const bool driven = (p.drivenMask & bit) != 0;
            if (driven)
                continue;
            held |= bit;
        }
        CSequenceParameterTrack* track = ValueTrack(child);
        if (!track)
            continue;
        const ChannelSource source{track, track->tags && track->GetLinkedTrack(), head, length};
        // The owner is passed along because image speed is integrated from the start of the
        // owner's key, not of the parameter track's.
        if (EvaluateChannel(this, source, channel, p))
            p.drivenMask |= bit;
    }
    // Masked once more because holds taken in the loop were not checked against inherited or the
    // origin bit.
    p.heldMask = held & inherited & ~TRACK_CHANNEL_BIT_ORIGIN;
}

// The comparison ignores case and the first match wins, so "Image_Angle" gives 8. A null or
// unknown name leaves 0, a channel for which EvaluateChannel returns false.
void CSequenceBaseTrack::SetSubTypeFromName()
{
    subType = 0;
    if (!name)
        return;
    for (const ChannelName& entry : kChannelNames) {
        if (Text_CompareNoCase(name, entry.name) == 0) {
            subType = entry.channel;
            return;
        }
    }
}
