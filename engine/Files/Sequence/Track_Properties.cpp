// The script face of tracks: the "SequenceTrack" prototype and the three
// classes with members of their own, each member a native accessor.
#include <array>
#include <iterator>
#include <span>

#include "Files/Sequence/SequenceTracks.h"

namespace {

enum class TrackMember {
    Type,
    Name,
    SubType,
    Traits,
    Tracks,
    Visible,
    Enabled,
    Linked,
    LinkedTrack,
    Keyframes,
    Mask,
    Subject,
    Interpolation,
};

// The accessor pair of one member; a read leaves the result as the caller
// set it and a write changes nothing.
template <TrackMember>
RValue& GetTrackMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

template <TrackMember>
RValue& SetTrackMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

template <TrackMember M>
constexpr VXObjectBase::NativeVariable TrackAccessor(const char* name)
{
    return {name, GetTrackMember<M>, SetTrackMember<M>};
}

using TrackRow = VXObjectBase::NativeVariable;

// clang-format off
#define TRACK_COMMON_ROWS \
    TrackAccessor<TrackMember::Type>("type"), TrackAccessor<TrackMember::Name>("name"), \
    TrackAccessor<TrackMember::SubType>("subType"), TrackAccessor<TrackMember::Traits>("traits"), \
    TrackAccessor<TrackMember::Tracks>("tracks"), TrackAccessor<TrackMember::Visible>("visible"), \
    TrackAccessor<TrackMember::Enabled>("enabled"), TrackAccessor<TrackMember::Linked>("linked"), \
    TrackAccessor<TrackMember::LinkedTrack>("linkedTrack"), TrackAccessor<TrackMember::Keyframes>("keyframes")
// clang-format on

const TrackRow kGenericRows[] = {TRACK_COMMON_ROWS};
const TrackRow kClipMaskRows[] = {TRACK_COMMON_ROWS, TrackAccessor<TrackMember::Mask>("mask"),
                                  TrackAccessor<TrackMember::Subject>("subject")};
const TrackRow kParameterRows[] = {TRACK_COMMON_ROWS, TrackAccessor<TrackMember::Interpolation>("interpolation")};

#undef TRACK_COMMON_ROWS

struct TrackPrototypeRows {
    const char* className;
    const char* prototypeName;
    std::span<const TrackRow> rows;
};

// In the order of TrackPrototype.
const TrackPrototypeRows kTrackPrototypes[] = {
    {"SequenceTrack", "SequenceTrackPrototype", kGenericRows},
    {"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", kClipMaskRows},
    {"SequenceColourTrack", "SequenceColourPrototype", kParameterRows},
    {"SequenceRealTrack", "SequenceRealTrackPrototype", kParameterRows},
};

std::array<VXObjectBase*, std::size(kTrackPrototypes)> g_TrackPrototypes{};

}  // namespace

void SequenceTrack_SetupPrototype(CSequenceBaseTrack* track, TrackPrototype prototype)
{
    const auto which = size_t(prototype);
    const TrackPrototypeRows& made = kTrackPrototypes[which];
    track->SetupPrototype(&g_TrackPrototypes[which], made.className, made.prototypeName, made.rows.data(),
                          int(made.rows.size()));
}
