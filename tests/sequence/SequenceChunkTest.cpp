// Sequences read from SEQN: tracks of every kind with their tags, links,
// curves and keyframes, message and moment keyframes, event functions bound
// at preparation, and the lookups by slot and name; a corrupt chunk ends the
// load with its message.
#include <algorithm>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Find.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Files/Sequence/TrackIdMap.h"
#include "tests/sequence/SequenceTestData.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;

using SequenceChunk = SequenceTest;

// The id the next track will take.
int32_t NextTrackId()
{
    // Reading the counter takes building a track, and that probe uses up an id itself, hence the +
    // 1. The answer holds until another track is constructed, so call it right before Load;
    // building descriptions in between is harmless, as they make no tracks.
    return (new CSequenceBaseTrack())->trackId + 1;
}

// Follows nextSibling from the given track, so children are left out; pass a track's firstChild to
// list those. A null start gives an empty list.
std::vector<CSequenceBaseTrack*> TracksOf(CSequenceBaseTrack* first)
{
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* track = first; track; track = track->nextSibling)
        tracks.push_back(track);
    return tracks;
}

// Gives the store the track owns, not the one a link resolves to. A track of the wrong class is
// reported as a failure by name.
template <typename Track>
auto* StoreOfTrack(CSequenceBaseTrack* track)
{
    // The name may be null, and a null char pointer must not be streamed into a message.
    EXPECT_NE(dynamic_cast<Track*>(track), nullptr) << (track->name ? track->name : "");
    return static_cast<Track*>(track)->GetOwnStore();
}

// The keyframe is picked by its position in the store, not by its frame number, and must be below
// count. The channel is looked up by its number, and null comes back when the keyframe has no such
// channel.
template <typename Key>
Key* KeyOf(CKeyFrameStore<Key>* store, int32_t keyframe, int32_t channel = 0)
{
    const auto* entry = store->keyframes[keyframe]->channels->Find(channel);
    return entry ? entry->value : nullptr;
}

// Siblings are linked in the reverse of the stored order, yet ids follow the stored order, a
// parent before its children. Stored as A (A1, A2), B, C, the list reads C, B, A, while the ids
// run A, A1, A2, B, C.
TEST_F(SequenceChunk, TracksListFromTheLastStoredAndTakeTheirIdsInPreOrder)
{
    SequenceDesc sequence;
    sequence.name = "seq_walk";
    sequence.loopmode = 1;
    sequence.playbackSpeed = 12.5f;
    sequence.playbackSpeedType = 1;
    sequence.xorigin = -3;
    sequence.yorigin = 7;
    sequence.volume = 0.5f;
    SequenceTrackDesc a = TrackOf("GroupTrack", "A");
    a.children = {TrackOf("GroupTrack", "A1"), TrackOf("GroupTrack", "A2")};
    a.subType = 4;
    a.traits = 9;
    a.hold = true;
    sequence.tracks = {a, TrackOf("GroupTrack", "B"), TrackOf("GroupTrack", "C")};
    // Has to be taken before Load, because the loaded tracks draw their ids from the same counter.
    const int32_t first = NextTrackId();
    Load(GameWithSequences({sequence}));

    CSequence* loaded = SequenceManager_GetSequence(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "seq_walk");
    EXPECT_EQ(loaded->loopmode, 1);
    EXPECT_EQ(loaded->playbackSpeed, 12.5f);
    EXPECT_EQ(loaded->playbackSpeedType, 1);
    // The length was not set above, so 60 is the default that the other tests here also rely on.
    EXPECT_EQ(loaded->length, 60.0f);
    EXPECT_EQ(loaded->xorigin, -3.0f);
    EXPECT_EQ(loaded->yorigin, 7.0f);
    EXPECT_EQ(loaded->volume, 0.5f);
    EXPECT_TRUE(loaded->fromDataFile);
    EXPECT_EQ(g_SequenceDataFileCount, 1);

    const std::vector<CSequenceBaseTrack*> tracks = TracksOf(loaded->firstTrack);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_STREQ(tracks[0]->name, "C");
    EXPECT_STREQ(tracks[2]->name, "A");
    // The member that scripts read must show the same tracks in the same order as the sibling
    // list.
    EXPECT_EQ(ObjectsOf(ReadMember(loaded, "tracks")), (std::vector<VXObjectBase*>{tracks[0], tracks[1], tracks[2]}));
    // Children are reversed among themselves too, so A2 heads the list and A1 follows it.
    const std::vector<CSequenceBaseTrack*> children = TracksOf(tracks[2]->firstChild);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_STREQ(children[0]->name, "A2");
    EXPECT_EQ(children[0]->parent, tracks[2]);
    // With first = n, A takes n, A1 n + 1, A2 n + 2, B n + 3 and C n + 4, though the list holds
    // them the other way round.
    EXPECT_EQ(tracks[2]->trackId, first);
    EXPECT_EQ(children[1]->trackId, first + 1);
    EXPECT_EQ(children[0]->trackId, first + 2);
    EXPECT_EQ(tracks[1]->trackId, first + 3);
    EXPECT_EQ(tracks[0]->trackId, first + 4);
    EXPECT_EQ(tracks[2]->type, SEQUENCE_TRACK_GROUP);
    EXPECT_EQ(tracks[2]->subType, 4);
    EXPECT_EQ(tracks[2]->traits, 9);
    EXPECT_TRUE(tracks[2]->hold);
    // A group holds no keys of its own, so it has no store at all rather than an empty one.
    EXPECT_EQ(tracks[2]->GetKeyframeStore(), nullptr);

    EXPECT_TRUE(Sequence_Exists(0));
    EXPECT_FALSE(Sequence_Exists(1));
    EXPECT_STREQ(Sequence_GetName(0), "seq_walk");
    EXPECT_EQ(Sequence_FindByName("seq_walk"), 0);
    // The lookup by name minds upper and lower case, and a miss answers -1.
    EXPECT_EQ(Sequence_FindByName("SEQ_WALK"), -1);
    EXPECT_EQ(Number(Call("asset_get_index", {Str("seq_walk")})), 0);
    EXPECT_EQ(Number(Call("asset_get_type", {Str("seq_walk")})), 11);
}

