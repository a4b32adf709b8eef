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
    // The serial of the sequence it plays (0: the slot's, as the game data
    // names it): a sequence made later in the slot of a destroyed one is not
    // the instance's.
    uint64_t sequenceSerial = 0;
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

// The sequence the instance plays; null once it is destroyed.
CSequence* SequenceInstance_Sequence(const CSequenceInstance* instance);
// Plays the sequence from now on.
void SequenceInstance_SetSequence(CSequenceInstance* instance, const CSequence* sequence);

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
// audio tracks. Each set-up walks the sequence's tracks with the sequence on
// top of the SequenceStack.
// An entry per instance-track key and path. The object filter -1 (the
// first-use pass) matches no key: a key without an entry gets an instance
// of its object at (0, 0), on the layer or at depth 0 for layer -1, and an
// entry whose override object has no instance yet gets one. A key matched
// by the filter (its object, or -3 for every key) loses the instance made
// for it and takes the replacement: an instance id (above 9999) used as it
// is, or an object whose instance the next pass makes.
void SequenceInstance_SetupInstanceTracks(CSequenceInstance* instance, CSequence* sequence, int32_t objectFilter,
                                          int32_t replacement, int32_t layerId);
// An emitter per audio key and path that has no entry yet; none with audio off.
void SequenceInstance_SetupAudioTracks(CSequenceInstance* instance, CSequence* sequence);
// Puts the instances of the instance-track entries under the instance's
// control, or takes them out of it; the entries stay.
void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, bool controlled);
// The instance-track entries' instances leave its control and the entries
// let go of them; those it made are destroyed.
void SequenceInstance_ReleaseInstances(CSequenceInstance* instance);
// Stops every audio entry's sound and frees its emitter; the entries stay,
// with both ids -1.
void SequenceInstance_StopAudio(CSequenceInstance* instance);
// Stops every audio entry's sound, frees its emitter and empties the audio map.
void SequenceInstance_ReleaseAudio(CSequenceInstance* instance);
