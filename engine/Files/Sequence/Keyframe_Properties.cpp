// The script face of keyframe stores, keyframes and keys: the store's
// "keyframes" member, the "SequenceKeyframe" prototype and the prototype of
// each key class, each member a native accessor.
#include <array>
#include <iterator>
#include <span>

#include "Files/Code/Value/Array.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence_Values.h"

namespace {

enum class KeyframeMember {
    Keyframes,
    Frame,
    Length,
    Stretch,
    Disabled,
    Channels,
    Channel,
    SoundIndex,
    EmitterIndex,
    PlaybackMode,
    BoolValue,
    Colour,
    ColourCurve,
    SpriteIndex,
    ObjectIndex,
    Events,
    RealValue,
    RealCurve,
    Sequence,
    ImageIndex,
    StringValue,
    Text,
    Wrap,
    AlignmentV,
    AlignmentH,
    FontIndex,
};

// The accessor pair of one member; a read leaves the result as the caller
// set it and a write changes nothing.
template <KeyframeMember>
RValue& GetKeyframeMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

template <KeyframeMember>
RValue& SetKeyframeMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

template <KeyframeMember M>
constexpr VXObjectBase::NativeVariable KeyframeAccessor(const char* name)
{
    return {name, GetKeyframeMember<M>, SetKeyframeMember<M>};
}

using KeyframeRow = VXObjectBase::NativeVariable;

const KeyframeRow kKeyframeRows[] = {
    KeyframeAccessor<KeyframeMember::Frame>("frame"), KeyframeAccessor<KeyframeMember::Length>("length"),
    KeyframeAccessor<KeyframeMember::Stretch>("stretch"), KeyframeAccessor<KeyframeMember::Disabled>("disabled"),
    KeyframeAccessor<KeyframeMember::Channels>("channels")};

const KeyframeRow kBaseKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel")};
const KeyframeRow kAudioKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                     KeyframeAccessor<KeyframeMember::SoundIndex>("soundIndex"),
                                     KeyframeAccessor<KeyframeMember::EmitterIndex>("emitterIndex"),
                                     KeyframeAccessor<KeyframeMember::PlaybackMode>("playbackMode")};
const KeyframeRow kBoolKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                    KeyframeAccessor<KeyframeMember::BoolValue>("value")};
// "color" and "colour" are one member under two names.
const KeyframeRow kColourKeyRows[] = {
    KeyframeAccessor<KeyframeMember::Channel>("channel"), KeyframeAccessor<KeyframeMember::Colour>("color"),
    KeyframeAccessor<KeyframeMember::Colour>("colour"), KeyframeAccessor<KeyframeMember::ColourCurve>("curve")};
const KeyframeRow kGraphicKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                       KeyframeAccessor<KeyframeMember::SpriteIndex>("spriteIndex")};
const KeyframeRow kInstanceKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                        KeyframeAccessor<KeyframeMember::ObjectIndex>("objectIndex")};
const KeyframeRow kMessageKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                       KeyframeAccessor<KeyframeMember::Events>("events")};
const KeyframeRow kRealKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                    KeyframeAccessor<KeyframeMember::RealValue>("value"),
                                    KeyframeAccessor<KeyframeMember::RealCurve>("curve")};
const KeyframeRow kSequenceKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                        KeyframeAccessor<KeyframeMember::Sequence>("sequence")};
const KeyframeRow kSpriteFramesKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                            KeyframeAccessor<KeyframeMember::ImageIndex>("imageIndex")};
const KeyframeRow kStringKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                      KeyframeAccessor<KeyframeMember::StringValue>("value")};
const KeyframeRow kTextKeyRows[] = {KeyframeAccessor<KeyframeMember::Channel>("channel"),
                                    KeyframeAccessor<KeyframeMember::Text>("text"),
                                    KeyframeAccessor<KeyframeMember::Wrap>("wrap"),
                                    KeyframeAccessor<KeyframeMember::AlignmentV>("alignmentV"),
                                    KeyframeAccessor<KeyframeMember::AlignmentH>("alignmentH"),
                                    KeyframeAccessor<KeyframeMember::FontIndex>("fontIndex")};

struct KeyPrototype {
    const char* className;
    const char* prototypeName;
    std::span<const KeyframeRow> rows;
};

// In the order of TrackKeyPrototype.
const KeyPrototype kKeyPrototypes[] = {
    {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", kBaseKeyRows},
    {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", kAudioKeyRows},
    {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", kBoolKeyRows},
    {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", kColourKeyRows},
    {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", kGraphicKeyRows},
    {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", kInstanceKeyRows},
    {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", kMessageKeyRows},
    {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", kRealKeyRows},
    {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", kSequenceKeyRows},
    {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", kSpriteFramesKeyRows},
    {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", kStringKeyRows},
    {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", kTextKeyRows},
};

VXObjectBase* g_KeyframePrototype = nullptr;
std::array<VXObjectBase*, std::size(kKeyPrototypes)> g_KeyPrototypes{};

}  // namespace

void KeyframeStore_SetupStruct(IKeyframeStore* store)
{
    store->SetupAsStruct();
    store->className = "SequenceKeyframeStore";
    store->AddObject("keyframes",
                     Property_Create(nullptr, GetKeyframeMember<KeyframeMember::Keyframes>,
                                     SetKeyframeMember<KeyframeMember::Keyframes>),
                     SEQUENCE_OWN_MEMBER_FLAGS);
}

void Keyframe_SetupPrototype(CSequenceBaseClass* keyframe)
{
    keyframe->SetupPrototype(&g_KeyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeRows,
                             int(std::size(kKeyframeRows)));
}

void TrackKey_SetupPrototype(CTrackKeyBase* key, TrackKeyPrototype prototype)
{
    const auto which = size_t(prototype);
    const KeyPrototype& made = kKeyPrototypes[which];
    key->SetupPrototype(&g_KeyPrototypes[which], made.className, made.prototypeName, made.rows.data(),
                        int(made.rows.size()));
}