// Loads one bare track of each kind and checks the enumerator, the prototype name seen by scripts
// and whether the kind has a keyframe store.
TEST_F(SequenceChunk, EveryKindMakesItsClassAndPrototype)
{
    struct Kind {
        const char* stored;
        int32_t type;
        const char* className;
    };
    // The first row starts with "xy" instead of "LX" and still makes a graphic track: the two
    // leading characters are skipped unread, and the rest picks the class.
    const Kind kinds[] = {
        {"xyGraphicTrack", SEQUENCE_TRACK_GRAPHIC, "SequenceTrack"},
        {"LXAudioTrack", SEQUENCE_TRACK_AUDIO, "SequenceTrack"},
        {"LXRealTrack", SEQUENCE_TRACK_REAL, "SequenceRealTrack"},
        {"LXColourTrack", SEQUENCE_TRACK_COLOUR, "SequenceColourTrack"},
        {"LXBoolTrack", SEQUENCE_TRACK_BOOL, "SequenceTrack"},
        {"LXStringTrack", SEQUENCE_TRACK_STRING, "SequenceTrack"},
        {"LXSequenceTrack", SEQUENCE_TRACK_SEQUENCE, "SequenceTrack"},
        {"LXClipMaskTrack", SEQUENCE_TRACK_CLIP_MASK, "SequenceClipMaskTrack"},
        {"LXClipMask_Mask", SEQUENCE_TRACK_CLIP_MASK_MASK, "SequenceTrack"},
        {"LXClipMask_Subject", SEQUENCE_TRACK_CLIP_MASK_SUBJECT, "SequenceTrack"},
        {"LXGroupTrack", SEQUENCE_TRACK_GROUP, "SequenceTrack"},
        {"LXSpriteFramesTrack", SEQUENCE_TRACK_SPRITE_FRAMES, "SequenceTrack"},
        {"LXInstanceTrack", SEQUENCE_TRACK_INSTANCE, "SequenceTrack"},
        {"LXTextTrack", SEQUENCE_TRACK_TEXT, "SequenceTrack"},
    };
    SequenceDesc sequence;
    for (const Kind& kind : kinds) {
        SequenceTrackDesc track;
        track.typeName = kind.stored;
        // Loading reverses the siblings, so each track is put at the front here; tracks[i] then
        // matches kinds[i] below.
        sequence.tracks.insert(sequence.tracks.begin(), track);
    }
    Load(GameWithSequences({sequence}));
    const std::vector<CSequenceBaseTrack*> tracks = TracksOf(SequenceManager_GetSequence(0)->firstTrack);
    ASSERT_EQ(tracks.size(), std::size(kinds));
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i]->type, kinds[i].type) << kinds[i].stored;
        EXPECT_STREQ(tracks[i]->className, kinds[i].className) << kinds[i].stored;
        EXPECT_EQ(tracks[i]->objectKind, OBJECT_KIND_SEQUENCE_TRACK);
        // The enumerators from SEQUENCE_TRACK_CLIP_MASK through SEQUENCE_TRACK_GROUP are the kinds
        // without keys. The range test leans on the order of the enum, so a kind inserted there
        // would change what is expected.
        const bool keyed = kinds[i].type < SEQUENCE_TRACK_CLIP_MASK || kinds[i].type > SEQUENCE_TRACK_GROUP;
        EXPECT_EQ(tracks[i]->GetKeyframeStore() != nullptr, keyed) << kinds[i].stored;
    }
    // Index 7 is the clip mask row of the table. It was stored without children, so neither its
    // mask nor its subject is set.
    const auto* clip = static_cast<CSequenceClipMaskTrack*>(tracks[7]);
    EXPECT_EQ(clip->mask, nullptr);
    EXPECT_EQ(clip->subject, nullptr);
}

