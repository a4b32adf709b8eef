// The instances and sounds that a sequence instance's instance and audio
// tracks drive. No track fills the two maps, so each of these has nothing
// to set up, control or release.
#include "Files/Sequence/SequenceInstance.h"

void SequenceInstance_SetupInstanceTracks(CSequenceInstance*, CSequence*, int32_t, int32_t, int32_t) { }

void SequenceInstance_SetupAudioTracks(CSequenceInstance*, CSequence*) { }

void SequenceInstance_SetInstancesControlled(CSequenceInstance*, bool) { }

void SequenceInstance_ReleaseInstances(CSequenceInstance*) { }

void SequenceInstance_ReleaseAudio(CSequenceInstance*) { }
