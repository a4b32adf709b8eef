// Writer-made sequences for the tests: tracks, keyframes and channel records
// in a few words.
#pragma once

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

// The header, SEQN with the sequences, then the string table.
inline std::vector<uint8_t> GameWithSequences(const std::vector<std::optional<SequenceDesc>>& sequences)
{
    lxdata::GameDataFile file = GameWith();
    file.Add("SEQN", lxdata::BuildSequences(sequences));
    file.AddStringTable();
    return file.Build();
}

}  // namespace seqtest