// Gives each keyed kind a record with distinct words and checks which field each word lands in.
// The tracks come back reversed, so t[0] is the graphic track stored last and t[9] the bool track
// stored first.
TEST_F(SequenceChunk, ChannelRecordsFillTheKeysOfTheirKind)
{
    AnimCurveDesc curve;
    // A single channel of type 0 running from (0, 1) to (1, 3), which makes its midpoint easy to
    // predict.
    curve.channels = {AnimCurveChannelDesc{std::string("x"), 0, 16, {{0, 1}, {1, 3}}, std::nullopt}};
    // After the value, the second word tells where the curve comes from: 1 means it is embedded in
    // the key and the index is -1, while 0 means the third word is a curve index, such as the 4 of
    // the key before it.
    SequenceKeyframeDesc embedded = KeyAt(3, {{SequenceWord(2.5f), 1, -1}});
    embedded.channels[0].curve = curve;
    SequenceTrackDesc real = TrackOf("RealTrack", "real", {KeyAt(0, {{SequenceWord(1.5f), 0, 4}}), embedded});
    real.interpolation = 1;
    SequenceDesc sequence;
    sequence.tracks = {
        TrackOf("BoolTrack", "bool", {KeyAt(0, {{1}}), KeyAt(1, {{257}}), KeyAt(2, {{256}})}),
        TrackOf(
            "TextTrack", "text",
            {KeyAt(0, {{SequenceWord::Text("hello"), 2, 0x102, 5}}), KeyAt(1, {{SequenceWord::NoText(), 1, 0, 0}})}),
        TrackOf("AudioTrack", "audio", {KeyAt(0, {{3, 4, 1}})}),
        TrackOf("StringTrack", "string", {KeyAt(0, {{SequenceWord::Text("words")}, {SequenceWord::NoText()}})}),
        TrackOf("ColourTrack", "colour", {KeyAt(0, {{int32_t(0x80FF0000), 0, 2}})}),
        real,
        TrackOf("InstanceTrack", "instance", {KeyAt(0, {{6}})}),
        TrackOf("SpriteFramesTrack", "frames", {KeyAt(0, {{3}}, 4)}),
        TrackOf("SequenceTrack", "nested", {KeyAt(0, {{2}})}),
        TrackOf("GraphicTrack", "graphic", {KeyAt(1, {{8}, {9}}, 5)}),
    };
    // front() is the bool track, which comes back as t[9]. One flag is put on each of two
    // keyframes, so that mixing them up would show.
    sequence.tracks.front().keyframes[0].stretch = true;
    sequence.tracks.front().keyframes[1].disabled = true;
    Load(GameWithSequences({sequence}));
    const std::vector<CSequenceBaseTrack*> t = TracksOf(SequenceManager_GetSequence(0)->firstTrack);
    ASSERT_EQ(t.size(), 10u);

    auto* graphic = StoreOfTrack<CSequenceGraphicTrack>(t[0]);
    ASSERT_EQ(graphic->count, 1);
    EXPECT_EQ(graphic->keyframes[0]->frame, 1.0f);
    EXPECT_EQ(graphic->keyframes[0]->length, 5.0f);
    // Each inner list of a keyframe becomes a channel numbered by its place: 8 goes to channel 0
    // and 9 to channel 1.
    EXPECT_EQ(KeyOf(graphic, 0, 0)->spriteIndex, 8);
    EXPECT_EQ(KeyOf(graphic, 0, 1)->spriteIndex, 9);
    EXPECT_EQ(KeyOf(graphic, 0, 1)->channel, 1);
    EXPECT_EQ(KeyOf(StoreOfTrack<CSequenceSequenceTrack>(t[1]), 0)->sequenceIndex, 2);
    EXPECT_EQ(KeyOf(StoreOfTrack<CSequenceSpriteFramesTrack>(t[2]), 0)->imageIndex, 3);
    EXPECT_EQ(KeyOf(StoreOfTrack<CSequenceInstanceTrack>(t[3]), 0)->objectIndex, 6);

    auto* reals = StoreOfTrack<CSequenceRealTrack>(t[4]);
    EXPECT_EQ(static_cast<CSequenceRealTrack*>(t[4])->interpolation, 1);
    EXPECT_EQ(KeyOf(reals, 0)->value, 1.5f);
    EXPECT_EQ(KeyOf(reals, 0)->curve.index, 4);
    // A key that refers to a curve by index keeps just the number; no curve object is attached
    // during the load.
    EXPECT_EQ(KeyOf(reals, 0)->curve.curve, nullptr);
    const CRealTrackKey* shaped = KeyOf(reals, 1);
    EXPECT_EQ(shaped->value, 2.5f);
    ASSERT_NE(shaped->curve.curve, nullptr);
    EXPECT_EQ(shaped->curve.curve->index, -1) << "a key's curve stands in no table";
    // The embedded curve belongs to its key alone and is not entered in the manager, unlike the
    // curves stored with a track, which do get an index there.
    EXPECT_EQ(g_AnimCurveManager.count, 0);
    // Halfway between the values 1 and 3 the curve gives 1 + 0.5 * 2 = 2.
    EXPECT_FLOAT_EQ(shaped->curve.curve->channels.at(0)->Evaluate(0.5f), 2.0f);

    const CColorTrackKey* colour = KeyOf(StoreOfTrack<CSequenceColorTrack>(t[5]), 0);
    // The word went in as a signed number with its top bit set; all 32 bits must come back
    // unchanged.
    EXPECT_EQ(colour->colour, 0x80FF0000u);
    EXPECT_EQ(colour->curve.index, 2);
    auto* strings = StoreOfTrack<CSequenceStringTrack>(t[6]);
    EXPECT_STREQ(KeyOf(strings, 0, 0)->value, "words");
    // A key stored without text yields null, not an empty string, so callers have to test for it.
    EXPECT_EQ(KeyOf(strings, 0, 1)->value, nullptr);
    const CAudioTrackKey* audio = KeyOf(StoreOfTrack<CSequenceAudioTrack>(t[7]), 0);
    EXPECT_EQ(audio->soundIndex, 3);
    EXPECT_EQ(audio->emitterIndex, 4);
    EXPECT_EQ(audio->playbackMode, 1);
    // The four words of a text key are the text, the wrap flag, the alignment and the font. The
    // flag is compared as a whole word, so the stored 2 gives false.
    auto* texts = StoreOfTrack<CSequenceTextTrack>(t[8]);
    EXPECT_STREQ(KeyOf(texts, 0)->text, "hello");
    EXPECT_FALSE(KeyOf(texts, 0)->wrap) << "only a stored 1 wraps";
    EXPECT_EQ(KeyOf(texts, 0)->alignment, 0x102);
    EXPECT_EQ(KeyOf(texts, 0)->fontIndex, 5);
    EXPECT_TRUE(KeyOf(texts, 1)->wrap);
    EXPECT_EQ(KeyOf(texts, 1)->text, nullptr);
    auto* bools = StoreOfTrack<CSequenceBoolTrack>(t[9]);
    // The stored words were 1, 257 (0x101) and 256 (0x100). Their low bytes are 1, 1 and 0, so the
    // last one is false although the word is not zero.
    EXPECT_TRUE(KeyOf(bools, 0)->value);
    EXPECT_TRUE(KeyOf(bools, 1)->value);
    EXPECT_FALSE(KeyOf(bools, 2)->value) << "only the low byte counts";
    EXPECT_TRUE(bools->keyframes[0]->stretch);
    EXPECT_TRUE(bools->keyframes[1]->disabled);
}

