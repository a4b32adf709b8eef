// Key data: what a keyframe holds under each of its channels. Each track
// type keys its keyframes with one of the twelve key classes; a sequence
// keys its message-event and moment lists with two of them.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceBaseClass.h"

class CAnimCurve;

// The struct prototype each key class gives its objects.
enum class TrackKeyPrototype : int32_t {
    Base,  // "SequenceKeyframeData": the channel only
    Audio,
    Bool,
    Colour,
    Graphic,
    Instance,
    MessageEvent,
    Real,
    Sequence,
    SpriteFrames,
    String,
    Text,
};

// Calls X once with each of the twelve key classes; keyframes and stores
// are made for exactly these.
// clang-format off
#define SEQUENCE_KEY_CLASSES(X) \
    X(CAudioTrackKey) \
    X(CBoolTrackKey) \
    X(CColorTrackKey) \
    X(CGraphicTrackKey) \
    X(CInstanceTrackKey) \
    X(CMessageEventKey) \
    X(CMomentEventKey) \
    X(CRealTrackKey) \
    X(CSequenceTrackKey) \
    X(CSpriteFramesTrackKey) \
    X(CStringTrackKey) \
    X(CTextTrackKey)
// clang-format on

class CTrackKeyBase : public CSequenceBaseClass {
public:
    // Gives the object the struct prototype of its class.
    virtual void SetupKeyPrototype();

    // The channel the key stands under in its keyframe; -1 when unset.
    int32_t channel = -1;

protected:
    CTrackKeyBase();
};

// Gives the key the prototype of its class, made on the first key of that class.
void TrackKey_SetupPrototype(CTrackKeyBase* key, TrackKeyPrototype prototype);

// A key class with a prototype of its own, which construction gives the object.
template <TrackKeyPrototype Prototype>
class CTrackKeyWithPrototype : public CTrackKeyBase {
public:
    void SetupKeyPrototype() override { TrackKey_SetupPrototype(this, Prototype); }

protected:
    CTrackKeyWithPrototype() { SetupKeyPrototype(); }
};

// The curve that shapes a real or colour key over its keyframe: its own
// embedded curve, or one of the curve table.
struct TrackKeyCurve {
    int32_t embedded = 0;
    int32_t index = -1;
    CAnimCurve* curve = nullptr;

    // The embedded curve when flagged and present, else the table's curve at
    // the index; null for none.
    CAnimCurve* Resolve() const;
    // Marks the key and, when newly marked, both of its curves.
    bool MarkWithKey(CTrackKeyBase* key, uint32_t* bitmap, int32_t bitmapSize) const;
};

class CAudioTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Audio> {
public:
    int32_t soundIndex = -1;
    int32_t emitterIndex = -1;
    int32_t playbackMode = 0;
};

class CBoolTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Bool> {
public:
    bool value = false;
};

class CColorTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Colour> {
public:
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    // Red in the low byte, alpha in the top byte; opaque white.
    uint32_t colour = 0xFFFFFFFFu;
    TrackKeyCurve curve;
};

class CGraphicTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Graphic> {
public:
    int32_t spriteIndex = -1;
};

class CInstanceTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Instance> {
public:
    int32_t objectIndex = -1;
};

class CMessageEventKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::MessageEvent> {
public:
    ~CMessageEventKey() override;

    int32_t messageCount = 0;
    // Owned, each text owned.
    char** messages = nullptr;
};

// Keeps the base prototype; its plain member "event" holds what to call.
class CMomentEventKey final : public CTrackKeyBase {
public:
    CMomentEventKey();
    ~CMomentEventKey() override;

    // The function to call, owned until the event functions are bound.
    char* eventName = nullptr;
};

class CRealTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Real> {
public:
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    float value = 0.0f;
    TrackKeyCurve curve;
};

class CSequenceTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Sequence> {
public:
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    int32_t sequenceIndex = -1;
};

class CSpriteFramesTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::SpriteFrames> {
public:
    int32_t imageIndex = 0;
};

class CStringTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::String> {
public:
    ~CStringTrackKey() override;

    // Owned.
    char* value = nullptr;
};

class CTextTrackKey final : public CTrackKeyWithPrototype<TrackKeyPrototype::Text> {
public:
    ~CTextTrackKey() override;

    // Owned.
    char* text = nullptr;
    bool wrap = false;
    // Horizontal alignment in the low byte, vertical in the bits above it.
    int32_t alignment = 0;
    int32_t fontIndex = -1;
};
