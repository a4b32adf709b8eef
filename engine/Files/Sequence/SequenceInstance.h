// A sequence instance: one playing copy of a sequence, owned by a sequence
// element of a room layer, and the instance table's calls that make, pause,
// resume and destroy them.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceBaseClass.h"
#include "Files/Sequence/TrackPath.h"

class CSequence;
class TrackEvalNode;

class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void ClearWeakRefs() override;

    // Its slot in the instance table.
    int32_t index = -1;
    // The first node of the top-level track list's evaluation tree.
    TrackEvalNode* evalRoot = nullptr;
    int32_t sequenceIndex = -1;
    // In sequence frames.
    float headPosition = 0.0f;
    float lastHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    float volume = 1.0f;
    bool paused = false;
    // A play-once instance reached the end it moves towards.
    bool finished = false;
    bool initialised = false;
    // The head reached an end in the last update.
    bool wrapped = false;
    // The room element that played it when last looked for; -1 for none.
    int32_t elementIdCache = -1;
    SequenceAudioMap audio{8};
    SequenceInstanceMap instanceTracks{8};
};

// A new instance in the lowest empty slot of the instance table, rooted;
// null when no slot was found.
CSequenceInstance* SequenceManager_CreateInstance();
// Releases what the instance controls, empties its slot and un-roots it;
// nothing for null.
void SequenceManager_DestroyInstance(CSequenceInstance* instance);
// Stops the head and pauses its sounds; the instances it drives leave its control.
void SequenceInstance_Pause(CSequenceInstance* instance);
// Moves the head again and resumes its paused sounds.
void SequenceInstance_Resume(CSequenceInstance* instance);

// The "SequenceInstance" prototype and its eleven members.
void SequenceInstance_SetupPrototype(CSequenceInstance* instance);

// What the instance does with the instances and sounds of its instance and
// audio tracks.
// First use: an entry per instance-track key reached through the
// SequenceStack, with the object override (-1: none), instance id (-1:
// none) and layer the instances are made on.
void SequenceInstance_SetupInstanceTracks(CSequenceInstance* instance, CSequence* sequence, int32_t objectOverride,
                                          int32_t instanceId, int32_t layerId);
// First use: an emitter per audio key reached through the SequenceStack.
void SequenceInstance_SetupAudioTracks(CSequenceInstance* instance, CSequence* sequence);
// Puts the instances of the instance-track entries under the instance's
// control, or takes them out of it.
void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, bool controlled);
// The instance-track entries' instances leave its control; those it made are destroyed.
void SequenceInstance_ReleaseInstances(CSequenceInstance* instance);
// Stops every audio entry's sound, frees its emitter and empties the audio map.
void SequenceInstance_ReleaseAudio(CSequenceInstance* instance);