// An event head a hair before the end is moved onto the end. With a length of 60, 59.9999 and
// 59.99995 become 60, while 59.999 is far enough away to stay.
TEST_F(SequenceChunk, EventHeadsJustShortOfTheEndStandOnItOnEveryRead)
{
    SequenceDesc sequence;
    // Stored with the later frame first, so the store must also put them in order. In a message
    // record the first word is the number of names that follow.
    sequence.messages = {KeyAt(59.9999f, {{2, SequenceWord::Text("hit"), SequenceWord::NoText()}}, 5),
                         KeyAt(59.999f, {{0}}, 5)};
    sequence.moments = {KeyAt(10, {{1, SequenceWord::Text("nowhere")}}, 3), KeyAt(59.99995f, {{0}})};
    Load(GameWithSequences({sequence}));
    const auto check = [](const CSequence* loaded) {
        const CKeyFrameStore<CMessageEventKey>* messages = loaded->messageEventKeyframes;
        EXPECT_EQ(FramesOf(messages), (std::vector<float>{59.999f, 60.0f}));
        // Both records stored a length of 5. Message and moment keys are loaded with length 0
        // whatever the file says.
        EXPECT_EQ(messages->keyframes[1]->length, 0.0f);
        EXPECT_EQ(messages->keyframes[0]->length, 0.0f);
        const CMessageEventKey* hit = messages->keyframes[1]->GetFirstKeyData();
        // A missing name still takes its slot, so the count stays 2 and the second entry is null.
        ASSERT_EQ(hit->messageCount, 2);
        EXPECT_STREQ(hit->messages[0], "hit");
        EXPECT_EQ(hit->messages[1], nullptr);
        EXPECT_EQ(FramesOf(loaded->momentKeyframes), (std::vector<float>{10.0f, 60.0f}));
        EXPECT_EQ(loaded->momentKeyframes->keyframes[0]->length, 0.0f);
    };
    check(SequenceManager_GetSequence(0));

    // The first entry of the table, 16 bytes past the chunk's start, holds the record's position
    // counted from the start of the file.
    const uint32_t chunk = FindChunk(std::vector<uint8_t>(image->data, image->data + image->size), "SEQN");
    auto* again = new CSequence();
    Keep(again);
    // Reads the same bytes a second time into a fresh sequence. The result must match the first,
    // so the load may not depend on anything the first read left behind in the image.
    again->LoadFromData(image->data + image->Word(chunk + 16), image->data, "again");
    check(again);
}

