// A track record: a 32-byte header (type name, name, subType, traits, hold
// flag, and the counts of tags, resources and child tracks), then the tags,
// the resources, the child tracks and the keyframe section of its kind.
#include <memory>
#include <type_traits>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/AnimCurve/AnimCurve_Load.h"
#include "Files/Code/GC/GC.h"
#include "Files/Sequence/SequenceReader.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackTag.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// The reader recurses once per level.
constexpr int32_t kMaxTrackDepth = 64;
// The engine's two-letter prefix before the type name.
constexpr size_t kTypeNamePrefix = 2;

// The ReadKey overloads read what follows the channel number, which SequenceTrack_ReadKeyframes
// has already taken; the key class selects the overload at compile time. The next channel is read
// from wherever `at` is left, so an overload must consume all the words its kind stores.
void ReadKey(const SequenceReader& reader, uint8_t*& at, CGraphicTrackKey& key)
{
    key.spriteIndex = int32_t(reader.Word(at, "graphic key"));
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CAudioTrackKey& key)
{
    const uint8_t* words = reader.Take(at, 12, "audio key");
    key.soundIndex = GameData_ReadS32(words);
    key.emitterIndex = GameData_ReadS32(words + 4);
    key.playbackMode = GameData_ReadS32(words + 8);
}

// The curve fields of a real or colour key; a flagged key owns the curve that follows.
void ReadKeyCurve(const SequenceReader& reader, uint8_t*& at, CTrackKeyBase& key, TrackKeyCurve& curve)
{
    const uint8_t* words = reader.Take(at, 8, "key curve");
    curve.embedded = GameData_ReadS32(words);
    curve.index = GameData_ReadS32(words + 4);
    // The index is kept either way; without the flag no curve bytes follow, and the next record
    // starts here.
    if (curve.embedded == 0)
        return;
    curve.curve = AnimCurve_ReadEmbedded(at, reader.image, false, reader.owner.c_str());
    // Tells the collector that the key now refers to the curve.
    GC_WriteBarrier(&key, curve.curve);
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CRealTrackKey& key)
{
    // The value stands before the curve fields: with the channel word, a real key without its own
    // curve takes 4 + 4 + 8 = 16 bytes.
    key.value = GameData_ReadF32(reader.Take(at, 4, "real key"));
    ReadKeyCurve(reader, at, key, key.curve);
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CColorTrackKey& key)
{
    key.colour = reader.Word(at, "colour key");
    ReadKeyCurve(reader, at, key, key.curve);
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CBoolTrackKey& key)
{
    // Only the low byte counts: a word of 0x100 reads as false, 0x101 as true.
    key.value = (reader.Word(at, "bool key") & 0xFFu) != 0;
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CStringTrackKey& key)
{
    // The record holds just the offset, so `at` moves by 4 however long the text is. Offset 0
    // leaves the value null.
    key.value = reader.CopyText(reader.Word(at, "string key"), "string key");
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CSequenceTrackKey& key)
{
    key.sequenceIndex = int32_t(reader.Word(at, "sequence key"));
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CSpriteFramesTrackKey& key)
{
    key.imageIndex = int32_t(reader.Word(at, "sprite frames key"));
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CInstanceTrackKey& key)
{
    key.objectIndex = int32_t(reader.Word(at, "instance key"));
}

void ReadKey(const SequenceReader& reader, uint8_t*& at, CTextTrackKey& key)
{
    const uint8_t* words = reader.Take(at, 16, "text key");
    key.text = reader.CopyText(GameData_ReadU32(words), "text key");
    // Only exactly 1 turns wrapping on; unlike the track's hold flag, another nonzero word reads
    // as false.
    key.wrap = GameData_ReadU32(words + 4) == 1;
    key.alignment = GameData_ReadS32(words + 8);
    key.fontIndex = GameData_ReadS32(words + 12);
}

// A real store holds on to the table curves its keys name.
template <typename Key>
void KeepTableCurves(CKeyFrameStore<Key>* store, const typename Keyframe<Key>::ChannelMap& channels)
{
    // For the other key classes the body compiles to nothing. A key whose index finds no curve in
    // the table is skipped.
    if constexpr (std::is_same_v<Key, CRealTrackKey>) {
        for (const auto& entry : channels) {
            if (CAnimCurve* curve = AnimCurveManager_GetCurve(entry.value->curve.index))
                GC_WriteBarrier(store, curve);
        }
    }
}

// The store the section fills: the one at the end of the track's link
// chain when that holds keys of the same class, else the track's own.
template <typename Track>
CKeyFrameStore<typename Track::KeyClass>* TargetStore(Track* track)
{
    using Store = CKeyFrameStore<typename Track::KeyClass>;
    // The cast gives null both for a missing store and for one of another key class, and both
    // cases fall through to the track's own store. Without a link the chain ends at the track
    // itself.
    if (auto* linked = dynamic_cast<Store*>(track->GetResolvedKeyframeStore()))
        return linked;
    return track->GetOwnStore();
}

