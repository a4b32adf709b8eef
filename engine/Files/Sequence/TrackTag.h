// Track tags: plain markers a track carries, at most one of each type. A link
// makes the track use the keyframes of another track, named by its id.
#pragma once

#include <cstdint>

class CSequenceBaseTrack;

constexpr int32_t TRACK_TAG_LINK = 0;
constexpr int32_t TRACK_TAG_INVISIBLE = 1;
constexpr int32_t TRACK_TAG_DISABLE = 2;

class TrackTag {
public:
    explicit TrackTag(int32_t tagType) : type(tagType) { }
    virtual ~TrackTag() = default;

    int32_t type;
};

class TagLink final : public TrackTag {
public:
    explicit TagLink(int32_t trackId) : TrackTag(TRACK_TAG_LINK), linkedTrackId(trackId) { }

    int32_t linkedTrackId;
    // Found through the track id map on first use.
    CSequenceBaseTrack* linkedTrack = nullptr;
};

class TagInvisible final : public TrackTag {
public:
    TagInvisible() : TrackTag(TRACK_TAG_INVISIBLE) { }
};

class TagDisable final : public TrackTag {
public:
    TagDisable() : TrackTag(TRACK_TAG_DISABLE) { }
};