// Names in the file become callable methods in two steps: the load keeps names, and
// Sequence_BindEventFunctions turns those it can resolve into method objects. Slots that stay
// unbound read as -1.
TEST_F(SequenceChunk, EventFunctionsAndMomentsBecomeMethodsAtPreparation)
{
    SequenceDesc sequence;
    // Mixes one good entry with an unknown function, event numbers -1 and 9, an empty name and a
    // missing one.
    sequence.events = {{3, "is_real"}, {1, "no_such_function"}, {-1, "is_string"}, {9, "is_string"},
                       {4, ""},        {5, std::nullopt}};
    // The first keyframe has two channels with a name each, the second an unknown name and the
    // third no name at all.
    sequence.moments = {KeyAt(1, {{1, SequenceWord::Text("is_bool")}, {1, SequenceWord::Text("is_real")}}),
                        KeyAt(2, {{1, SequenceWord::Text("no_such_function")}}), KeyAt(3, {{0}})};
    Load(GameWithSequences({sequence}));
    CSequence* loaded = SequenceManager_GetSequence(0);
    // Six entries were stored, and four are counted, but just one is held for binding. It is
    // is_real for event 3, which shows up below as event_step.
    EXPECT_EQ(loaded->eventFunctionCount, 4);
    EXPECT_EQ(loaded->eventFunctions.count, 1);
    // Has to come before the reads below: until then the events are names, not methods.
    ASSERT_TRUE(Sequence_BindEventFunctions());

    EXPECT_EQ(ReadMember(loaded, "event_step").Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(ReadMember(loaded, "event_destroy")), -1);
    EXPECT_EQ(Number(ReadMember(loaded, "event_step_begin")), -1);
    CKeyFrameStore<CMomentEventKey>* moments = loaded->momentKeyframes;
    CMomentEventKey* first = moments->keyframes[0]->GetFirstKeyData();
    // Which of the two channels counts as first is up to the map, so the other one is found as 1
    // minus the first one's number.
    CMomentEventKey* second = KeyOf(moments, 0, 1 - first->channel);
    EXPECT_EQ(ReadMember(first, "event").Kind(), VALUE_OBJECT);
    // Binding drops the name once it is used. The unknown function further down loses its name as
    // well, so it is not looked up again; a key that binding passes over keeps its name.
    EXPECT_EQ(first->eventName, nullptr);
    EXPECT_EQ(Number(ReadMember(second, "event")), -1) << "only the first key of a keyframe is bound";
    EXPECT_NE(second->eventName, nullptr);
    CMomentEventKey* unknown = moments->keyframes[1]->GetFirstKeyData();
    EXPECT_EQ(Number(ReadMember(unknown, "event")), -1);
    EXPECT_EQ(unknown->eventName, nullptr);
    EXPECT_EQ(Number(ReadMember(moments->keyframes[2]->GetFirstKeyData(), "event")), -1);
}

// Tag 0 links a track to another by id. When the target is already loaded and of the same kind,
// the keys go into the target's store; otherwise they stay in the track's own store.
TEST_F(SequenceChunk, LinksTagsAndRepeatedKeysShapeTheStores)
{
    SequenceTrackDesc target = TrackOf("GraphicTrack", "target", {KeyAt(0, {{1}}), KeyAt(0, {{2}}), KeyAt(5, {{3}})});
    // The tags store plain ids, so they have to be predicted. In stored order target is first,
    // linked first + 1, other first + 2, ahead first + 3 and later first + 4.
    const int32_t first = NextTrackId();
    SequenceTrackDesc linked = TrackOf("GraphicTrack", "linked", {KeyAt(9, {{4}})});
    linked.tags = {{0, first}, {1, 0}, {2, 0}, {7, 0}};
    SequenceTrackDesc other = TrackOf("BoolTrack", "other kind", {KeyAt(9, {{1}})});
    other.tags = {{0, first}};
    SequenceTrackDesc ahead = TrackOf("GraphicTrack", "links ahead", {KeyAt(4, {{5}})});
    ahead.tags = {{0, first + 4}};
    SequenceDesc sequence;
    sequence.tracks = {target, linked, other, ahead, TrackOf("GraphicTrack", "later")};
    Load(GameWithSequences({sequence}));
    const std::vector<CSequenceBaseTrack*> t = TracksOf(SequenceManager_GetSequence(0)->firstTrack);
    ASSERT_EQ(t.size(), 5u);
    // Reversed again: t[4] is target, t[3] linked, t[2] other, t[1] ahead and t[0] later.
    CSequenceBaseTrack* targetTrack = t[4];
    auto* targetStore = StoreOfTrack<CSequenceGraphicTrack>(targetTrack);
    // Target brings frames 0, 0 and 5 and linked brings 9. The second key at frame 0 is dropped,
    // which leaves 0, 5 and 9.
    EXPECT_EQ(FramesOf(targetStore), (std::vector<float>{0, 5, 9})) << "the linked track's keys join the target's";
    EXPECT_EQ(KeyOf(targetStore, 0)->spriteIndex, 1) << "a repeated key keeps the first";
    EXPECT_EQ(StoreOfTrack<CSequenceGraphicTrack>(t[3])->count, 0);
    EXPECT_EQ(t[3]->GetLinkedTrack(), targetTrack);
    EXPECT_EQ(t[3]->GetResolvedKeyframeStore(), targetStore);
    // The count goes through the link, so the linked track reports the target's three keys
    // although its own store is empty.
    EXPECT_EQ(t[3]->GetNumKeyframes(), 3);
    // The tags on the linked track turn off both states; the target has no tags and so keeps the
    // defaults, visible and enabled.
    EXPECT_FALSE(t[3]->IsVisible());
    EXPECT_FALSE(t[3]->IsEnabled());
    EXPECT_TRUE(targetTrack->IsVisible());
    EXPECT_TRUE(targetTrack->IsEnabled());
    EXPECT_EQ(StoreOfTrack<CSequenceBoolTrack>(t[2])->count, 1) << "keys of another kind stay in the own store";
    EXPECT_EQ(StoreOfTrack<CSequenceGraphicTrack>(t[1])->count, 1) << "a link to a later track is unknown yet";
    // The link itself is looked up when asked for, by which time the later track exists. The track
    // then reports that track's 0 keys, not the one waiting in its own store.
    EXPECT_EQ(t[1]->GetLinkedTrack(), t[0]);
    EXPECT_EQ(t[1]->GetNumKeyframes(), 0);
}

