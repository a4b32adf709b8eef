#include "Files/Sound/Audio_Debug.h"

// The voices panel: the audio system shows nothing on it.
void AudioDebug_Draw() { }

// The sync-group panel: the audio system shows nothing on it.
void AudioDebug_DrawSyncGroup() { }