template <typename Track>
void SequenceTrack_ReadKeyframes(const SequenceReader& reader, Track* track, uint8_t*& at)
{
    using Key = typename Track::KeyClass;
    using ChannelMap = typename Keyframe<Key>::ChannelMap;
    // Sections start on a multiple of 4 from the start of the file.
    at = reader.image + ((at - reader.image + 3) & ~ptrdiff_t(3));
    // Parameter tracks store one more word ahead of the keyframe count. Missing it would take the
    // interpolation for the count and shift all that follows.
    if constexpr (std::is_base_of_v<CSequenceParameterTrack, Track>)
        track->interpolation = int32_t(reader.Word(at, "keyframe section"));
    const int32_t count = int32_t(reader.Word(at, "keyframe section"));
    reader.CheckCount(at, count, SEQUENCE_KEYFRAME_HEAD_BYTES, "keyframes");
    // Looked up through the track's link tag, so the tags must have been read by now. With a link,
    // the keyframes of this section can land in another track's store.
    CKeyFrameStore<Key>* store = TargetStore(track);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* head = reader.Take(at, SEQUENCE_KEYFRAME_HEAD_BYTES, "keyframe");
        const int32_t channelCount = GameData_ReadS32(head + 16);
        // 8 bytes is the least a channel can take: its number and a one-word value, as for a bool
        // key. Longer keys are checked again as they are read.
        reader.CheckCount(at, channelCount, 8, "keyframe channels");
        // Held by the unique_ptr until the store has accepted the keyframe, so a refused one does
        // not leave its map behind.
        auto channels = std::make_unique<ChannelMap>(1);
        for (int32_t c = 0; c < channelCount; ++c) {
            auto* key = new Key();
            key->channel = int32_t(reader.Word(at, "keyframe channel"));
            ReadKey(reader, at, *key);
            channels->Insert(key->channel, key);
        }
        // Called only after all channels are read: when the store refuses the keyframe, `at`
        // already stands at the next one and the loop can go on.
        if (!store->AddKeyframe(GameData_ReadF32(head), GameData_ReadF32(head + 4), GameData_ReadU32(head + 8) != 0,
                                GameData_ReadU32(head + 12) != 0, channels.get()))
            continue;
        // The store keeps the map from here on; releasing it stops the unique_ptr from deleting it
        // a second time.
        KeepTableCurves(store, *channels.release());
    }
}

// Wraps the constructor call in a plain function, whose address can stand in the class table.
template <typename Track>
CSequenceBaseTrack* MakeTrack()
{
    return new Track();
}

// The cast is unchecked. It holds because the track was made by the same table row, whose two
// functions are built from one Track type.
template <typename Track>
void ReadKeyframesOf(const SequenceReader& reader, CSequenceBaseTrack* track, uint8_t*& at)
{
    SequenceTrack_ReadKeyframes(reader, static_cast<Track*>(track), at);
}

// Ties a stored type name to the function that makes the track and the one that reads its
// keyframes. Both must be for the same class.
struct TrackClass {
    const char* typeName;
    CSequenceBaseTrack* (*make)();
    // Null for the kinds without keyframes.
    void (*readKeyframes)(const SequenceReader& reader, CSequenceBaseTrack* track, uint8_t*& at);
};

// For tracks that name a KeyClass, which the reader needs to choose store and key types.
template <typename Track>
constexpr TrackClass KeyedClass(const char* typeName)
{
    return {typeName, MakeTrack<Track>, ReadKeyframesOf<Track>};
}

// For tracks whose record ends after the children; the null reader makes SequenceTrack_Create skip
// the keyframe section.
template <typename Track>
constexpr TrackClass PlainClass(const char* typeName)
{
    return {typeName, MakeTrack<Track>, nullptr};
}

// In the order the stored type names are compared.
const TrackClass kTrackClasses[] = {
    KeyedClass<CSequenceRealTrack>("RealTrack"),
    KeyedClass<CSequenceGraphicTrack>("GraphicTrack"),
    KeyedClass<CSequenceInstanceTrack>("InstanceTrack"),
    KeyedClass<CSequenceColorTrack>("ColourTrack"),
    KeyedClass<CSequenceSpriteFramesTrack>("SpriteFramesTrack"),
    KeyedClass<CSequenceSequenceTrack>("SequenceTrack"),
    KeyedClass<CSequenceAudioTrack>("AudioTrack"),
    KeyedClass<CSequenceTextTrack>("TextTrack"),
    PlainClass<CSequenceGroupTrack>("GroupTrack"),
    PlainClass<CSequenceClipMaskTrack>("ClipMaskTrack"),
    PlainClass<CSequenceClipMask_MaskTrack>("ClipMask_Mask"),
    PlainClass<CSequenceClipMask_SubjectTrack>("ClipMask_Subject"),
    KeyedClass<CSequenceStringTrack>("StringTrack"),
    KeyedClass<CSequenceBoolTrack>("BoolTrack"),
};