// Keyframes stored in frame order are appended, so a long track or message
// list loads whole.
TEST_F(SequenceChunk, LongTracksAndMessageListsLoadWhole)
{
    // Large enough for per-key searching or shifting to be felt, yet small enough for each frame
    // number to be exact as a float.
    constexpr int32_t kCount = 100000;
    SequenceTrackDesc track = TrackOf("GraphicTrack", "long");
    SequenceDesc sequence;
    // The last head, 99999, must stay a full frame before the end, or it would be moved onto it.
    sequence.length = float(kCount);
    for (int32_t k = 0; k < kCount; ++k) {
        track.keyframes.push_back(KeyAt(float(k), {{k}}));
        sequence.messages.push_back(KeyAt(float(k), {{1, SequenceWord::Text("hit")}}, 0));
    }
    sequence.tracks = {track};
    Load(GameWithSequences({sequence}));
    CSequence* loaded = SequenceManager_GetSequence(0);
    auto* store = StoreOfTrack<CSequenceGraphicTrack>(loaded->firstTrack);
    ASSERT_EQ(store->count, kCount);
    EXPECT_EQ(KeyOf(store, kCount - 1)->spriteIndex, kCount - 1);
    // Together with the full count this shows that no key was lost or taken for a repeat of its
    // neighbour.
    EXPECT_TRUE(std::is_sorted(store->keyframes, store->keyframes + kCount,
                               [](const auto* a, const auto* b) { return a->frame < b->frame; }));
    ASSERT_EQ(loaded->messageEventKeyframes->count, kCount);
    EXPECT_EQ(loaded->messageEventKeyframes->keyframes[kCount - 1]->frame, float(kCount - 1));
}

// Track a links to b and b back to a. Following the links must notice the return and fall back to
// the store of the track asked, instead of going round for ever.
TEST_F(SequenceChunk, ALinkChainThatComesBackOnItselfUsesTheOwnStore)
{
    const int32_t first = NextTrackId();
    SequenceTrackDesc a = TrackOf("GraphicTrack", "a", {KeyAt(0, {{1}})});
    // Points ahead to b, which does not exist yet while a is loading; the loop closes once b is
    // there.
    a.tags = {{0, first + 1}};
    SequenceTrackDesc b = TrackOf("GraphicTrack", "b", {KeyAt(0, {{2}}), KeyAt(1, {{2}})});
    b.tags = {{0, first}};
    SequenceDesc sequence;
    sequence.tracks = {a, b};
    Load(GameWithSequences({sequence}));
    CSequenceBaseTrack* bTrack = SequenceManager_GetSequence(0)->firstTrack;
    // The key counts differ, 2 for b and 1 for a, so an answer taken from the wrong track would
    // show.
    EXPECT_EQ(bTrack->GetNumKeyframes(), 2);
    EXPECT_EQ(bTrack->nextSibling->GetNumKeyframes(), 1);
    // Collecting has to come to an end as well while the two links still form the loop.
    CollectAll();
}

// Puts the record at a position that is 2 modulo 4. Padding is counted from the start of the file,
// not of the record, so a reader that aligns relative to the record would be two bytes off.
TEST_F(SequenceChunk, AMisalignedRecordReadsEachSectionFromTheNextMultipleOfFour)
{
    SequenceDesc sequence;
    sequence.misalign = 2;
    sequence.tracks = {TrackOf("RealTrack", "r", {KeyAt(2, {{SequenceWord(7.0f), 0, -1}})})};
    sequence.tracks[0].interpolation = 1;
    sequence.tracks[0].name = "abc";
    Load(GameWithSequences({sequence}));
    const uint32_t chunk = FindChunk(std::vector<uint8_t>(image->data, image->data + image->size), "SEQN");
    // Makes sure the written file really is misaligned; otherwise the checks below would pass
    // without proving anything.
    ASSERT_EQ(image->Word(chunk + 16) % 4, 2u);
    auto* real = static_cast<CSequenceRealTrack*>(SequenceManager_GetSequence(0)->firstTrack);
    EXPECT_EQ(real->interpolation, 1);
    ASSERT_EQ(real->GetOwnStore()->count, 1);
    EXPECT_EQ(KeyOf(real->GetOwnStore(), 0)->value, 7.0f);
}

