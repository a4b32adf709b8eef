// Track trees built in a few words for the evaluation tests, and a fixture
// that evaluates a sequence's tracks at a head.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Platform/MemoryManager.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace trackeval {

template <typename Track>
Track* Named(const char* name)
{
    auto* track = new Track();
    track->name = String_Duplicate(name);
    track->SetSubTypeFromName();
    return track;
}

// A real track of that name whose channels run linearly from the first
// values at frame 0 to the second at frame 60.
inline CSequenceRealTrack* Real(const char* name, std::vector<float> from, std::vector<float> to = {})
{
    auto* track = Named<CSequenceRealTrack>(name);
    track->interpolation = 1;
    if (to.empty())
        to = from;
    for (const auto& [frame, values] : {std::pair{0.0f, from}, std::pair{60.0f, to}}) {
        auto* channels = new Keyframe<CRealTrackKey>::ChannelMap(1);
        for (size_t c = 0; c < values.size(); ++c) {
            auto* key = new CRealTrackKey();
            key->channel = int32_t(c);
            key->value = values[c];
            channels->Insert(int32_t(c), key);
        }
        track->GetOwnStore()->AddKeyframe(frame, 1, false, false, channels);
    }
    return track;
}

// A colour track of that name holding one colour (red in the low byte).
inline CSequenceColorTrack* Colour(const char* name, uint32_t colour)
{
    auto* track = Named<CSequenceColorTrack>(name);
    auto* channels = new Keyframe<CColorTrackKey>::ChannelMap(1);
    auto* key = new CColorTrackKey();
    key->channel = 0;
    key->colour = colour;
    channels->Insert(0, key);
    track->GetOwnStore()->AddKeyframe(0, 60, false, false, channels);
    return track;
}

// A graphic track whose children stand in the given order.
inline CSequenceGraphicTrack* Graphic(std::vector<CSequenceBaseTrack*> children = {})
{
    auto* track = new CSequenceGraphicTrack();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        track->AddChildAtFront(*child);
    return track;
}

// One update's evaluation of the sequence's tracks, with the sequence on the
// stack: the head moved from lastHead to head, the tracks placed by the
// transform. The running matrix must come back as it was.
inline TrackEvalNode* EvaluateTracks(CSequence* sequence, CSequenceInstance* instance, CLayerSequenceElement* element,
                                     float lastHead, float head, float direction = 1.0f,
                                     const Matrix* transform = nullptr)
{
    Matrix world;
    Matrix_Identity(&world);
    if (transform)
        world = *transform;
    const Matrix before = world;
    SequenceStackScope pushed(sequence);
    TrackEvalNode_Evaluate(&g_SequenceManager, element, sequence, instance, &instance->evalRoot, instance, &world,
                           nullptr, sequence->firstTrack, head, lastHead, direction, false);
    EXPECT_EQ(memcmp(&world, &before, sizeof(Matrix)), 0) << "the running matrix comes back as it was";
    return instance->evalRoot;
}

// A path as a map entry owns it, from the objects the stack holds at a key.
inline TrackPath PathOf(std::initializer_list<VXObjectBase*> objects)
{
    auto* items = static_cast<VXObjectBase**>(LX_ALLOC(objects.size() * sizeof(VXObjectBase*), true));
    std::copy(objects.begin(), objects.end(), items);
    return TrackPath{int32_t(objects.size()), items};
}

// The first key of the store's keyframe at the frame.
template <typename T>
T* KeyAtFrame(CKeyFrameStore<T>* store, float frame)
{
    for (int32_t i = 0; i < store->count; ++i) {
        if (store->keyframes[i]->frame == frame)
            return store->keyframes[i]->GetFirstKeyData();
    }
    return nullptr;
}

class TrackEval : public SequenceTest {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        sequence = SequenceManager_CreateSequence();
        sequence->length = 60;
        instance = SequenceManager_CreateInstance();
        instance->sequenceIndex = sequence->index;
    }

    // The sequence's top-level tracks, in this order.
    void Tracks(std::vector<CSequenceBaseTrack*> tracks)
    {
        for (auto track = tracks.rbegin(); track != tracks.rend(); ++track)
            sequence->AddTrackAtFront(*track);
    }

    TrackEvalNode* Evaluate(float head) { return Move(head, head); }
    TrackEvalNode* Move(float lastHead, float head, float direction = 1.0f, const Matrix* transform = nullptr)
    {
        return EvaluateTracks(sequence, instance, element, lastHead, head, direction, transform);
    }

    CSequence* sequence = nullptr;
    CSequenceInstance* instance = nullptr;
    CLayerSequenceElement* element = nullptr;
};

}  // namespace trackeval
