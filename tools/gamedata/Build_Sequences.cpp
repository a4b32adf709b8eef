// Sequences (SEQN): each record with its keyframes, tracks and curves
// inline; every keyframe section starts on a multiple of 4.
#include <array>
#include <bit>

#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Turns sequence descriptions into a chunk body: a version word, a count, an offset table and then
// the records. BuildSequences fills the table as it goes, and WriteSequenceRecord writes one
// record, which sprites embed too. Keyframes, child tracks, resources and curves follow one
// another in place with no offsets between them, so a reader must walk them in exactly the order
// of the writes here. The optional counts replace only the number written, not the items that
// follow.
constexpr std::array kKindsWithoutKeyframes = {"GroupTrack", "ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject"};
constexpr std::array kParameterKinds = {"RealTrack", "ColourTrack"};

// The type name after the engine's two-letter prefix.
std::string KindOf(const std::string& typeName)
{
    // The size test keeps substr from throwing on a shorter name. The empty kind that results
    // matches no list, so such a track is written with keyframes and without an interpolation
    // word.
    return typeName.size() >= 2 ? typeName.substr(2) : std::string();
}

template <size_t N>
bool IsOneOf(const std::string& kind, const std::array<const char*, N>& kinds)
{
    for (const char* listed : kinds) {
        if (kind == listed)
            return true;
    }
    return false;
}

void WriteEmbeddedCurve(ChunkBody& body, const AnimCurveDesc& curve)
{
    body.U32(0).U32(uint32_t(curve.channels.size()));
    for (const AnimCurveChannelDesc& channel : curve.channels)
        WriteAnimCurveChannel(body, channel);
}

// The count, when given, replaces only the count word; the loop still writes every keyframe.
// Nothing is aligned here, so a caller that needs the section on a multiple of 4 pads first.
void WriteKeyframes(ChunkBody& body, const std::vector<SequenceKeyframeDesc>& keyframes,
                    std::optional<uint32_t> count = std::nullopt)
{
    body.U32(count ? *count : uint32_t(keyframes.size()));
    for (const SequenceKeyframeDesc& keyframe : keyframes) {
        body.F32(keyframe.frame).F32(keyframe.length).S32(keyframe.stretch).S32(keyframe.disabled);
        body.U32(uint32_t(keyframe.channels.size()));
        for (const SequenceChannelDesc& channel : keyframe.channels) {
            body.S32(channel.channel);
            // No marker tells a string reference from a number: each takes one 32-bit word, and
            // the reader has to know which to expect from the track.
            for (const SequenceWord& word : channel.words) {
                if (word.text)
                    body.Str(*word.text);
                else
                    body.U32(word.value);
            }
            if (channel.curve)
                WriteEmbeddedCurve(body, *channel.curve);
        }
    }
}

void WriteTrack(ChunkBody& body, const SequenceTrackDesc& track)
{
    // The three counts for tags, resources and children stand together ahead of the lists, so they
    // must keep the same order as the loops below.
    body.Str(track.typeName).OptStr(track.name ? &*track.name : nullptr);
    body.S32(track.subType).S32(track.traits).S32(track.hold);
    body.U32(track.tagCount ? *track.tagCount : uint32_t(track.tags.size()));
    body.U32(uint32_t(track.resources.size())).U32(uint32_t(track.children.size()));
    for (const SequenceTagDesc& tag : track.tags) {
        body.S32(tag.type);
        // Only a tag of type 0 has a second word, so tags vary in length.
        if (tag.type == 0)
            body.S32(tag.linkedTrackId);
    }
    for (const SequenceResourceDesc& resource : track.resources) {
        body.OptStr(resource.typeName ? &*resource.typeName : nullptr);
        if (resource.curve)
            WriteEmbeddedCurve(body, *resource.curve);
    }
    // Children are written whole, depth first, before the parent's own keyframes.
    for (const SequenceTrackDesc& child : track.children)
        WriteTrack(body, child);
    const std::string kind = KindOf(track.typeName);
    // Leaving before the alignment matters: these kinds get neither padding nor a keyframe count,
    // and the next track starts right after the children.
    if (IsOneOf(kind, kKindsWithoutKeyframes))
        return;
    // Matters when the record starts off a multiple of 4: at position 50 two zero bytes bring the
    // section to 52. The interpolation word comes after this padding.
    body.Align(4);
    if (IsOneOf(kind, kParameterKinds))
        body.S32(track.interpolation);
    WriteKeyframes(body, track.keyframes, track.keyframeCount);
}

}  // namespace

SequenceWord::SequenceWord(float number) : value(std::bit_cast<uint32_t>(number)) { }

SequenceWord SequenceWord::Text(std::string text)
{
    // Once the text is set, WriteKeyframes writes the string's reference and does not look at the
    // number.
    SequenceWord word(0);
    word.text = std::move(text);
    return word;
}

// Starts at the current position and leaves the end unpadded; the callers set the offset to the
// record and align after it.
void WriteSequenceRecord(ChunkBody& body, const SequenceDesc& sequence)
{
    body.OptStr(sequence.name ? &*sequence.name : nullptr).S32(sequence.loopmode).F32(sequence.playbackSpeed);
    body.S32(sequence.playbackSpeedType).F32(sequence.length).S32(sequence.xorigin).S32(sequence.yorigin);
    body.F32(sequence.volume);
    WriteKeyframes(body, sequence.messages);
    body.U32(sequence.trackCount ? *sequence.trackCount : uint32_t(sequence.tracks.size()));
    for (const SequenceTrackDesc& track : sequence.tracks)
        WriteTrack(body, track);
    body.U32(uint32_t(sequence.events.size()));
    for (const SequenceEventDesc& event : sequence.events)
        body.S32(event.event).OptStr(event.function ? &*event.function : nullptr);
    WriteKeyframes(body, sequence.moments);
}

ChunkBody BuildSequences(const std::vector<std::optional<SequenceDesc>>& sequences,
                         std::optional<uint32_t> sequenceCount)
{
    ChunkBody body;
    body.U32(1).U32(sequenceCount ? *sequenceCount : uint32_t(sequences.size()));
    const uint32_t tableAt = body.Size();
    // One slot for each element, whatever sequenceCount says. The slot of an absent sequence stays
    // 0.
    body.Zeros(4 * sequences.size());
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i])
            continue;
        // The shift comes before the offset is taken, so the table points at the shifted record
        // and not at the filler.
        body.Zeros(sequences[i]->misalign);
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteSequenceRecord(body, *sequences[i]);
        body.Align(4);
    }
    return body;
}

}  // namespace lxdata
