// Writer-made sequences for the tests: tracks, keyframes and channel records
// in a few words.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/support/DataFileTestSupport.h"
#include "tools/gamedata/Chunks.h"

namespace seqtest {

using lxdata::SequenceChannelDesc;
using lxdata::SequenceDesc;
using lxdata::SequenceKeyframeDesc;
using lxdata::SequenceTrackDesc;
using lxdata::SequenceWord;

// A track of a kind named as stored after the prefix ("GraphicTrack").
inline SequenceTrackDesc TrackOf(const std::string& kind, const std::string& name,
                                 std::vector<SequenceKeyframeDesc> keyframes = {})
{
    SequenceTrackDesc track;
    track.typeName = "LX" + kind;
    track.name = name;
    track.keyframes = std::move(keyframes);
    return track;
}

// A keyframe of one channel record per entry, channel numbers from 0.
inline SequenceKeyframeDesc KeyAt(float frame, std::vector<std::vector<SequenceWord>> channels, float length = 1.0f)
{
    SequenceKeyframeDesc keyframe;
    keyframe.frame = frame;
    keyframe.length = length;
    for (size_t i = 0; i < channels.size(); ++i)
        keyframe.channels.push_back(SequenceChannelDesc{int32_t(i), std::move(channels[i]), std::nullopt});
    return keyframe;
}

// A sprite of three frames whose own sequence loops over 8 frames at the
// speed given, its frames track showing the three images from first, first
// + 2 and first + 4 (the last for 4 frames).
inline lxdata::SpriteDesc SpriteWithFrames(const char* name, std::array<int32_t, 3> images, float speed,
                                           int32_t speedType, float first = 0)
{
    lxdata::SpriteDesc sprite;
    sprite.name = name;
    sprite.recordVersion = 2;
    sprite.frames = {"", "", ""};
    SequenceDesc sequence;
    sequence.length = 8;
    sequence.loopmode = 1;  // loop
    sequence.playbackSpeed = speed;
    sequence.playbackSpeedType = speedType;
    sequence.tracks = {TrackOf(
        "SpriteFramesTrack", "frames",
        {KeyAt(first, {{images[0]}}, 2), KeyAt(first + 2, {{images[1]}}, 2), KeyAt(first + 4, {{images[2]}}, 4)})};
    sprite.sequence = sequence;
    return sprite;
}

// The header, SEQN with the sequences, then the string table.
inline std::vector<uint8_t> GameWithSequences(const std::vector<std::optional<SequenceDesc>>& sequences)
{
    lxdata::GameDataFile file = GameWith();
    file.Add("SEQN", lxdata::BuildSequences(sequences));
    file.AddStringTable();
    return file.Build();
}

}  // namespace seqtest
