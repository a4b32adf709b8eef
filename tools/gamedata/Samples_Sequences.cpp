// A game with sequences: a curve, a sequence of every track kind with tags,
// a link, an embedded curve, children, keyframes, messages, moments and
// event functions, an entry without a record, and a sprite with a sequence
// of its own. Curves come before the sequences that name them.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace lxdata {

namespace {

// Makes a track with two keyframes, the first with one channel and the second with channels 0 and
// 1. All three channels get the same words, so a caller that wants them to differ edits the
// returned track.
SequenceTrackDesc SampleTrack(const char* typeName, const char* name, std::vector<SequenceWord> words)
{
    SequenceTrackDesc track;
    track.typeName = typeName;
    track.name = name;
    track.keyframes = {{0.0f, 10.0f, false, false, {{0, words, std::nullopt}}},
                       {10.0f, 5.0f, true, false, {{0, words, std::nullopt}, {1, words, std::nullopt}}}};
    return track;
}

SequenceDesc SampleSequence()
{
    // Used twice below, as a resource of the group track and inside a keyframe channel of the real
    // track; each holds its own copy.
    AnimCurveDesc curve{std::nullopt, {{"x", 0, 16, {{0, 0}, {1, 1}}, std::nullopt}}};
    SequenceDesc sequence;
    sequence.name = "seq_sample";
    sequence.loopmode = 1;
    sequence.length = 30.0f;
    SequenceTrackDesc group = SampleTrack("LXGroupTrack", "group", {});
    // SampleTrack adds keyframes even for an empty word list; clearing them leaves a track that
    // carries only resources, tags and children.
    group.keyframes.clear();
    group.resources = {{"LXAnimCurve", curve}, {"LXOther", std::nullopt}};
    group.tags = {{1, 0}, {2, 0}};
    group.children = {SampleTrack("LXGraphicTrack", "graphic", {3}), SampleTrack("LXSpriteFramesTrack", "frames", {1})};
    SequenceTrackDesc real = SampleTrack("LXRealTrack", "real", {SequenceWord(0.5f), 0, 0});
    // The next two lines change just the first channel of the second keyframe, to the words 0.5,
    // 1, 0 plus a curve. The other two channels keep 0.5, 0, 0 and no curve.
    real.keyframes[1].channels[0].words[1] = 1;
    real.keyframes[1].channels[0].curve = curve;
    SequenceTrackDesc linked = SampleTrack("LXGraphicTrack", "linked", {4});
    linked.tags = {{0, 1}};
    SequenceTrackDesc clip = SampleTrack("LXClipMaskTrack", "clip", {});
    clip.keyframes.clear();
    // Built without SampleTrack, so mask and subject keep the default name and keyframes and set
    // only their type.
    SequenceTrackDesc mask;
    mask.typeName = "LXClipMask_Mask";
    SequenceTrackDesc subject;
    subject.typeName = "LXClipMask_Subject";
    clip.children = {mask, subject};
    // The list copies the tracks, so every change to group, real, linked and clip has to come
    // before this point.
    sequence.tracks = {group,
                       real,
                       linked,
                       clip,
                       SampleTrack("LXColourTrack", "colour", {int32_t(0xFF00FF00), 0, 0}),
                       SampleTrack("LXAudioTrack", "audio", {0, -1, 1}),
                       SampleTrack("LXBoolTrack", "bool", {257}),
                       SampleTrack("LXStringTrack", "string", {SequenceWord::Text("words")}),
                       SampleTrack("LXSequenceTrack", "nested", {0}),
                       SampleTrack("LXInstanceTrack", "instance", {0}),
                       SampleTrack("LXTextTrack", "text", {SequenceWord::Text("hello"), 1, 0x101, 0})};
    sequence.events = {{3, "show_debug_message"}, {-1, "is_real"}, {0, ""}};
    // The message sits at 29.99995, only 0.00005 before the sequence's length of 30.
    sequence.messages = {{29.99995f, 4.0f, false, false, {{0, {1, SequenceWord::Text("end")}, std::nullopt}}}};
    // The leading word agrees with the number of texts after it: 1 with one name, then 0 with
    // none. The message above follows the same form.
    sequence.moments = {{5.0f, 0.0f, false, false, {{0, {1, SequenceWord::Text("is_real")}, std::nullopt}}},
                        {6.0f, 0.0f, false, false, {{0, {0}, std::nullopt}}}};
    sequence.misalign = 2;
    return sequence;
}

}  // namespace

std::vector<uint8_t> SequencesGame()
{
    SpriteDesc sprite;
    sprite.name = "spr_sequenced";
    sprite.recordVersion = 2;
    sprite.frames = {"", ""};
    // A sequence has to be put in place first, or the arrow accesses below would have no object to
    // reach.
    sprite.sequence = SequenceDesc{};
    sprite.sequence->xorigin = 4;
    sprite.sequence->tracks = {SampleTrack("LXSpriteFramesTrack", "frames", {1})};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader({})).Add("OPTN", BuildOptions({}));
    file.Add("ACRV", BuildAnimCurves({AnimCurveDesc{"ac_sample", {{"y", 1, 8, {{0, 0}, {1, 2}}, std::nullopt}}}}));
    file.Add("SEQN", BuildSequences({SampleSequence(), std::nullopt}));
    file.Add("SPRT", BuildSprites({sprite}));
    file.AddStringTable();
    return file.Build();
}

}  // namespace lxdata