// A slot of the table without a record still gets a sequence, so the indices of later ones do not
// shift. The second half follows a curve stored with a track from load to release.
TEST_F(SequenceChunk, EmptyEntriesGetDefaultSequencesAndEmbeddedCurvesLeaveWithTheirTrack)
{
    AnimCurveDesc curve;
    curve.channels = {AnimCurveChannelDesc{std::string("alpha"), 1, 4, {{0, 0}, {1, 1}}, std::nullopt}};
    SequenceTrackDesc track = TrackOf("GroupTrack", "curved");
    // Three resources, of which one has both the curve type name and a curve; the other two must
    // be passed over without upsetting the reading.
    track.resources = {{std::string("LXAnimCurve"), curve}, {std::string("LXOther"), std::nullopt}, {}};
    SequenceDesc sequence;
    sequence.name = "seq_curved";
    sequence.tracks = {track};
    Load(GameWithSequences({std::nullopt, sequence}));
    const CSequence* empty = SequenceManager_GetSequence(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name, nullptr);
    EXPECT_EQ(empty->playbackSpeed, 30.0f);
    EXPECT_EQ(empty->firstTrack, nullptr);
    EXPECT_EQ(Sequence_GetName(0), nullptr);

    CSequence* curved = SequenceManager_GetSequence(1);
    ASSERT_EQ(curved->firstTrack->curves.size(), 1u);
    const CAnimCurve* embedded = curved->firstTrack->curves[0];
    // A track's curve is entered in the manager and can be found under its index, so it has to be
    // taken out again when the track goes.
    EXPECT_EQ(AnimCurveManager_GetCurve(embedded->index), embedded);
    EXPECT_STREQ(embedded->channels.at(0)->name, "alpha");
    // The stored type 1 maps to the smooth kind.
    EXPECT_EQ(embedded->channels[0]->type, ANIMCURVE_SMOOTH);
    EXPECT_EQ(embedded->channels[0]->points.size(), 2u);

    // The watch must be set up while the track is still alive. Destroying the sequence and then
    // collecting has to free the track, and with it the manager's entry for the curve.
    const Watched watch(curved->firstTrack);
    SequenceManager_DestroySequence(curved);
    CollectAll();
    EXPECT_TRUE(watch.Freed());
    EXPECT_EQ(g_AnimCurveManager.count, 0);
}

// A track nested that many levels deep.
SequenceTrackDesc Nested(int32_t levels)
{
    SequenceTrackDesc track = TrackOf("GroupTrack", "level");
    // Nested(1) is a track without children, so Nested(65) is 65 levels deep, one more than the
    // loader accepts.
    if (levels > 1)
        track.children = {Nested(levels - 1)};
    return track;
}

// The edit is a plain function pointer, so lambdas passed here cannot capture. The name is set
// before the edit so that it can appear in the expected messages.
std::vector<uint8_t> OneSequence(void (*edit)(SequenceDesc&))
{
    SequenceDesc sequence;
    sequence.name = "seq_bad";
    edit(sequence);
    return GameWithSequences({sequence});
}

// The sequence with one word replaced: the table's entry, or a word of the record.
std::vector<uint8_t> PatchedWord(bool inTable, uint32_t at, uint32_t value)
{
    // For damage that a description cannot express: the file is built whole, then four bytes are
    // overwritten. With inTable set, the first table entry is replaced and the offset is ignored;
    // otherwise the offset counts bytes from the start of the record.
    SequenceDesc sequence;
    sequence.name = "seq_bad";
    lxdata::GameDataFile file = GameWith();
    file.Add("SEQN", BuildSequences({sequence}));
    file.AddStringTable();
    std::vector<uint8_t> bytes = file.Build();
    const uint32_t chunk = FindChunk(bytes, "SEQN");
    const uint32_t record = ReadWord(bytes, chunk + 16);
    memcpy(bytes.data() + (inTable ? chunk + 16 : record + at), &value, 4);
    return bytes;
}

// One way of damaging the file. The name becomes part of the test's name, make builds the bytes
// when the test runs, and message is the text expected after "Corrupt game data ".
struct SequenceCorruptCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* message;
};