// The class of a stored type name, whose two prefix characters are not
// examined. The record carries no length, so a name of no class leaves the
// rest of the sequence unreadable.
const TrackClass& FindTrackClass(const SequenceReader& reader, const char* stored)
{
    // Makes sure that both prefix characters exist before they are stepped over: a one-character
    // name would put the comparison past its end. The rest must match exactly, case included, so a
    // prefix followed by "RealTrack" finds the first row.
    if (stored && strnlen(stored, kTypeNamePrefix) == kTypeNamePrefix) {
        for (const TrackClass& trackClass : kTrackClasses) {
            if (strcmp(stored + kTypeNamePrefix, trackClass.typeName) == 0)
                return trackClass;
        }
    }
    reader.Fail("track type name \"%s\" names no track class", stored ? stored : "");
}

void TrackRecord_ReadTags(const SequenceReader& reader, CSequenceBaseTrack* track, uint8_t*& at, int32_t count)
{
    // 4 bytes is the least a tag can take. A link takes 8, and its second word is checked when it
    // is read.
    reader.CheckCount(at, count, 4, "track tags");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tagType = int32_t(reader.Word(at, "track tag"));
        // A link is the one kind here with a second word, the id of its target. The id is only
        // stored; GetLinkedTrack looks the track up on first use and tries again while none has
        // it.
        if (tagType == TRACK_TAG_LINK)
            track->AddTag(new TagLink(int32_t(reader.Word(at, "track link"))));
        else if (tagType == TRACK_TAG_INVISIBLE)
            track->AddTag(new TagInvisible());
        else if (tagType == TRACK_TAG_DISABLE)
            track->AddTag(new TagDisable());
    }
}

void TrackRecord_ReadResources(const SequenceReader& reader, CSequenceBaseTrack* track, uint8_t*& at, int32_t count)
{
    reader.CheckCount(at, count, 4, "track resources");
    for (int32_t i = 0; i < count; ++i) {
        const char* typeName = reader.Text(reader.Word(at, "track resource"), "track resource name");
        // The curve's data follows its type name directly. AddCurve makes it one of the track's
        // own curves, which leave the curve table with the track.
        if (typeName && strcmp(typeName, "LXAnimCurve") == 0)
            track->AddCurve(AnimCurve_ReadEmbedded(at, reader.image, true, reader.owner.c_str()));
    }
}

}  // namespace

// Reads the record front to back with a single cursor shared by all levels, so each part must be
// consumed in stored order. On return `at` stands where the next sibling, or the parent's keyframe
// section, begins.
CSequenceBaseTrack* SequenceTrack_Create(const SequenceReader& reader, uint8_t*& at, int32_t depth)
{
    // Depths 0 to 63 pass, which allows 64 levels; the limit keeps a corrupt file from exhausting
    // the call stack.
    if (depth >= kMaxTrackDepth)
        reader.Fail("tracks nested deeper than %d levels", kMaxTrackDepth);
    // `at` now stands at the tags, while `header` stays on the fixed fields, so the later counts
    // can still be read from it.
    const uint8_t* header = reader.Take(at, SEQUENCE_TRACK_HEADER_BYTES, "track");
    const TrackClass& trackClass = FindTrackClass(reader, reader.Text(GameData_ReadU32(header), "track type name"));
    const char* name = reader.Text(GameData_ReadU32(header + 4), "track name");
    CSequenceBaseTrack* track = trackClass.make();
    // Copied because the track's destructor frees its name, and the text read here belongs to the
    // file image.
    track->name = name ? String_Duplicate(name) : nullptr;
    track->subType = GameData_ReadS32(header + 8);
    track->traits = GameData_ReadS32(header + 12);
    track->hold = GameData_ReadU32(header + 16) != 0;
    // Tags come first in the record, and the link among them decides which store the keyframes go
    // to.
    TrackRecord_ReadTags(reader, track, at, GameData_ReadS32(header + 20));
    TrackRecord_ReadResources(reader, track, at, GameData_ReadS32(header + 24));
    const int32_t childCount = GameData_ReadS32(header + 28);
    reader.CheckCount(at, childCount, SEQUENCE_TRACK_HEADER_BYTES, "child tracks");
    // Each child goes in front of the ones before it, so children stored as A, B, C end up listed
    // as C, B, A.
    for (int32_t i = 0; i < childCount; ++i)
        track->AddChildAtFront(SequenceTrack_Create(reader, at, depth + 1));
    // Comes after the children because their records lie between the resources and this section.
    if (trackClass.readKeyframes)
        trackClass.readKeyframes(reader, track, at);
    return track;
}
