// A sequence: an animation asset of the sequence table, or a sprite's own. A
// timeline in frames with its tracks and two keyframe lists of its own, one
// of broadcast messages and one of moments (script calls at given frames).
#pragma once

#include <cstdint>

#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceBaseClass.h"
#include "Platform/Hash.h"

class CSequenceBaseTrack;

constexpr int32_t SEQUENCE_SPEED_PER_SECOND = 0;
constexpr int32_t SEQUENCE_SPEED_PER_FRAME = 1;

// The members that hold the sequence's event methods, by event index.
constexpr int32_t SEQUENCE_EVENT_COUNT = 7;
extern const char* const SequenceEventNames[SEQUENCE_EVENT_COUNT];

class CSequence : public CSequenceBaseClass {
public:
    CSequence();
    ~CSequence() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    // Puts the track at the front of the track list, taking it out of the
    // list it stood in first.
    void AddTrackAtFront(CSequenceBaseTrack* track);
    // Takes every track out of the list.
    void ClearTracks();
    int32_t GetTrackCount() const;

    // Brings a moved head back onto the timeline by the loop mode: clamped
    // (play once, finishing at the end it moves towards), wrapped (loop) or
    // reflected (ping-pong, which sets the direction). finished is cleared
    // first; wrapped is only ever set. Nothing for a null sequence.
    static void WrapHeadPosition(const CSequence* sequence, float& head, float& direction, bool& finished,
                                 bool& wrapped);

    // Queues for the sprite broadcast, with the element's id, the message
    // keyframes crossed by a sprite's head moving from one position to
    // another; the step is the playback speed times the speed factor (one
    // of 0 leaves it unscaled).
    static void QueueSpriteMessageEvents(const CSequence* sequence, int32_t elementId, double framesPerSecond,
                                         float speedFactor, float direction, float from, float to);

    // Fills the empty sequence from its record in the file image; nothing
    // when either is absent. A record that does not lie whole inside the file
    // fails the load, the owner naming the sequence ("sequence 3").
    void LoadFromData(uint8_t* record, uint8_t* image, const char* owner);

    // Its slot in the sequence table.
    int32_t index = 0;
    // Told apart from every other sequence the run made, which its slot may
    // hold once it is destroyed: what plays it names it by both.
    uint64_t serial = 0;
    // Owned; null for none.
    char* name = nullptr;
    int32_t loopmode = SEQUENCE_PLAY_ONCE;
    // Frames of the timeline per second or per game step, as playbackSpeedType says.
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = SEQUENCE_SPEED_PER_SECOND;
    // In frames.
    float length = 0.0f;
    float xorigin = 0.0f;
    float yorigin = 0.0f;
    float volume = 1.0f;
    // Read from the game data file.
    bool fromDataFile = false;
    CKeyFrameStore<CMessageEventKey>* messageEventKeyframes;
    CKeyFrameStore<CMomentEventKey>* momentKeyframes;
    // The track list, linked through each track's siblings.
    CSequenceBaseTrack* firstTrack = nullptr;
    CSequenceBaseTrack* lastTrack = nullptr;
    // The stored event-function entries that name a function.
    int32_t eventFunctionCount = 0;
    // Event index to function id.
    CHashMap<int32_t, int32_t> eventFunctions{128};
};

// The "Sequence" prototype and its eleven members.
void Sequence_SetupPrototype(CSequence* sequence);