// Messages carry the sequence's name once it has been read; the cases that fail earlier give just
// the index. Counts are read as unsigned, so 0xFFFFFFFF is reported as 4294967295 and not as -1.
const SequenceCorruptCase kSequenceCorruptCases[] = {
    {"ARecordOutsideTheFile", [] { return PatchedWord(true, 0, 0x7FFFFFF0u); },
     "(SEQN): sequence 0 at 2147483632 outside the file"},
    {"ACountPastTheChunk",
     [] {
         lxdata::GameDataFile file = GameWith();
         // One record is written while the table claims 1000, so the check against the chunk's end
         // must come before the entries are read.
         file.Add("SEQN", BuildSequences({SequenceDesc{}}, 1000));
         return file.Build();
     },
     "(SEQN): sequence records: 1000 entries run past the end of the chunk"},
    {"ANameOutsideTheFile", [] { return PatchedWord(false, 0, 0x7FFFFFF0u); },
     "(SEQN): sequence 0: name: text at 2147483632 does not end inside the file"},
    {"TracksPastTheFile", [] { return OneSequence([](SequenceDesc& s) { s.trackCount = 0x01000000u; }); },
     "(SEQN): sequence 0 (seq_bad): tracks: 16777216 entries run past the end of the file"},
    {"ATrackCountOfAllOnes", [] { return OneSequence([](SequenceDesc& s) { s.trackCount = 0xFFFFFFFFu; }); },
     "(SEQN): sequence 0 (seq_bad): tracks: 4294967295 entries run past the end of the file"},
    {"AMessageKeyframeCountOf2To31", [] { return PatchedWord(false, 32, 0x80000000u); },
     "(SEQN): sequence 0 (seq_bad): event keyframes: 2147483648 entries run past the end of the file"},
    {"ATypeNameOfNoClass",
     [] { return OneSequence([](SequenceDesc& s) { s.tracks = {TrackOf("graphicTrack", "t")}; }); },
     "(SEQN): sequence 0 (seq_bad): track type name \"LXgraphicTrack\" names no track class"},
    {"AOneLetterTypeName",
     [] {
         return OneSequence([](SequenceDesc& s) {
             s.tracks = {SequenceTrackDesc()};
             // Shorter than the two-character prefix that is skipped, so there is nothing left to
             // match and the loader must not read past the text.
             s.tracks[0].typeName = "L";
         });
     },
     "(SEQN): sequence 0 (seq_bad): track type name \"L\" names no track class"},
    {"TagsPastTheFile",
     [] {
         return OneSequence([](SequenceDesc& s) {
             s.tracks = {TrackOf("GroupTrack", "t")};
             // A count for which a 32-bit size would wrap: 0x40000000 times 4 is 2^32, which
             // becomes 0 and would seem to fit.
             s.tracks[0].tagCount = 0x40000000u;
         });
     },
     "(SEQN): sequence 0 (seq_bad): track tags: 1073741824 entries run past the end of the file"},
    {"KeyframesPastTheFile",
     [] {
         return OneSequence([](SequenceDesc& s) {
             s.tracks = {TrackOf("GraphicTrack", "t")};
             s.tracks[0].keyframeCount = 0x00100000u;
         });
     },
     "(SEQN): sequence 0 (seq_bad): keyframes: 1048576 entries run past the end of the file"},
    {"AKeyframeCountOf2To31",
     [] {
         return OneSequence([](SequenceDesc& s) {
             s.tracks = {TrackOf("GraphicTrack", "t")};
             // As a signed number this would be negative and slip below any upper limit.
             s.tracks[0].keyframeCount = 0x80000000u;
         });
     },
     "(SEQN): sequence 0 (seq_bad): keyframes: 2147483648 entries run past the end of the file"},
    {"AKeyTextOutsideTheFile",
     [] {
         // A string key stores the position of its text, so a plain number here stands in for a
         // position beyond the file.
         return OneSequence(
             [](SequenceDesc& s) { s.tracks = {TrackOf("StringTrack", "t", {KeyAt(0, {{int32_t(0x7FFFFFF0)}})})}; });
     },
     "(SEQN): sequence 0 (seq_bad): string key: text at 2147483632 does not end inside the file"},
    {"CurvePointsPastTheFile",
     [] {
         return OneSequence([](SequenceDesc& s) {
             AnimCurveChannelDesc channel;
             // Overrides the number of points written for the channel, so the fault lies inside a
             // curve inside a track and the message has to name that path.
             channel.pointCount = 0x10000000u;
             SequenceTrackDesc track = TrackOf("GroupTrack", "t");
             track.resources = {{std::string("LXAnimCurve"), AnimCurveDesc{std::nullopt, {channel}}}};
             s.tracks = {track};
         });
     },
     "(SEQN): sequence 0 (seq_bad) embedded curve channel 0 points outside the file"},
    {"AMomentWithTwoNames",
     [] {
         // A message may carry several names, but a moment takes one at most, so a count of 2 is
         // rejected even though both names are present.
         return OneSequence([](SequenceDesc& s) {
             s.moments = {KeyAt(0, {{2, SequenceWord::Text("a"), SequenceWord::Text("b")}})};
         });
     },
     "(SEQN): sequence 0 (seq_bad): moment channel record with 2 function names"},
    {"TracksNestedTooDeep", [] { return OneSequence([](SequenceDesc& s) { s.tracks = {Nested(65)}; }); },
     "(SEQN): sequence 0 (seq_bad): tracks nested deeper than 64 levels"},
};

class CorruptSequences : public SequenceTest, public ::testing::WithParamInterface<SequenceCorruptCase> { };

TEST_P(CorruptSequences, EndTheLoadWithTheirMessage)
{
    // Kept in the fixture's member, so the bytes outlive the statement that throws.
    image = std::make_unique<LoadedImage>(GetParam().make());
    EXPECT_THROW(LoadImage(*image), LoadEnded);
    // Looks for the message inside the console text, since more may be printed around it.
    EXPECT_NE(consoles.error.Text().find(std::string("Corrupt game data ") + GetParam().message), std::string::npos)
        << consoles.error.Text();
}

// The test framework accepts only letters, digits and underscores in these names and wants them
// unique, which is why the table's names are written as single words.
INSTANTIATE_TEST_SUITE_P(Table, CorruptSequences, ::testing::ValuesIn(kSequenceCorruptCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
